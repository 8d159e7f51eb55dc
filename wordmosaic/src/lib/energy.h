// Folding one pool of word groups: the fill, the exterior matrix W, the traceback and
// the word of each group.
#pragma once

#include "../h/structs.h"
#include "energy_matrix.h"

namespace mosaic {

// Folds comb's pool under the parameter set into comb's fold (sharing the rows of groups
// after set2change with the fold's parent, when it has one) and fills comb's energy,
// min_combination and structure. The fold keeps only its rows afterwards: what its
// children borrow. Folds of different nodes can run at once on different threads.
void find_min_combination(min_comb* comb, const parameter_set& set, int set2change);

int compute_min_energy(energy_matrix* V, const word_pool& pool, int j, int& best_bj);
void compute_W(energy_matrix* V, const word_pool& pool, int j, int bj);
void backtrack(int bk, int bj, int k, int j, energy_matrix* V);
void backtrack_help(int bi, int bj, int i, int j, energy_matrix* V);
void fix_combination(energy_matrix* V, const word_pool& pool);
void correct_codon(const word_pool& pool, std::vector<short>& codon);

}  // namespace mosaic
