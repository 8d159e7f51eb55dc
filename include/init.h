// The thermodynamic parameter set: configuration file, parameter file readers,
// temperature scaling and initialisation.
//
// Every reader and init_data comes twice: the specified function, which ends the
// process with a message on bad input, and its core try_..., which returns the problem
// (status.h) and leaves the tables it would fill as they were. The readers and the
// scaling take the impossible value as a setting, INF unless a caller passes its own.
#pragma once

#include <string>
#include <vector>

#include "globals.h"
#include "status.h"

// Longest configuration path that init_data writes back into the caller's buffer.
constexpr int MAX_CONFIG_PATH = 199;

void read_configuration_file(const char* filename);
status try_read_configuration_file(const char* filename);
// The same reading into values of the caller's, one per key in slot order (empty for a
// key the file lacks); the configuration slots are left alone.
status try_read_configuration_values(const char* filename, std::vector<std::string>& values);
// A token in kcal/mol as hundredths; "." gives inf. Not checked: the readers check
// their tokens first.
int ascii_to_int(const char* string, int inf = INF);
double ascii_to_double(const char* string, int inf = INF);

// Each parameter file must follow its layout whole: every data line and value that the
// layout reads (the special-hairpin files any number of whole records, the loop file
// any sizes from 0 to 30). Every value is "." (inf) or a decimal number of magnitude
// below 1000 kcal/mol, and below inf / 100 where that is lower; the Gail rule switch is a
// whole number. Problems name the file and the line.
void read_stack_file(const char* filename, int (*stack)[4][4][4], int inf = INF);
void read_loop_file(const char* filename, int* internal_penalty_by_size, int* bulge_penalty_by_size,
                    int* hairpin_penalty_by_size, int inf = INF);
// capacity: the number of records the table holds; 0 stands for the global table passed
// (MAX_TRILOOPS for triloop and enthalpy_triloop, MAX_TLOOPS for any other).
void read_tloop_file(const char* filename, hairpin_tloop* tloop, int& nb_loops, int capacity = 0,
                     int inf = INF);
void read_dangle_file(const char* filename, int (*dangle_top)[4][4], int (*dangle_bot)[4][4],
                      int inf = INF);
void read_int11_file(const char* filename, int (*int11)[4][4][4][4][4], int inf = INF);
void read_int21_file(const char* filename, int (*int21)[4][4][4][4][4][4], int inf = INF);
void read_int22_file(const char* filename, int (*int22)[4][4][4][4][4][4][4], int inf = INF);
void read_miscloop_file(const char* filename, miscinfo& misc, int inf = INF);
// sequence needs room for MAXSLEN characters and the terminator.
void read_sequence_file(const char* filename, char* sequence);

status try_read_stack_file(const char* filename, int (*stack)[4][4][4], int inf = INF);
status try_read_loop_file(const char* filename, int* internal_penalty_by_size,
                          int* bulge_penalty_by_size, int* hairpin_penalty_by_size, int inf = INF);
status try_read_tloop_file(const char* filename, hairpin_tloop* tloop, int& nb_loops,
                           int capacity = 0, int inf = INF);
status try_read_dangle_file(const char* filename, int (*dangle_top)[4][4], int (*dangle_bot)[4][4],
                            int inf = INF);
status try_read_int11_file(const char* filename, int (*int11)[4][4][4][4][4], int inf = INF);
status try_read_int21_file(const char* filename, int (*int21)[4][4][4][4][4][4], int inf = INF);
status try_read_int22_file(const char* filename, int (*int22)[4][4][4][4][4][4][4], int inf = INF);
status try_read_miscloop_file(const char* filename, miscinfo& misc, int inf = INF);
status try_read_sequence_file(const char* filename, char* sequence);

// arg: the invocation path; config_file: the configuration file name relative to the
// program's directory, in a buffer of at least MAX_CONFIG_PATH + 1 characters that
// receives the full configuration path; what: 0 RNA, 1 DNA; temperature in Celsius.
void init_data(char* arg, char* config_file, int what, double temperature);
// The core of init_data. The parameter tables change only when the whole set has been
// read; the configuration slots hold what was read up to a problem.
status try_init_data(char* arg, char* config_file, int what, double temperature);
// The nucleic-acid type (0 RNA, 1 DNA) and the temperature (0 to 100 Celsius) that
// init_data accepts; the problems belong on standard output.
status check_type_and_temperature(int what, double temperature);

// Rescales every free-energy table from 37 degrees to temp; entries at inf or above stay.
void calculate_energies(double temp, int inf = INF);
void formula(double temp, int& energy, int enthalpy, int inf = INF);
int round_double(double number);
