// Sequence and structure utilities, and the loop-size penalty.
#include "common.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "globals.h"

// ---- sequence and structure utilities ----

namespace {

// A problem of a given structure, on standard error.
status structure_problem(const char* format, int value1, int value2) {
  // Both values are passed even when the format uses one, as printf ignores surplus arguments;
  // longer text is cut at 199 characters.
  char text[200];
  std::snprintf(text, sizeof text, format, value1, value2);
  return status::failure(text);
}

}  // namespace

void exit_with(const status& problem) {
  std::FILE* stream = problem.stream() == message_stream::standard_output ? stdout : stderr;
  // Every byte: a message that quotes input may hold a NUL byte, which fputs would stop at.
  const std::string& message = problem.message();
  std::fwrite(message.data(), 1, message.size(), stream);
  std::exit(1);
}

status system_failure(const char* string1, const char* string2) {
  // errno is copied first because building the string allocates memory, which may change it before
  // strerror reads it.
  const int saved_errno = errno;
  std::string text = string1;
  text += ' ';
  text += string2;
  text += ": ";
  text += std::strerror(saved_errno);
  text += '\n';
  return status::failure(std::move(text));
}

// Call it directly after the failing operation, since the message depends on errno still holding
// that failure; it ends the process.
void giveup(const char* string1, const char* string2) {
  exit_with(system_failure(string1, string2));
}

// The checks run in order: empty, too long, then the first letter that is not a nucleotide. Only
// that first bad letter is reported.
status try_check_sequence(const char* sequence) {
  const std::size_t length = std::strlen(sequence);
  if (length == 0) return status::failure("Empty sequence\n", message_stream::standard_output);
  if (length > static_cast<std::size_t>(MAXSLEN))
    return status::failure("Sequence too long; maximum allowed: " + std::to_string(MAXSLEN) + "\n",
                           message_stream::standard_output);
  for (std::size_t i = 0; i < length; i++) {
    if (!is_nucleotide(sequence[i])) {
      // A blank would be invisible in the message: it is named.
      const std::string what = sequence[i] == ' ' ? std::string("a blank") : std::string(1, sequence[i]);
      return status::failure("Sequence not valid: " + what + " found\nOnly acgtuACGTU are allowed\n",
                             message_stream::standard_output);
    }
  }
  return status();
}

// Like the other functions paired with a try_ form, this one ends the process on failure, while
// the try_ form hands the status back to the caller.
void check_sequence(const char* sequence) { exit_on_failure(try_check_sequence(sequence)); }

int is_nucleotide(char base) {
  // Every fold checks its strands letter by letter: a table of the ten letters.
  static constexpr auto kNucleotide = [] {
    std::array<bool, 256> table{};
    for (const char* x = "ACGTUacgtu"; *x != '\0'; ++x)
      table[static_cast<unsigned char>(*x)] = true;
    return table;
  }();
  // The cast keeps bytes above 127, which are negative where char is signed, inside the 256
  // entries.
  return kNucleotide[static_cast<unsigned char>(base)] ? 1 : 0;
}

// The cast turns a negative code into a huge one, so a single comparison catches both ends: 0, 1
// and 2 give A, C and G, and anything else, such as -1 or 7, gives U.
char int_to_nuc(int inuc) { return "ACGU"[static_cast<unsigned>(inuc) < 3u ? inuc : 3]; }

// The codes follow the order ACGU, so Watson-Crick pairs sum to 3: A and U are 0 + 3, C and G are
// 1 + 2. A G-U pair sums to 5 and does not count.
int complementary_bases(char b1, char b2) { return nuc_to_int(b1) + nuc_to_int(b2) == 3 ? 1 : 0; }

// The string is ACGU reversed, so code c picks the letter of code 3 - c. The result is an
// upper-case RNA letter: A gives U even in a DNA strand.
char complement(char base) { return "UGCA"[nuc_to_int(base)]; }

// complem needs room for the length plus the terminator and must not be seq itself, whose tail is
// still to be read when the first letters are written. "AACG" gives "CGUU".
void reverse_complement_of_seq(const char* seq, char* complem) {
  const std::size_t length = std::strlen(seq);
  for (std::size_t i = 0; i < length; i++) complem[i] = complement(seq[length - 1 - i]);
  complem[length] = '\0';
}

// An odd length fails at once because the middle base would have to pair with itself. Otherwise
// the ends are compared inwards: "ACGU" passes with A-U and C-G, and an empty sequence passes too.
int self_complementary(const char* sequence) {
  const std::size_t length = std::strlen(sequence);
  if (length % 2 != 0) return 0;
  for (std::size_t i = 0; i < length / 2; i++) {
    if (!complementary_bases(sequence[i], sequence[length - 1 - i])) return 0;
  }
  return 1;
}

