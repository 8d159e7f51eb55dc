// Shared records of the Helixkit library.
#pragma once

#include <memory>

#include "constants.h"

// Miscellaneous loop terms; every int field is in hundredths of kcal/mol.
struct miscinfo {
  double param_greater30 = 0;  // coefficient of the logarithmic extrapolation beyond 30 bases
  int terminal_AU_penalty = 0;
  int hairpin_GGG = 0;
  int hairpin_c1 = 0;
  int hairpin_c2 = 0;
  int hairpin_c3 = 0;
  int asymmetry_penalty_max_correction = 0;
  int asymmetry_penalty_array[4] = {0, 0, 0, 0};
  int gail_rule = 0;  // a switch, not an energy
  int multi_offset = 0;
  int multi_helix_penalty = 0;
  int multi_free_base_penalty = 0;
  int intermolecular_initiation = 0;
};

// One special hairpin loop: its bases (closing pair included) and its bonus.
struct hairpin_tloop {
  char seq[7] = {0};
  int energy = 0;
};

// Stack of open positions used to match parentheses.
struct stack_ds {
  int top = 0;
  int elem[MAXSLEN];
};

// Per-base features of a given structure.
struct str_features {
  short pair = -1;
  char type = 'N';
  short num_branches = 0;
  int bri[MAX_BRANCHES];
  str_features() {}
};

// One cell of the pair matrix V.
struct free_energy_node {
  int energy = INF;
  char type = 'N';
};

// Per-base result of a fold.
struct minimum_fold {
  short pair = -1;
  char type = 'N';
  char filled = 'N';
};

// A region still to be decomposed during backtracking.
struct seq_interval {
  int i = 0;
  int j = 0;
  int energy = 0;
  char type = 'N';
  seq_interval* next = nullptr;
  // Writes i, j, energy and type into other; other's next is left alone.
  void copy(seq_interval* other) const {
    other->i = i;
    other->j = j;
    other->energy = energy;
    other->type = type;
  }
};

// One partial or complete structure of the suboptimal search: the pairs fixed so
// far, the intervals still to decompose and the energy of its best completion.
struct struct_node {
  std::unique_ptr<minimum_fold[]> f;  // one record per base; the suboptimal search fills them under its trace only
  seq_interval* intervals = nullptr;  // owned stack, linked through next; the head is next
  int energy = 0;                     // exact once the stack is empty
  std::unique_ptr<char[]> structure;  // dot-bracket of the pairs fixed so far, NUL-terminated
  struct_node* previous = nullptr;    // neighbours in the folding list
  struct_node* next = nullptr;        // also chains the result list
  int bases = 0;  // the bases f and structure were allocated for by the search, 0 otherwise

  struct_node() = default;
  struct_node(const struct_node&) = delete;
  struct_node& operator=(const struct_node&) = delete;
  ~struct_node() {
    while (intervals != nullptr) {
      seq_interval* rest = intervals->next;
      delete intervals;
      intervals = rest;
    }
  }
};
