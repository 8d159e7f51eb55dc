// Constants shared by the whole library.
#pragma once

// Energies are ints in hundredths of kcal/mol; INF marks an impossible configuration.
constexpr int INF = 1600000;
// Longest strand that check_sequence accepts, and the bound of structures and pair tables.
constexpr int MAXSLEN = 3000;
// Largest number of unpaired bases of an internal loop or bulge that the folds consider.
constexpr int MAXLOOP = 30;
// Most branches of one loop of a given structure.
constexpr int MAX_BRANCHES = 50;
// Capacity of the special hairpin tables.
constexpr int MAX_TRILOOPS = 100;
constexpr int MAX_TLOOPS = 400;
// Number of configuration keys.
constexpr int NB_PARAMS = 56;
