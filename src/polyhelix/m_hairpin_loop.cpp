// Hairpin loop of several strands joined end to end.
#include "m_hairpin_loop.h"

#include "energy_tables.h"
#include "loop_energies.h"
#include "m_junction_list.h"

// Scores the hairpin closed by i and j in a joined sequence by passing loop_energies::hairpin one
// set of tables and the strand ends as a junction_set. Folding uses the tables given at
// construction, while get_energy and get_enthalpy read the process-wide ones.
m_hairpin_loop::m_hairpin_loop(char* char_seq, int* seq, int count, int* ends, int length, const model_tables& set)
    : tables(set), csequence(char_seq), sequence(seq), seqlen(length), b(ends), num_b(count) {
  check_junction_list(num_b, b, length);
}

int m_hairpin_loop::compute_energy(int i, int j) {
  return loop_energies::hairpin(tables.folding, i, j, sequence, csequence, junction_set{b, num_b});
}

// The parameters hide the members of the same names, so the caller's sequence and junctions are
// scored.
int m_hairpin_loop::get_energy(int i, int j, int* sequence, char* csequence, int num_b, int* b) {
  return loop_energies::hairpin(process_tables().evaluation, i, j, sequence, csequence,
                                junction_set{b, num_b});
}

int m_hairpin_loop::get_enthalpy(int i, int j, int* sequence, char* csequence, int num_b, int* b) {
  return loop_energies::hairpin(process_tables().enthalpy, i, j, sequence, csequence, junction_set{b, num_b});
}
