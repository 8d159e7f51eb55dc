// Hairpin loop of two joined strands.
#include "p_hairpin_loop.h"

#include <cstring>

#include "energy_tables.h"
#include "p_energy_matrix.h"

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
  const miscinfo& m = *t.misc;
  if (i <= link && link < j) {
    // The loop where the strands meet: scored like an exterior loop, no minimum size.
    int e = m.intermolecular_initiation;
    if (i < link) e += t.read(t.dangle_top[c[i]][c[j]][c[i + 1]]);
    if (link + 1 < j) e += t.read(t.dangle_bot[c[i]][c[j]][c[j - 1]]);
    return e + p_au_penalty(m, c[i], c[j]);
  }
  const int size = j - i - 1;
  if (size <= 2) return INF;

  int terminal = 0;
  int au = 0;
  if (size == 3) {
    au = p_au_penalty(m, c[i], c[j]);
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

  return terminal + special + au + bonus + t.penalty_by_size(size, 'H');
}

}  // namespace

p_hairpin_loop::p_hairpin_loop(char* char_seq, int* seq, int link, int length)
    : csequence(char_seq), sequence(seq), seqlen(length), link(link) {}

int p_hairpin_loop::compute_energy(int i, int j) {
  return hairpin_energy(folding_tables, i, j, sequence, csequence, link);
}

int p_hairpin_loop::get_energy(int i, int j, int* sequence, char* csequence, int link) {
  return hairpin_energy(evaluation_tables, i, j, sequence, csequence, link);
}

int p_hairpin_loop::get_enthalpy(int i, int j, int* sequence, char* csequence, int link) {
  return hairpin_energy(enthalpy_tables, i, j, sequence, csequence, link);
}
