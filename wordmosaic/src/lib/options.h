// wordmosaic's command line, read by a core that reports instead of exiting: the program
// prints what it returns and exits with its status; a fuzz target or a test reads the same
// command lines and goes on.
#pragma once

#include <string>

namespace mosaic {

struct mosaic_options {
  int num_outputs = 1;  // -c
  int dna_or_rna = 1;   // -w: 1 DNA, 0 RNA
  int temperature = 37; // -t, Celsius
  int simplify = 0;     // -s
  int debug = 1;        // -d
  bool sequences = false; // -p: a line with each combination's sequence
  int threads = 0;        // -j: threads of the search, 0 for every usable core
  std::string file_name;  // -f
};

// What reading the command line printed and whether the program ends there.
struct options_outcome {
  bool stop = false;    // the program ends with exit_status
  int exit_status = 0;  // 0 for -h and -?, 1 for a file name too long, 2 for a usage error
  std::string error;    // standard error, written first
  std::string output;   // standard output, written after it
};

// Reads the command line with getopt (from its start, whatever was read before). The usage
// text shows the values in force when it is printed.
options_outcome try_get_arguments(int argc, char** argv, mosaic_options& options);

}  // namespace mosaic
