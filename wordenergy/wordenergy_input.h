// wordenergy's command line and word file, read by cores that report instead of exiting:
// the program prints what a core returns and exits with its status; a fuzz target or a
// test reads the same inputs and goes on.
#pragma once

#include <string>
#include <vector>

#include "status.h"

// Everything the command line sets, with the defaults of the program.
struct wordenergy_options {
  int wordlen = 12;                  // length of every word
  int nowords = 5;                   // number of words in the pool
  int targetSet = 96;                // words whose complements are tested in junction mode
  int numSets = 6;                   // word sets in junction mode
  int numWordsSet = 16;              // words per set in junction mode
  double thresholdJunction = -10.0;  // kcal/mol; junction energies below it are bad
  double temperature = 37.0;         // degrees Celsius
  int nucleicacidcode = 1;           // 0 RNA, 1 DNA
  int alph = 4;                      // accepted on the command line; nothing depends on it
  int displayFlag = 0;               // display mode 0-7
  int from_file = 0;                 // 1 once -file was given
  int joint = 0;                     // 1 selects junction mode
  int printJunctionFlag = 0;         // 1 prints only bad junctions and the final count
  std::string filename;              // word file
  std::string strand1, strand2;      // strands given on the command line
  int threads = 1;                   // folding threads; 0: every core this process may use
  int shardPart = 1;                 // -shard K/N: print only part K ...
  int shardCount = 1;                // ... of N
  bool sharded = false;              // true once -shard was given
};

// What reading the command line printed and whether the program ends there.
struct options_outcome {
  bool stop = false;       // the program ends with exit_status
  int exit_status = 0;     // 0 for -h, 2 for a bad option or value
  std::string output;      // standard output, in order, written first
  std::string error;       // standard error, written after it
};

// Whether c is a letter of a word: A, C, G or T.
bool is_word_letter(char c);
// c as messages quote it: 'c' when printable, otherwise "byte 0xNN".
std::string describe_letter(char c);

// The usage text: every option on a line of its own.
extern const char kWordenergyUsage[];

// Reads argv[1 .. argc-1] into options, left to right.
options_outcome try_parse_options(int argc, char** argv, wordenergy_options& options);

// The word file's text (named filename in messages): a header "N L" with N equal to nowords,
// then nowords lines of wordlen letters A, C, G, T, each ended by one newline (the last may
// be missing), then only blank lines. The words go into pool as nowords records of
// wordlen + 1 characters, each terminated; a file refused leaves pool as it was and the
// problem ("wordenergy: FILE: ...") belongs on standard error, exit status 1.
status try_parse_word_file(const std::string& filename, const std::string& text, int nowords,
                           int wordlen, std::vector<char>& pool);
