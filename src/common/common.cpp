// Sequence and structure utilities, and the loop-size penalty.
#include "common.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "globals.h"

// ---- sequence and structure utilities ----

namespace {

// Ends the run on a structure the parser cannot hold or does not understand.
[[noreturn]] void reject_structure(const char* format, int value1, int value2) {
  std::fprintf(stderr, format, value1, value2);
  std::exit(1);
}

}  // namespace

void giveup(const char* string1, const char* string2) {
  const int saved_errno = errno;
  std::string text = string1;
  text += ' ';
  text += string2;
  errno = saved_errno;
  std::perror(text.c_str());
  std::exit(1);
}

void check_sequence(const char* sequence) {
  const std::size_t length = std::strlen(sequence);
  if (length == 0) {
    std::printf("Empty sequence\n");
    std::exit(1);
  }
  if (length > static_cast<std::size_t>(MAXSLEN)) {
    std::printf("Sequence too long; maximum allowed: %d\n", MAXSLEN);
    std::exit(1);
  }
  for (std::size_t i = 0; i < length; i++) {
    if (!is_nucleotide(sequence[i])) {
      std::printf("Sequence not valid: %c found\n", sequence[i]);
      std::printf("Only acgtuACGTU are allowed\n");
      std::exit(1);
    }
  }
}

int is_nucleotide(char base) {
  return base != '\0' && std::strchr("ACGTUacgtu", base) != nullptr ? 1 : 0;
}

char int_to_nuc(int inuc) { return "ACGU"[static_cast<unsigned>(inuc) < 3u ? inuc : 3]; }

int complementary_bases(char b1, char b2) { return nuc_to_int(b1) + nuc_to_int(b2) == 3 ? 1 : 0; }

char complement(char base) { return "UGCA"[nuc_to_int(base)]; }

void reverse_complement_of_seq(const char* seq, char* complem) {
  const std::size_t length = std::strlen(seq);
  for (std::size_t i = 0; i < length; i++) complem[i] = complement(seq[length - 1 - i]);
  complem[length] = '\0';
}

int self_complementary(const char* sequence) {
  const std::size_t length = std::strlen(sequence);
  if (length % 2 != 0) return 0;
  for (std::size_t i = 0; i < length / 2; i++) {
    if (!complementary_bases(sequence[i], sequence[length - 1 - i])) return 0;
  }
  return 1;
}

void substr(const char* source, int begin, int end, char* dest) {
  int k = 0;
  for (int i = begin; i <= end; i++) dest[k++] = source[i];
  dest[k] = '\0';
}

void remove_space(char* structure) {
  char* out = structure;
  for (const char* in = structure; *in != '\0'; in++) {
    if (*in != ' ') *out++ = *in;
  }
  *out = '\0';
}

void insert_space(char* structure, int place) {
  const std::size_t length = std::strlen(structure);
  const std::size_t at = static_cast<std::size_t>(place) + 1;
  // Shift the tail and its terminator one place right, then put the blank in the gap.
  std::memmove(structure + at + 1, structure + at, length - at + 1);
  structure[at] = ' ';
}

void empty_string(char* str) {
  for (char* c = str; *c != '\0'; c++) *c = '\0';
}

void init(stack_ds* st) { st->top = 0; }

void push(stack_ds* st, int el) {
  if (st->top >= MAXSLEN) {
    std::fprintf(stderr, "The given structure is too long: more than %d open positions\n", MAXSLEN);
    std::exit(1);
  }
  st->elem[st->top++] = el;
}

int pop(stack_ds* st) {
  if (st->top <= 0) {
    std::fprintf(stderr,
                 "The given structure is not valid: more right parentheses than left "
                 "parentheses\n");
    std::exit(1);
  }
  return st->elem[--st->top];
}

void detect_original_pairs(char* structure, int* p_table) {
  remove_space(structure);
  const std::size_t length = std::strlen(structure);
  if (length > static_cast<std::size_t>(MAXSLEN)) {
    reject_structure("The given structure is too long: %d positions; maximum allowed: %d\n",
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
      case '(':
        push(&st, i);
        break;
      case ')': {
        const int j = pop(&st);
        p_table[i] = j;
        p_table[j] = i;
        break;
      }
      default:
        std::fprintf(stderr,
                     "The given structure is not valid: character '%c' at position %d; only "
                     "'(', ')', '.' and blanks are allowed\n",
                     structure[i], i + 1);
        std::exit(1);
    }
  }
  if (st.top != 0) {
    std::fprintf(stderr,
                 "The given structure is not valid: %d more left parentheses than right "
                 "parentheses\n",
                 st.top);
    std::exit(1);
  }
}

