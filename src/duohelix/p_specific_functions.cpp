// Two-strand energy functions.
#include "p_specific_functions.h"

#include "common.h"
#include "globals.h"

// ---- nearest-neighbour duplex melting temperature ----

// ---- dangling energy of a free stretch ----

// ---- energy of a given structure ----

// ---- duplex free-energy and melting-temperature helpers ----
