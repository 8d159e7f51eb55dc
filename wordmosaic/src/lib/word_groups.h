// The words file and the position maps.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "../h/globals.h"
#include "../h/structs.h"
#include "status.h"

namespace mosaic {

// Reads the groups of the words file into pool and builds the position maps; a file
// that breaks a rule or a limit ends the run with the file, the line and the problem.
void read_words_file(const char* filename, word_pool& pool);
// Its core on an open file: the problem (named after filename, on standard error) instead
// of the exit. A file refused leaves pool and the position maps as they were.
// A word line whose characters other than letters and blanks are dropped, or whose letters
// beyond its group's first word are cut, is kept so; when warnings is given, each such word
// adds a line that names the file, the line, the group and the word.
status try_read_words(std::FILE* file, const char* filename, word_pool& pool,
                      std::vector<std::string>* warnings = nullptr);
void nucleotides_to_words(const word_pool& pool);

}  // namespace mosaic
