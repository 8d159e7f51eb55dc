// Hairpin loop of two joined strands.
#include "p_hairpin_loop.h"

#include <cstring>

#include "energy_tables.h"
#include "loop_terms.h"

namespace {

// Bonus of the special hairpin whose letters (closing pair included) equal those
// of csequence from i to j; the last matching entry wins.
int special_loop_bonus(const hairpin_tloop* table, int count, const char* csequence, int i, int j) {
  char letters[8];
  const int len = j - i + 1;  // 5 or 6
  std::memcpy(letters, csequence + i, len);
  letters[len] = '\0';
  int bonus = 0;
  for (int k = 0; k < count; ++k) {
    if (std::strcmp(letters, table[k].seq) == 0) bonus = table[k].energy;
  }
  return bonus;
}

// The hairpin closed by (i, j) with the tables of t.
inline int hairpin_energy(const energy_tables& t, int i, int j, const int* c, const char* csequence,
                          int link) {
  using namespace loop_terms;
  const miscinfo& m = *t.misc;
  const strand_break b{link};
  if (b.encloses(i, j)) {
    // The loop where the strands meet: scored like an exterior loop, no minimum size;
    // the closing pair, seen from inside, takes the dangles of i + 1 and j - 1.
    return m.intermolecular_initiation + stem(t, c, b, j, i, true, true, as_read{t});
  }
  const int size = j - i - 1;
  if (size <= 2) return INF;

  int terminal = 0;
  int au = 0;
  if (size == 3) {
    au = terminal_au(m, c[i], c[j]);
  } else {
    terminal = t.read(t.tstackh[c[i]][c[j]][c[i + 1]][c[j - 1]]);
  }

  int bonus = 0;
  if (size == 3) bonus = special_loop_bonus(t.triloop, *t.nb_triloops, csequence, i, j);
  if (size == 4) bonus = special_loop_bonus(t.tloop, *t.nb_tloops, csequence, i, j);

  int special = 0;
  if (i > 1 && c[i - 2] == 2 && c[i - 1] == 2 && c[i] == 2 && c[j] == 3) special += m.hairpin_GGG;
  bool all_c = true;
  for (int k = i + 1; k < j && all_c; ++k) all_c = c[k] == 1;
  if (all_c) special += (size == 3) ? m.hairpin_c3 : m.hairpin_c1 * size + m.hairpin_c2;

  return terminal + special + au + bonus + size_penalty(t, size, 'H');
}

}  // namespace

p_hairpin_loop::p_hairpin_loop(char* char_seq, int* seq, int link_position, int length)
    : csequence(char_seq), sequence(seq), seqlen(length), link(link_position) {}

int p_hairpin_loop::compute_energy(int i, int j) {
  return hairpin_energy(folding_tables, i, j, sequence, csequence, link);
}

int p_hairpin_loop::get_energy(int i, int j, int* sequence, char* csequence, int link) {
  return hairpin_energy(evaluation_tables, i, j, sequence, csequence, link);
}

int p_hairpin_loop::get_enthalpy(int i, int j, int* sequence, char* csequence, int link) {
  return hairpin_energy(enthalpy_tables, i, j, sequence, csequence, link);
}
