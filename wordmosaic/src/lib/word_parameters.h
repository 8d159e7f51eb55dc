// wordmosaic's parameter set: the library's configuration reader, parameter file
// readers and scaling, with WORD_INF as the impossible value.
#pragma once

namespace mosaic {

// Reads the configuration file config_file (the path used unchanged) and the parameter
// files it names, each the value of STD_DIR, as read, followed by the file's value;
// what: 1 DNA, 0 RNA; temperature in Celsius, 0 to 100. Ends the run on bad input.
void init_data(char* config_file, int what, double temperature);

// The same for the configuration shipped beside the program: a relative STD_DIR is
// taken relative to the directory of config_file.
void init_data_shipped(const char* config_file, int what, double temperature);

}  // namespace mosaic