void detect_structure_features(char* structure, str_features* f) {
  // Room for the structure as given; detect_original_pairs refuses more than MAXSLEN positions.
  std::vector<int> p_table(std::strlen(structure) + 1, -1);
  detect_original_pairs(structure, p_table.data());
  const int n = static_cast<int>(std::strlen(structure));
  for (int i = 0; i < n; i++) {
    const int j = p_table[i];
    if (j <= i) continue;
    f[i].pair = static_cast<short>(j);
    f[j].pair = static_cast<short>(i);
    if (p_table[i + 1] == j - 1 && j - 1 > i + 1) {
      f[i].type = f[j].type = 'S';
      continue;
    }
    int branches[MAX_BRANCHES];
    int num_branches = 0;
    for (int k = i + 1; k < j; k++) {
      if (p_table[k] > k) {
        if (num_branches == MAX_BRANCHES) {
          reject_structure(
              "The given structure is not valid: the loop closed by position %d has more than "
              "%d branches\n",
              i + 1, MAX_BRANCHES);
        }
        branches[num_branches++] = k;
        k = p_table[k];
      }
    }
    if (num_branches == 0) {
      f[i].type = f[j].type = 'H';
      continue;
    }
    f[i].type = f[j].type = num_branches == 1 ? 'I' : 'M';
    f[i].num_branches = static_cast<short>(num_branches);
    std::copy(branches, branches + num_branches, f[i].bri);
  }
}

void create_random_sequence(int length, char* sequence) {
  for (int i = 0; i < length; i++) {
    const int r = std::rand() % 100;
    sequence[i] = r < 25 ? 'A' : r < 50 ? 'C' : r < 75 ? 'G' : 'U';
  }
  sequence[length > 0 ? length : 0] = '\0';
}

// ---- loop-size penalty ----

#include <cmath>

namespace {

// ln(size / 30) of every loop size beyond 30 bases up to the longest joined sequence,
// filled once by init_data so that no fold writes it; longer loops, and loops sized
// before init_data, compute it.
constexpr int kLogTableSize = 2 * MAXSLEN + 1;
double loop_size_logarithms[kLogTableSize];
bool loop_size_logarithms_ready = false;

// The table entry of a loop size up to 30, for a hairpin, an internal loop or a bulge.
int size_entry(const int* hairpin, const int* internal, const int* bulge, int size, char type) {
  if (type == 'H') return hairpin[size];
  if (type == 'I') return internal[size];
  return bulge[size];
}

}  // namespace

void fill_loop_size_logarithms() {
  if (loop_size_logarithms_ready) return;
  for (int size = 31; size < kLogTableSize; size++)
    loop_size_logarithms[size] = std::log(size / 30.0);
  loop_size_logarithms_ready = true;
}

int penalty_by_size(int size, char type) {
  if (size <= 30)
    return size_entry(hairpin_penalty_by_size, internal_penalty_by_size, bulge_penalty_by_size,
                      size, type);
  const double L = (loop_size_logarithms_ready && size < kLogTableSize) ? loop_size_logarithms[size]
                                                                        : std::log(size / 30.0);
  const int penalty30 = size_entry(hairpin_penalty_by_size, internal_penalty_by_size,
                                   bulge_penalty_by_size, 30, type);
  return static_cast<int>(penalty30 + misc.param_greater30 * L);
}

int penalty_by_size_enthalpy(int size, char type) {
  const int* hairpin = enthalpy_hairpin_penalty_by_size;
  const int* internal = enthalpy_internal_penalty_by_size;
  const int* bulge = enthalpy_bulge_penalty_by_size;
  if (size <= 30) return size_entry(hairpin, internal, bulge, size, type);
  const double L = std::log(size / 30.0);
  return static_cast<int>(L * enthalpy_misc.param_greater30 +
                          size_entry(hairpin, internal, bulge, 30, type));
}
