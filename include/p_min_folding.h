// Two-strand minimum-free-energy folding.
#pragma once

// Folds two strands together; writes the dot-bracket of strand 1, a blank and the
// dot-bracket of strand 2 into structure (room for both lengths plus 2).
// Returns the minimum free energy in kcal/mol.
double duohelix_mfe(char* sequence1, char* sequence2, char* structure);
// Folds one strand; structure needs room for its length plus 1.
double monohelix_slow(char* sequence, char* structure);