// Both ends are inclusive, so dest needs end - begin + 2 bytes: positions 1 to 3 of "GATTACA" give
// "ATT". The source length is not checked, and begin > end gives an empty string.
void substr(const char* source, int begin, int end, char* dest) {
  int k = 0;
  for (int i = begin; i <= end; i++) dest[k++] = source[i];
  dest[k] = '\0';
}

// Compacts in place: the write position never overtakes the read position, so no unread character
// is lost.
void remove_space(char* structure) {
  char* out = structure;
  for (const char* in = structure; *in != '\0'; in++) {
    if (*in != ' ') *out++ = *in;
  }
  *out = '\0';
}

// The blank goes after index place, so "AACC" with place 1 becomes "AA CC", and -1 puts it in
// front. The buffer needs one spare byte, and place must not exceed the last index.
void insert_space(char* structure, int place) {
  const std::size_t length = std::strlen(structure);
  const std::size_t at = static_cast<std::size_t>(place) + 1;
  // Shift the tail and its terminator one place right, then put the blank in the gap.
  std::memmove(structure + at + 1, structure + at, length - at + 1);
  structure[at] = ' ';
}

// Clears every byte up to the old terminator, not just the first one.
void empty_string(char* str) {
  for (char* c = str; *c != '\0'; c++) *c = '\0';
}

void init(stack_ds* st) { st->top = 0; }

// top is both the number of elements held and the index of the next free slot, so the limit is
// tested before the write.
status try_push(stack_ds* st, int el) {
  if (st->top >= MAXSLEN)
    return structure_problem("The given structure is too long: more than %d open positions\n",
                             MAXSLEN, 0);
  st->elem[st->top++] = el;
  return status();
}

void push(stack_ds* st, int el) { exit_on_failure(try_push(st, el)); }

// On an empty stack el keeps its old value.
status try_pop(stack_ds* st, int& el) {
  if (st->top <= 0)
    return status::failure(
        "The given structure is not valid: more right parentheses than left parentheses\n");
  el = st->elem[--st->top];
  return status();
}

int pop(stack_ds* st) {
  int el = 0;
  exit_on_failure(try_pop(st, el));
  return el;
}

// Blanks are removed from the caller's string first, so the table's indices count positions
// without them. Each '(' waits on the stack for its ')', and both ends then record each other:
// "(.)" gives 2, -1, 0. After a refusal the table may be partly written.
status try_detect_original_pairs(char* structure, int* p_table) {
  remove_space(structure);
  const std::size_t length = std::strlen(structure);
  if (length > static_cast<std::size_t>(MAXSLEN)) {
    // The length is capped at the largest int before the cast, so the message cannot show a
    // negative number.
    return structure_problem("The given structure is too long: %d positions; maximum allowed: %d\n",
                             static_cast<int>(std::min<std::size_t>(length, 2147483647u)), MAXSLEN);
  }
  const int n = static_cast<int>(length);
  stack_ds st;
  init(&st);
  for (int i = 0; i < n; i++) {
    switch (structure[i]) {
      case '.':
        p_table[i] = -1;
        break;
      case '(': {
        const status pushed = try_push(&st, i);
        if (!pushed) return pushed;
        break;
      }
      case ')': {
        int j = 0;
        const status popped = try_pop(&st, j);
        if (!popped) return popped;
        p_table[i] = j;
        p_table[j] = i;
        break;
      }
      default:
        return status::failure(std::string("The given structure is not valid: character '") +
                               structure[i] + "' at position " + std::to_string(i + 1) +
                               "; only '(', ')', '.' and blanks are allowed\n");
    }
  }
  // Positions still on the stack are left parentheses that were never closed.
  if (st.top != 0)
    return structure_problem(
        "The given structure is not valid: %d more left parentheses than right parentheses\n",
        st.top, 0);
  return status();
}

void detect_original_pairs(char* structure, int* p_table) {
  exit_on_failure(try_detect_original_pairs(structure, p_table));
}

