// Two-strand energy functions: the energy of a given structure, the duplex helpers,
// the nearest-neighbour melting temperature and the dangling energy of a free stretch.
#pragma once

#include "structs.h"

// ---- nearest-neighbour duplex melting temperature ----

// ---- dangling energy of a free stretch ----

struct energy_tables;

// Dangling energy of the unpaired stretch between a helix end L (paired with PL)
// and a helix end R (paired with PR), L < R, read from the dangle tables of the
// set passed. No base dangles across the strand break after link, and only
// favourable dangles count.
int p_dangling_stretch(const energy_tables& tables, const int* sequence, int link, int L, int PL,
                       int R, int PR);
// Between the helices (i1, i2) and (i3, i4): the stretch i2+1 .. i3-1.
int p_dangling_energy(int* sequence, int link, int i1, int i2, int i3, int i4);
// First stretch inside a multi-loop closed by (i1, i2), first branch (i3, i4).
int p_dangling_energy_left(int* sequence, int link, int i1, int i2, int i3, int i4);
// Last stretch inside a multi-loop closed by (i1, i2), last branch (i3, i4).
int p_dangling_energy_right(int* sequence, int link, int i1, int i2, int i3, int i4);
// The same three with the enthalpy dangle tables.
int p_dangling_enthalpy(int* sequence, int link, int i1, int i2, int i3, int i4);
int p_dangling_enthalpy_left(int* sequence, int link, int i1, int i2, int i3, int i4);
int p_dangling_enthalpy_right(int* sequence, int link, int i1, int i2, int i3, int i4);

// ---- energy of a given structure ----

// ---- duplex free-energy and melting-temperature helpers ----
