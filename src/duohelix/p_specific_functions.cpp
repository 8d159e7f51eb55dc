// Two-strand energy functions.
#include "p_specific_functions.h"

#include "common.h"
#include "energy_tables.h"
#include "globals.h"

// ---- nearest-neighbour duplex melting temperature ----

// ---- dangling energy of a free stretch ----

int p_dangling_stretch(const energy_tables& tables, const int* sequence, int link, int L, int PL,
                       int R, int PR) {
  // Only favourable dangles count; an INF entry is positive and so counts 0.
  auto clip = [](int v) { return v > 0 ? 0 : v; };
  const int gap = R - L - 1;
  if (gap <= 0) return 0;
  const int top = (L == link) ? 0 : clip(tables.dangle_top[sequence[L]][sequence[PL]][sequence[L + 1]]);
  const int bot = (R == link + 1) ? 0 : clip(tables.dangle_bot[sequence[PR]][sequence[R]][sequence[R - 1]]);
  if (gap >= 2) return top + bot;
  // One base: it dangles on the side where it is more favourable, never across the break.
  if (L == link) return bot;
  if (R - 1 == link) return top;
  return top < bot ? top : bot;
}

int p_dangling_energy(int* sequence, int link, int i1, int i2, int i3, int i4) {
  return p_dangling_stretch(folding_tables, sequence, link, i2, i1, i3, i4);
}

int p_dangling_energy_left(int* sequence, int link, int i1, int i2, int i3, int i4) {
  return p_dangling_stretch(folding_tables, sequence, link, i1, i2, i3, i4);
}

int p_dangling_energy_right(int* sequence, int link, int i1, int i2, int i3, int i4) {
  return p_dangling_stretch(folding_tables, sequence, link, i4, i3, i2, i1);
}

int p_dangling_enthalpy(int* sequence, int link, int i1, int i2, int i3, int i4) {
  return p_dangling_stretch(enthalpy_tables, sequence, link, i2, i1, i3, i4);
}

int p_dangling_enthalpy_left(int* sequence, int link, int i1, int i2, int i3, int i4) {
  return p_dangling_stretch(enthalpy_tables, sequence, link, i1, i2, i3, i4);
}

int p_dangling_enthalpy_right(int* sequence, int link, int i1, int i2, int i3, int i4) {
  return p_dangling_stretch(enthalpy_tables, sequence, link, i4, i3, i2, i1);
}

// ---- energy of a given structure ----

// ---- duplex free-energy and melting-temperature helpers ----
