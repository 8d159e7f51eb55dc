// Sequence and structure utilities, and the loop-size penalty.
#include "common.h"

#include "globals.h"

// ---- sequence and structure utilities ----

// ---- loop-size penalty ----

// Placeholders until the parameter set lands.
int penalty_by_size(int, char) { return 0; }
int penalty_by_size_enthalpy(int, char) { return 0; }
