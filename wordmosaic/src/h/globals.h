// wordmosaic's process-wide settings: the impossible energy, the input limits, the
// options and the position maps of the concatenated strand.
#pragma once

#include <vector>

namespace mosaic {

// Energy of an impossible configuration, in hundredths of kcal/mol.
constexpr int WORD_INF = 16000;

// Input limits.
constexpr int MAX_GROUPS = 150;
constexpr int MAX_WORDS = 300;
constexpr int MAX_WORD_LENGTH = 29;
constexpr int MAX_LINE = 999;
// The strand of a combination holds fewer than 1000 letters.
constexpr int MAX_NUCLEOTIDES = 999;
constexpr int MAX_FILE_NAME = 199;
// Most variables of one word enumeration.
constexpr int MAX_VARIABLES = 15;

// Options (set by get_arguments before anything else runs).
extern int num_outputs;
extern int dna_or_rna;
extern int temperature;
extern int simplify;
extern int debug;  // -d; on by default, and no output depends on it
extern char file_name[MAX_FILE_NAME + 1];

// Position maps of the root pool; child pools have the same group lengths.
extern int nb_groups;
extern int nb_nucleotides;
extern std::vector<int> w;  // group of each position
extern std::vector<int> r;  // offset of each position in its group's word
extern std::vector<int> g;  // first position of each group

}  // namespace mosaic