status try_detect_structure_features(char* structure, str_features* f) {
  // Room for the structure as given; the pairing refuses more than MAXSLEN positions.
  std::vector<int> p_table(std::strlen(structure) + 1, -1);
  const status paired = try_detect_original_pairs(structure, p_table.data());
  if (!paired) return paired;
  // The length is taken again because the pairing has removed the blanks from structure.
  const int n = static_cast<int>(std::strlen(structure));
  // The branches are checked before any feature is written, so that a structure
  // refused leaves f as it was.
  for (int i = 0; i < n; i++) {
    // Skips unpaired positions (-1), the right end of each pair, and pairs stacked directly on
    // another, which have just one branch.
    const int j = p_table[i];
    if (j <= i || (p_table[i + 1] == j - 1 && j - 1 > i + 1)) continue;
    int num_branches = 0;
    for (int k = i + 1; k < j; k++) {
      if (p_table[k] > k) {
        if (++num_branches > MAX_BRANCHES)
          return structure_problem(
              "The given structure is not valid: the loop closed by position %d has more than "
              "%d branches\n",
              i + 1, MAX_BRANCHES);
        // Jumping to the branch's partner skips its interior, so only branches directly inside the
        // loop count: in "((.)(.))" the outer pair has two, at positions 1 and 4 counted from 0.
        k = p_table[k];
      }
    }
  }
  for (int i = 0; i < n; i++) {
    const int j = p_table[i];
    if (j <= i) continue;
    // Only paired positions are written, so the entries of unpaired bases keep whatever the caller
    // put there.
    f[i].pair = static_cast<short>(j);
    f[j].pair = static_cast<short>(i);
    // The second test matters for "()": there p_table[i + 1] equals j - 1 as well, yet the pair
    // encloses nothing and must end up as 'H'.
    if (p_table[i + 1] == j - 1 && j - 1 > i + 1) {
      f[i].type = f[j].type = 'S';
      continue;
    }
    // The first pass has refused loops with more than MAX_BRANCHES branches, so this array cannot
    // overflow below.
    int branches[MAX_BRANCHES];
    int num_branches = 0;
    for (int k = i + 1; k < j; k++) {
      if (p_table[k] > k) {
        branches[num_branches++] = k;
        k = p_table[k];
      }
    }
    if (num_branches == 0) {
      f[i].type = f[j].type = 'H';
      continue;
    }
    // One branch gives 'I', which takes in bulges as well, and two or more give 'M'. The branch
    // count and list go to the left end only; the right end gets just its pair and type.
    f[i].type = f[j].type = num_branches == 1 ? 'I' : 'M';
    f[i].num_branches = static_cast<short>(num_branches);
    std::copy(branches, branches + num_branches, f[i].bri);
  }
  return status();
}

void detect_structure_features(char* structure, str_features* f) {
  exit_on_failure(try_detect_structure_features(structure, f));
}

// Each letter takes 25 of the 100 remainders. The sequence repeats for the same srand seed, and
// the buffer needs length + 1 bytes; a length of zero or less gives an empty string.
void create_random_sequence(int length, char* sequence) {
  for (int i = 0; i < length; i++) {
    const int r = std::rand() % 100;
    sequence[i] = r < 25 ? 'A' : r < 50 ? 'C' : r < 75 ? 'G' : 'U';
  }
  sequence[length > 0 ? length : 0] = '\0';
}

// ---- loop-size penalty ----

#include <cmath>

#include "energy_tables.h"
#include "loop_terms.h"

namespace {

// ln(size / 30) of every loop size beyond 30 bases up to the longest joined sequence,
// filled once, on first use, before any thread reads it; longer loops compute it.
constexpr int kLogTableSize = 2 * MAXSLEN + 1;
// Entries 0 to 30 stay zero, so the table is indexed by the size itself; entry 31 holds ln(31/30),
// about 0.033.
struct loop_size_logarithms {
  double value[kLogTableSize] = {};
  loop_size_logarithms() {
    for (int size = 31; size < kLogTableSize; size++) value[size] = std::log(size / 30.0);
  }
};
// The language guarantees that a local static is built once, even if several threads arrive
// together.
const loop_size_logarithms& logarithms() {
  static const loop_size_logarithms table;
  return table;
}

}  // namespace

// The size must not be negative, as it indexes the table directly. Sizes up to 30 give 0, not a
// negative logarithm; 60 gives ln 2, about 0.693.
double loop_size_logarithm(int size) {
  return size < kLogTableSize ? logarithms().value[size] : std::log(size / 30.0);
}

// Calling this early puts the cost of building the table ahead of the first lookup; the returned
// reference is not needed.
void fill_loop_size_logarithms() { logarithms(); }

int penalty_by_size(int size, char type) {
  return loop_terms::size_penalty(process_tables().folding, size, type);
}

// The same formula as penalty_by_size, applied to the enthalpy tables instead of the folding
// energies.
int penalty_by_size_enthalpy(int size, char type) {
  return loop_terms::size_penalty(process_tables().enthalpy, size, type);
}
