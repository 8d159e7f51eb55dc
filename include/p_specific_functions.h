// Two-strand energy functions: the energy of a given structure, the duplex helpers,
// the nearest-neighbour melting temperature and the dangling energy of a free stretch.
#pragma once

#include "structs.h"

// ---- nearest-neighbour duplex melting temperature ----

// ---- dangling energy of a free stretch ----

// ---- energy of a given structure ----

// ---- duplex free-energy and melting-temperature helpers ----
