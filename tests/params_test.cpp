// The shipped parameter set in Helixkit/params, loaded as a program beside it loads it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common.h"
#include "globals.h"
#include "init.h"
#include "p_hairpin_loop.h"
#include "param_tables.h"

namespace {

enum { A, C, G, U };
enum { RNA = 0, DNA = 1 };

// A loop read from either side is the same loop.
void expect_symmetric(const int (&st)[4][4][4][4], const int (&i11)[4][4][4][4][4][4],
                      const int (&i22)[4][4][4][4][4][4][4][4], const char* label) {
  int faults = 0;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      for (int a = 0; a < 4; a++)
        for (int b = 0; b < 4; b++) {
          if (st[i][j][a][b] != st[b][a][j][i]) faults++;
          for (int p = 0; p < 4; p++)
            for (int q = 0; q < 4; q++) {
              if (i11[i][j][a][b][p][q] != i11[q][p][b][a][j][i]) faults++;
              for (int u = 0; u < 4; u++)
                for (int v = 0; v < 4; v++)
                  if (i22[i][j][a][b][p][q][u][v] != i22[q][p][v][u][j][i][b][a]) faults++;
            }
        }
  EXPECT_EQ(faults, 0) << label;
}

// The number of finite entries of a table beyond ±limit (hundredths of kcal/mol).
int count_out_of_range(int v, int limit) { return v != INF && (v > limit || v < -limit); }
template <typename T, std::size_t N>
int count_out_of_range(const T (&table)[N], int limit) {
  int n = 0;
  for (const auto& entry : table) n += count_out_of_range(entry, limit);
  return n;
}

TEST(ShippedParams, RnaAt37) {
  load_shipped_set(RNA, 37.0);
  EXPECT_EQ(stack[C][G][G][C], -240);  // 5'CG3'/3'GC5'
  EXPECT_EQ(stack[C][G][C][G], -330);  // 5'CC3'/3'GG5'
  EXPECT_EQ(enthalpy_stack[C][G][C][G], -1340);
  EXPECT_EQ(stack[G][C][C][G], -340);  // 5'GC3'/3'CG5'
  EXPECT_EQ(enthalpy_stack[G][C][C][G], -1490);
  EXPECT_EQ(stack[A][U][A][U], -90);  // 5'AA3'/3'UU5'
  EXPECT_EQ(stack[A][A][A][U], INF);  // A-A is no pair
  expect_symmetric(stack, int11, int22, "RNA free energies");
  expect_symmetric(enthalpy_stack, enthalpy_int11, enthalpy_int22, "RNA enthalpies");

  EXPECT_DOUBLE_EQ(misc.param_greater30, 107.856);
  EXPECT_EQ(misc.terminal_AU_penalty, 50);
  EXPECT_EQ(misc.hairpin_GGG, -220);
  EXPECT_EQ(misc.hairpin_c1, 30);
  EXPECT_EQ(misc.hairpin_c2, 160);
  EXPECT_EQ(misc.hairpin_c3, 140);
  EXPECT_EQ(misc.intermolecular_initiation, 410);
  EXPECT_EQ(misc.asymmetry_penalty_max_correction, 300);
  EXPECT_EQ(misc.asymmetry_penalty_array[0], 50);
  EXPECT_EQ(misc.multi_offset, 340);
  EXPECT_EQ(misc.multi_helix_penalty, 40);
  EXPECT_EQ(misc.multi_free_base_penalty, 0);
  EXPECT_EQ(misc.gail_rule, 1);
  EXPECT_EQ(enthalpy_misc.intermolecular_initiation, 360);
  EXPECT_EQ(enthalpy_misc.terminal_AU_penalty, 370);
  EXPECT_EQ(enthalpy_misc.gail_rule, 1);
  // Entries read off the source by hand, one per index convention of the conversion.
  EXPECT_EQ(dangle_top[G][C][A], -110);  // A dangling 3' of the G of C-G
  EXPECT_EQ(dangle_bot[G][C][A], -50);   // A dangling 5' of the C of C-G
  EXPECT_EQ(tstackh[C][G][A][A], -150);  // hairpin closed by C-G, first mismatch A.A
  EXPECT_EQ(tstackh[C][G][G][A], -220);  // i+1 G is the row, j-1 A the column
  EXPECT_EQ(tstackh[C][G][A][G], -140);
  EXPECT_EQ(tstacki[U][G][U][U], 0);     // U-G closure term 0.7, UU mismatch -0.7
  EXPECT_EQ(tstacki[C][G][A][G], -110);  // G.A first mismatch
  EXPECT_EQ(int11[C][G][G][G][G][C], -140);
  EXPECT_EQ(int21[C][G][A][A][G][C][G], 100);  // i+1 A; jp+1 G, j-1 A
  EXPECT_EQ(int22[C][G][A][A][G][C][A][A], 130);
  EXPECT_EQ(int22[C][G][A][C][G][C][A][A], 160);  // j-1 is the column
  EXPECT_EQ(int22[C][G][A][A][G][C][A][C], 120);  // jp+1 is the row
  EXPECT_EQ(hairpin_penalty_by_size[2], INF);
  EXPECT_EQ(hairpin_penalty_by_size[4], 560);
  EXPECT_EQ(internal_penalty_by_size[4], 170);  // the loop file's columns: internal, bulge,
  EXPECT_EQ(bulge_penalty_by_size[4], 360);     // hairpin
  EXPECT_EQ(penalty_by_size(31, 'H'), 769 + 3);
  EXPECT_EQ(nb_triloops, 0);

  // Tetraloop bonuses: the published whole-hairpin energy minus the ordinary loop energy.
  ASSERT_EQ(nb_tloops, 30);
  ASSERT_EQ(enthalpy_nb_tloops, 30);
  for (int k = 0; k < nb_tloops; k++) {
    const hairpin_tloop& t = tloop[k];
    ASSERT_EQ(std::strlen(t.seq), 6u);
    EXPECT_STREQ(t.seq, enthalpy_tloop[k].seq);
    EXPECT_EQ(t.energy % 10, 0) << t.seq;
    EXPECT_GE(t.energy, -300) << t.seq;
    EXPECT_LE(t.energy, 0) << t.seq;
  }
  // GGGGAC: 0.2 in all, so 0.2 - 5.6 (size 4) + 2.4 (mismatch G-C with G, A) = -3.0.
  EXPECT_STREQ(tloop[0].seq, "GGGGAC");
  EXPECT_EQ(tloop[0].energy + hairpin_penalty_by_size[4] + tstackh[G][C][G][A], 20);
  EXPECT_EQ(
      enthalpy_tloop[0].energy + enthalpy_hairpin_penalty_by_size[4] + enthalpy_tstackh[G][C][G][A],
      -1110);
}

TEST(ShippedParams, RnaAt25IsScaled) {
  load_shipped_set(RNA, 25.0);
  EXPECT_EQ(stack[C][G][C][G], -369);  // G -330, H -1340
  EXPECT_EQ(enthalpy_stack[C][G][C][G], -1340);
  EXPECT_EQ(hairpin_penalty_by_size[2], INF);
  expect_symmetric(stack, int11, int22, "RNA free energies at 25");
  // Internal loops of 2 and 3 bases have a free energy but no published enthalpy: they are
  // scaled as entropic terms, not from a sentinel.
  EXPECT_EQ(internal_penalty_by_size[3], round_double(298.15 * 510 / 310.15));
}

TEST(ShippedParams, DnaAt37) {
  load_shipped_set(DNA, 37.0);
  EXPECT_EQ(stack[C][G][C][G], -184);  // 5'CC3'/3'GG5' (GG/CC)
  EXPECT_EQ(stack[G][C][G][C], -184);
  EXPECT_EQ(stack[A][U][A][U], -100);  // AA/TT
  EXPECT_EQ(enthalpy_stack[A][U][A][U], -760);
  EXPECT_EQ(stack[C][G][A][U], -145);          // CA/GT
  EXPECT_EQ(stack[U][A][G][C], -145);          // the same step from the other strand
  EXPECT_EQ(stack[U][G][U][A], 70);            // G.T step of the source file, 5'TT3'/3'GA5'
  EXPECT_EQ(enthalpy_stack[U][G][U][A], 355);  // the mean of the source's two readings
  EXPECT_EQ(enthalpy_stack[A][U][G][U], 355);
  EXPECT_EQ(int22[C][G][A][C][G][C][A][A], 140);  // row CG,CG,A,A,A; column C
  EXPECT_EQ(tstacki[C][G][A][G], -90);            // row CG,A; column G
  EXPECT_EQ(tstacki[C][G][G][A], -100);           // row CG,G; column A
  EXPECT_EQ(dangle_top[G][C][A], -40);            // dangle3 row CG: A 3' of the G of C-G
  EXPECT_EQ(dangle_bot[G][C][A], -90);            // dangle5 row CG: A 5' of the C of C-G
  expect_symmetric(stack, int11, int22, "DNA free energies");
  expect_symmetric(enthalpy_stack, enthalpy_int11, enthalpy_int22, "DNA enthalpies");
  EXPECT_EQ(misc.intermolecular_initiation, 196);
  EXPECT_EQ(enthalpy_misc.intermolecular_initiation, 20);
  EXPECT_EQ(misc.terminal_AU_penalty, 5);
  EXPECT_EQ(enthalpy_misc.terminal_AU_penalty, 220);
  EXPECT_DOUBLE_EQ(misc.param_greater30, 107.856);
  EXPECT_EQ(misc.hairpin_GGG, 0);
  EXPECT_EQ(misc.hairpin_c3, 0);
  EXPECT_EQ(misc.gail_rule, 1);
  EXPECT_EQ(nb_tloops, 0);
  EXPECT_EQ(nb_triloops, 0);
}

// A tetraloop hairpin scores the whole-hairpin energy that the source file lists for it:
// the hairpin code adds the size penalty and the mismatch of the closing pair to the
// bonus, and no terminal AU penalty (closing pairs C-G, U-A and A-U below).
TEST(ShippedParams, TetraloopHairpinsScoreThePublishedTotal) {
  load_shipped_set(RNA, 37.0);
  const struct {
    const char* loop;
    int dg, dh;
  } cases[] = {{"GGGGAC", 20, -1110},
               {"CUUCGG", 80, -1210},
               {"UGAAAA", 270, -780},
               {"AGAAAU", 250, -740},
               {"GUGAAC", 220, -900}};
  for (const auto& c : cases) {
    std::string text = c.loop;
    int codes[6];
    for (int k = 0; k < 6; k++) codes[k] = nuc_to_int(text[k]);
    EXPECT_EQ(p_hairpin_loop::get_energy(0, 5, codes, &text[0], -1), c.dg) << c.loop;
    EXPECT_EQ(p_hairpin_loop::get_enthalpy(0, 5, codes, &text[0], -1), c.dh) << c.loop;
  }
}

// Scaled to the ends of the temperature range, no free energy becomes absurd (an entry
// scaled with a missing enthalpy would).
TEST(ShippedParams, ScaledTablesStayPlausible) {
  for (int what : {RNA, DNA})
    for (double t : {0.0, 100.0}) {
      load_shipped_set(what, t);
      const int limit = 2000;  // 20 kcal/mol
      EXPECT_EQ(count_out_of_range(stack, limit) + count_out_of_range(tstackh, limit) +
                    count_out_of_range(tstacki, limit) + count_out_of_range(int11, limit) +
                    count_out_of_range(int21, limit) + count_out_of_range(int22, limit),
                0)
          << what << " " << t;
      for (int size = 0; size <= 30; size++) {
        for (int v : {internal_penalty_by_size[size], bulge_penalty_by_size[size],
                      hairpin_penalty_by_size[size]})
          EXPECT_TRUE(v == INF || (v > -limit && v < limit)) << what << " " << t << " " << size;
      }
    }
}

}  // namespace
