// Sequence and structure utilities: nucleotide codes, pairing, sequence checks,
// complements, dot-bracket parsing and the fatal-error routine.
#pragma once

#include "status.h"
#include "structs.h"

namespace helixkit_detail {

// Code of every byte: A/a 0, C/c 1, G/g 2, anything else (U, T and invalid bytes) 3.
struct nucleotide_codes {
  unsigned char code[256];
  constexpr nucleotide_codes() : code() {
    for (int c = 0; c < 256; c++) code[c] = 3;
    code[unsigned('A')] = code[unsigned('a')] = 0;
    code[unsigned('C')] = code[unsigned('c')] = 1;
    code[unsigned('G')] = code[unsigned('g')] = 2;
  }
};
inline constexpr nucleotide_codes kNucleotideCodes{};

// Partners of each first base as a bit set over the second base: A-U, C-G, G-C, G-U, U-A, U-G.
inline constexpr unsigned char kPairPartners[4] = {0x8, 0x4, 0xA, 0x5};

}  // namespace helixkit_detail

// Folding inner loops call these two, so they are table lookups defined here.
inline int nuc_to_int(char nucleotide) {
  return helixkit_detail::kNucleotideCodes.code[static_cast<unsigned char>(nucleotide)];
}

// The first code selects the row (any value other than 0, 1, 2 acts as U); the second
// pairs only when it is a code 0..3.
inline int can_pair(int base1, int base2) {
  const unsigned row = static_cast<unsigned>(base1) < 3u ? static_cast<unsigned>(base1) : 3u;
  if (static_cast<unsigned>(base2) > 3u) return 0;
  return (helixkit_detail::kPairPartners[row] >> base2) & 1;
}

// Whether the letters of a loop equal a special loop's text: as typed, or with T and U
// as the same base when t_as_u (RNA written with T still finds its tetraloop).
inline bool same_loop_letters(const char* letters, const char* text, bool t_as_u) {
  auto base = [t_as_u](char c) {
    if (!t_as_u) return c;
    return c == 'T' ? 'U' : c == 't' ? 'u' : c;
  };
  for (; *letters != '\0' && *text != '\0'; ++letters, ++text)
    if (base(*letters) != base(*text)) return false;
  return *letters == '\0' && *text == '\0';
}

// Prints "string1 string2: <system error>" on standard error and exits with status 1.
[[noreturn]] void giveup(const char* string1, const char* string2);
// The problem that giveup reports, from the current error number, without exiting.
status system_failure(const char* string1, const char* string2);
// Ends the process on an empty, overlong or invalid strand (messages on standard output).
void check_sequence(const char* sequence);
// The same check as a core: the problem that check_sequence would print, or ok.
status try_check_sequence(const char* sequence);
int is_nucleotide(char base);
char int_to_nuc(int inuc);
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
// A structure that cannot be parsed (unbalanced parentheses, another character, more
// than MAXSLEN positions or MAX_BRANCHES branches of one loop) ends the process with a
// message on standard error.
void detect_original_pairs(char* structure, int* p_table);
void detect_structure_features(char* structure, str_features* f);
// Cores of the four above: the problem instead of the exit. A refused structure leaves
// the stack, the pair table or the features with what was written up to the problem
// (features: nothing). The blanks of structure are removed in place all the same.
status try_push(stack_ds* st, int el);
status try_pop(stack_ds* st, int& el);
status try_detect_original_pairs(char* structure, int* p_table);
status try_detect_structure_features(char* structure, str_features* f);
void create_random_sequence(int length, char* sequence);

// Loop-size penalties (they read the parameter tables). init_data fills the logarithms
// of the loop sizes once, so that the penalties write nothing during a fold.
void fill_loop_size_logarithms();
int penalty_by_size(int size, char type);
int penalty_by_size_enthalpy(int size, char type);
