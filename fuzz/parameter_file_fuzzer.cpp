// One parameter-file reader (chosen at build time by HELIXKIT_FUZZ_READER) on hostile
// files. Properties: a file accepted gives energies that are "." or of magnitude below
// the bound of its impossible value, and the tables written back in the file's layout
// read again to the same tables; a file refused leaves the tables as they were, with a
// message of one line naming the file, and the next good file reads as usual.
//
// The first byte picks the impossible value (the library's INF or wordmosaic's 16000)
// and, for the special-hairpin reader, the capacity of the table; the rest is the file.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "init.h"
#include "parameter_text.h"

#ifndef HELIXKIT_FUZZ_READER
#error "HELIXKIT_FUZZ_READER names the reader: stack, loop, tloop, dangle, int11, int21, int22, miscloop"
#endif

namespace {

enum class reader_kind { stack, loop, tloop, dangle, int11, int21, int22, miscloop };
constexpr reader_kind kKind = reader_kind::HELIXKIT_FUZZ_READER;

// Everything any reader fills.
struct tables {
  int stack[4][4][4][4];
  int internal[31], bulge[31], hairpin[31];
  hairpin_tloop loops[MAX_TLOOPS];
  int nb_loops;
  int top[4][4][4], bottom[4][4][4];
  int int11[4][4][4][4][4][4];
  int int21[4][4][4][4][4][4][4];
  int int22[4][4][4][4][4][4][4][4];
  miscinfo misc;
};

// A pattern that no reader writes by chance: every int a different value.
void fill_pattern(tables& t, int seed) {
  std::memset(&t, 0, sizeof t);
  auto fill = [&](int* p, std::size_t n) {
    for (std::size_t k = 0; k < n; k++) p[k] = static_cast<int>((k * 7919 + seed) % 4001) - 2000;
  };
  fill(&t.stack[0][0][0][0], 256);
  fill(t.internal, 31);
  fill(t.bulge, 31);
  fill(t.hairpin, 31);
  for (int k = 0; k < MAX_TLOOPS; k++) {
    std::snprintf(t.loops[k].seq, sizeof t.loops[k].seq, "p%d", (k + seed) % 1000);
    t.loops[k].energy = k - seed;
  }
  t.nb_loops = seed % 7;
  fill(&t.top[0][0][0], 64);
  fill(&t.bottom[0][0][0], 64);
  fill(&t.int11[0][0][0][0][0][0], 4096);
  fill(&t.int21[0][0][0][0][0][0][0], 16384);
  fill(&t.int22[0][0][0][0][0][0][0][0], 65536);
  t.misc.param_greater30 = seed * 0.25;
  fill(&t.misc.terminal_AU_penalty, 5);
  t.misc.asymmetry_penalty_max_correction = seed;
  fill(t.misc.asymmetry_penalty_array, 4);
  t.misc.gail_rule = seed;
  t.misc.multi_offset = seed + 1;
  t.misc.multi_helix_penalty = seed + 2;
  t.misc.multi_free_base_penalty = seed + 3;
  t.misc.intermolecular_initiation = seed + 4;
}

// Copies the part of the tables that the reader fills (a whole copy costs more than the
// reading of a small file).
void copy_part(tables& to, const tables& from) {
  switch (kKind) {
    case reader_kind::stack:
      std::memcpy(to.stack, from.stack, sizeof to.stack);
      return;
    case reader_kind::loop:
      std::memcpy(to.internal, from.internal, sizeof to.internal);
      std::memcpy(to.bulge, from.bulge, sizeof to.bulge);
      std::memcpy(to.hairpin, from.hairpin, sizeof to.hairpin);
      return;
    case reader_kind::tloop:
      std::memcpy(to.loops, from.loops, sizeof to.loops);
      to.nb_loops = from.nb_loops;
      return;
    case reader_kind::dangle:
      std::memcpy(to.top, from.top, sizeof to.top);
      std::memcpy(to.bottom, from.bottom, sizeof to.bottom);
      return;
    case reader_kind::int11:
      std::memcpy(to.int11, from.int11, sizeof to.int11);
      return;
    case reader_kind::int21:
      std::memcpy(to.int21, from.int21, sizeof to.int21);
      return;
    case reader_kind::int22:
      std::memcpy(to.int22, from.int22, sizeof to.int22);
      return;
    case reader_kind::miscloop:
      to.misc = from.misc;
      return;
  }
}

status read(const char* path, tables& t, int inf, int capacity) {
  switch (kKind) {
    case reader_kind::stack:
      return try_read_stack_file(path, t.stack, inf);
    case reader_kind::loop:
      return try_read_loop_file(path, t.internal, t.bulge, t.hairpin, inf);
    case reader_kind::tloop:
      return try_read_tloop_file(path, t.loops, t.nb_loops, capacity, inf);
    case reader_kind::dangle:
      return try_read_dangle_file(path, t.top, t.bottom, inf);
    case reader_kind::int11:
      return try_read_int11_file(path, t.int11, inf);
    case reader_kind::int21:
      return try_read_int21_file(path, t.int21, inf);
    case reader_kind::int22:
      return try_read_int22_file(path, t.int22, inf);
    case reader_kind::miscloop:
      return try_read_miscloop_file(path, t.misc, inf);
  }
  return status();
}

std::string text_of(const tables& t, int inf) {
  switch (kKind) {
    case reader_kind::stack:
      return fuzz::stack_text(t.stack, inf);
    case reader_kind::loop:
      return fuzz::loop_text(t.internal, t.bulge, t.hairpin, inf);
    case reader_kind::tloop:
      return fuzz::tloop_text(t.loops, t.nb_loops, inf);
    case reader_kind::dangle:
      return fuzz::dangle_text(t.top, t.bottom, inf);
    case reader_kind::int11:
      return fuzz::int11_text(t.int11, inf);
    case reader_kind::int21:
      return fuzz::int21_text(t.int21, inf);
    case reader_kind::int22:
      return fuzz::int22_text(t.int22, inf);
    case reader_kind::miscloop:
      return fuzz::miscloop_text(t.misc, inf);
  }
  return "";
}

bool same_misc(const miscinfo& a, const miscinfo& b) {
  return a.param_greater30 == b.param_greater30 && a.terminal_AU_penalty == b.terminal_AU_penalty &&
         a.hairpin_GGG == b.hairpin_GGG && a.hairpin_c1 == b.hairpin_c1 &&
         a.hairpin_c2 == b.hairpin_c2 && a.hairpin_c3 == b.hairpin_c3 &&
         a.asymmetry_penalty_max_correction == b.asymmetry_penalty_max_correction &&
         std::memcmp(a.asymmetry_penalty_array, b.asymmetry_penalty_array,
                     sizeof a.asymmetry_penalty_array) == 0 &&
         a.gail_rule == b.gail_rule && a.multi_offset == b.multi_offset &&
         a.multi_helix_penalty == b.multi_helix_penalty &&
         a.multi_free_base_penalty == b.multi_free_base_penalty &&
         a.intermolecular_initiation == b.intermolecular_initiation;
}

// The part of the tables that the reader fills, compared; the special loops as the
// strings the lookups compare, all of them or those that a holds.
bool same(const tables& a, const tables& b, bool all_loops = true) {
  switch (kKind) {
    case reader_kind::stack:
      return std::memcmp(a.stack, b.stack, sizeof a.stack) == 0;
    case reader_kind::loop:
      return std::memcmp(a.internal, b.internal, sizeof a.internal) == 0 &&
             std::memcmp(a.bulge, b.bulge, sizeof a.bulge) == 0 &&
             std::memcmp(a.hairpin, b.hairpin, sizeof a.hairpin) == 0;
    case reader_kind::tloop:
      if (a.nb_loops != b.nb_loops) return false;
      for (int k = 0; k < (all_loops ? MAX_TLOOPS : a.nb_loops); k++)
        if (std::strcmp(a.loops[k].seq, b.loops[k].seq) != 0 ||
            a.loops[k].energy != b.loops[k].energy)
          return false;
      return true;
    case reader_kind::dangle:
      return std::memcmp(a.top, b.top, sizeof a.top) == 0 &&
             std::memcmp(a.bottom, b.bottom, sizeof a.bottom) == 0;
    case reader_kind::int11:
      return std::memcmp(a.int11, b.int11, sizeof a.int11) == 0;
    case reader_kind::int21:
      return std::memcmp(a.int21, b.int21, sizeof a.int21) == 0;
    case reader_kind::int22:
      return std::memcmp(a.int22, b.int22, sizeof a.int22) == 0;
    case reader_kind::miscloop:
      return same_misc(a.misc, b.misc);
  }
  return true;
}

// Every energy of the part the reader fills: "." or below the bound in magnitude.
void check_energies(const tables& t, int inf) {
  const long limit = std::lround(std::fmin(1000.0, inf / 100.0) * 100);
  auto check_all = [&](const int* p, std::size_t n, const char* table) {
    for (std::size_t k = 0; k < n; k++)
      if (!(p[k] == inf || std::labs(p[k]) < limit))
        fuzz::finding(std::string(table) + " entry " + std::to_string(k) + " is " +
                      std::to_string(p[k]) + " hundredths: neither the impossible value " +
                      std::to_string(inf) + " nor below " + std::to_string(limit));
  };
  switch (kKind) {
    case reader_kind::stack:
      return check_all(&t.stack[0][0][0][0], 256, "stack");
    case reader_kind::loop:
      check_all(t.internal, 31, "internal");
      check_all(t.bulge, 31, "bulge");
      return check_all(t.hairpin, 31, "hairpin");
    case reader_kind::tloop:
      for (int k = 0; k < t.nb_loops; k++) check_all(&t.loops[k].energy, 1, "special loop");
      return;
    case reader_kind::dangle:
      check_all(&t.top[0][0][0], 64, "3' dangle");
      return check_all(&t.bottom[0][0][0], 64, "5' dangle");
    case reader_kind::int11:
      return check_all(&t.int11[0][0][0][0][0][0], 4096, "int11");
    case reader_kind::int21:
      return check_all(&t.int21[0][0][0][0][0][0][0], 16384, "int21");
    case reader_kind::int22:
      return check_all(&t.int22[0][0][0][0][0][0][0][0], 65536, "int22");
    case reader_kind::miscloop: {
      const miscinfo& m = t.misc;
      const int fields[] = {m.terminal_AU_penalty, m.hairpin_GGG, m.hairpin_c1, m.hairpin_c2,
                            m.hairpin_c3, m.asymmetry_penalty_max_correction,
                            m.asymmetry_penalty_array[0], m.asymmetry_penalty_array[1],
                            m.asymmetry_penalty_array[2], m.asymmetry_penalty_array[3],
                            m.multi_offset, m.multi_helix_penalty, m.multi_free_base_penalty,
                            m.intermolecular_initiation};
      check_all(fields, sizeof fields / sizeof fields[0], "miscloop");
      fuzz::check(m.param_greater30 == inf || std::fabs(m.param_greater30) < 1000,
                  "the extrapolation coefficient is out of range");
      return;
    }
  }
}

// Two patterns, made once.
tables pattern[2];
tables before, after, again;
fuzz::scratch_file* file;
fuzz::scratch_file* copy;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (file == nullptr) {
    // Static, so that the files are removed when the run ends.
    static fuzz::scratch_file scratch("in"), scratch_copy("again");
    file = &scratch;
    copy = &scratch_copy;
    fill_pattern(pattern[0], 1);
    fill_pattern(pattern[1], 2);
  }
  fuzz::input in(data, size);
  const std::uint8_t choice = in.byte();
  const int inf = (choice & 1) != 0 ? 16000 : INF;
  static const int kCapacities[4] = {MAX_TRILOOPS, MAX_TLOOPS, 1, 3};
  const int capacity = kCapacities[(choice >> 1) & 3];
  const std::string text = in.rest();
  const char* path = file->write(text);

