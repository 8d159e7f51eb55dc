// The thermodynamic parameter set: configuration file, parameter file readers,
// temperature scaling and initialisation.
#pragma once

#include "globals.h"

// Longest configuration path that init_data writes back into the caller's buffer.
constexpr int MAX_CONFIG_PATH = 199;

void read_configuration_file(const char* filename);
int ascii_to_int(const char* string);
double ascii_to_double(const char* string);

void read_stack_file(const char* filename, int (*stack)[4][4][4]);
void read_loop_file(const char* filename, int* internal_penalty_by_size, int* bulge_penalty_by_size,
                    int* hairpin_penalty_by_size);
// capacity: the number of records the table holds; 0 stands for the global table passed
// (MAX_TRILOOPS for triloop and enthalpy_triloop, MAX_TLOOPS for any other).
void read_tloop_file(const char* filename, hairpin_tloop* tloop, int& nb_loops, int capacity = 0);
void read_dangle_file(const char* filename, int (*dangle_top)[4][4], int (*dangle_bot)[4][4]);
void read_int11_file(const char* filename, int (*int11)[4][4][4][4][4]);
void read_int21_file(const char* filename, int (*int21)[4][4][4][4][4][4]);
void read_int22_file(const char* filename, int (*int22)[4][4][4][4][4][4][4]);
void read_miscloop_file(const char* filename, miscinfo& misc);
// sequence needs room for MAXSLEN characters and the terminator.
void read_sequence_file(const char* filename, char* sequence);

// arg: the invocation path; config_file: the configuration file name relative to the
// program's directory, in a buffer of at least MAX_CONFIG_PATH + 1 characters that
// receives the full configuration path; what: 0 RNA, 1 DNA; temperature in Celsius.
void init_data(char* arg, char* config_file, int what, double temperature);
void calculate_energies(double temp);
void formula(double temp, int& energy, int enthalpy);
int round_double(double number);
