// Sequence and structure utilities: nucleotide codes, pairing, sequence checks,
// complements, dot-bracket parsing and the fatal-error routine.
#pragma once

#include "structs.h"

// Prints "string1 string2: <system error>" on standard error and exits with status 1.
[[noreturn]] void giveup(const char* string1, const char* string2);
void check_sequence(const char* sequence);
int is_nucleotide(char base);
int nuc_to_int(char nucleotide);
char int_to_nuc(int inuc);
int can_pair(int base1, int base2);
int complementary_bases(char b1, char b2);
char complement(char base);
void reverse_complement_of_seq(const char* seq, char* complem);
int self_complementary(const char* sequence);
void substr(const char* source, int begin, int end, char* dest);
void remove_space(char* structure);
void insert_space(char* structure, int place);
void empty_string(char* str);
void init(stack_ds* st);
void push(stack_ds* st, int el);
int pop(stack_ds* st);
void detect_original_pairs(char* structure, int* p_table);
void detect_structure_features(char* structure, str_features* f);
void create_random_sequence(int length, char* sequence);

// Loop-size penalties (they read the parameter tables).
int penalty_by_size(int size, char type);
int penalty_by_size_enthalpy(int size, char type);