  copy_part(before, pattern[0]);
  copy_part(after, before);
  const status s = read(path, after, inf, capacity);
  if (!s) {
    fuzz::check(same(before, after), "a refused file changed the tables");
    const std::string& message = s.message();
    fuzz::check(!message.empty() && message.back() == '\n' &&
                    message.find('\n') == message.size() - 1,
                "the message is not one line: " + message);
    fuzz::check(message.compare(0, std::strlen(path), path) == 0 ||
                    message.compare(0, 5, "Cannot") == 0,
                "the message names no file: " + message);
    fuzz::check(s.stream() == message_stream::standard_error, "a file problem not on stderr");
    // The process goes on: the tables as they were read back from their own text; for the
    // large tables at every 16th refusal, which would cost more than the input itself.
    static int refusals = 0;
    const bool large = kKind == reader_kind::int21 || kKind == reader_kind::int22;
    if (large && ++refusals % 16 != 0) return 0;
    copy_part(again, pattern[1]);
    const status reread = read(copy->write(text_of(before, inf)), again, inf, MAX_TLOOPS);
    if (kKind != reader_kind::tloop || before.nb_loops <= capacity)
      fuzz::check(reread.ok(), "a good file refused after a bad one: " + reread.message());
    return 0;
  }
  check_energies(after, inf);
  // Written back and read again: the same tables.
  const std::string written = text_of(after, inf);
  copy_part(again, pattern[1]);
  const status reread = read(copy->write(written), again, inf, capacity);
  fuzz::check(reread.ok(), "the tables written back are refused: " + reread.message() +
                               "written:\n" + written);
  fuzz::check(same(after, again, false), "the tables written back read differently; written:\n" + written);
  return 0;
}
