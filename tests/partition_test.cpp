// The partition function of the suboptimal model against an exhaustive listing of
// every structure of short strands; the pair and structure probabilities, the samples
// and the dimer concentrations that build on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "exhaustive_listing.h"
#include "p_energy_matrix.h"
#include "p_multi_loop_sub.h"
#include "p_partition.h"
#include "p_sub_folding.h"
#include "param_tables.h"

namespace {

std::string random_strand(int length, const char* alphabet) {
  std::string s;
  for (int k = 0; k < length; ++k) s += alphabet[std::rand() % 4];
  return s;
}

std::string without_blank(std::string s, int link) {
  if (link >= 0) s.erase(static_cast<std::size_t>(link) + 1, 1);
  return s;
}

// The Boltzmann weights of an exhaustive listing, in the order of its structures, and
// their sum.
struct reference_ensemble {
  exhaustive_listing every;
  std::vector<double> weights;
  double z = 0;
  reference_ensemble(const std::string& s1, const std::string& s2) : every(s1, s2) {
    for (const listed& l : every.all) {
      weights.push_back(std::exp(-l.energy / (100.0 * ensemble_rt())));
      z += weights.back();
    }
  }
};

// For each strand pair: ln Z and the probability of every pair of bases against the
// listing's sums, and the energy the class gives every listed structure.
void expect_matches_listing(const std::string& s1, const std::string& s2) {
  SCOPED_TRACE(s1 + " + " + s2);
  const reference_ensemble ref(s1, s2);
  std::string a = s1, b = s2;
  p_partition pf(&a[0], &b[0]);
  const int n = pf.length();
  EXPECT_NEAR(pf.log_partition(), std::log(ref.z), 1e-9);  // Z to 1e-9 relative
  std::vector<double> pair(static_cast<std::size_t>(n) * n, 0.0);
  for (std::size_t k = 0; k < ref.every.all.size(); ++k) {
    const std::string db = without_blank(ref.every.all[k].structure, pf.last_of_strand1());
    ASSERT_EQ(pf.structure_energy(ref.every.all[k].structure), ref.every.all[k].energy) << db;
    std::vector<int> open;
    for (int x = 0; x < n; ++x) {
      if (db[x] == '(') open.push_back(x);
      if (db[x] != ')') continue;
      pair[static_cast<std::size_t>(open.back()) * n + x] += ref.weights[k] / ref.z;
      open.pop_back();
    }
  }
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      ASSERT_NEAR(pf.pair_probability(i, j), pair[static_cast<std::size_t>(i) * n + j], 1e-9)
          << i << " " << j;
}

// The strands of the suboptimal search's own edge cases (a pair across the junction
// in a short exterior prefix, the junction beside a closing pair, a first strand of one
// base), then random short strands, one and two, DNA and RNA, at 37 degrees and away
// from it.
TEST(Partition, EqualsTheSumOverEveryListedStructure) {
  struct condition {
    int what;
    double temperature;
  };
  for (const condition& c : {condition{1, 37.0}, condition{0, 37.0}, condition{1, 55.0},
                             condition{0, 20.0}}) {
    SCOPED_TRACE(std::to_string(c.what) + " at " + std::to_string(c.temperature));
    load_shipped_set(c.what, c.temperature);
    EXPECT_DOUBLE_EQ(ensemble_rt(), 0.00198717 * (c.temperature + 273.15));
    const char* alphabet = c.what == 1 ? "ACGT" : "ACGU";
    if (c.temperature == 37.0) {  // strands of both nucleic acids
      expect_matches_listing("GC", "GCGGGAAACCC");
      expect_matches_listing("AG", "GCGAAACGCCGCAAAGCGC");
      expect_matches_listing("GCGCAAAGCGGCGAAACGC", "CA");
      expect_matches_listing("G", "CGCAAAGCGA");
    }
    std::srand(5);
    for (int trial = 0; trial < 6; ++trial) {
      const std::string s1 = random_strand(4 + std::rand() % 6, alphabet);
      const std::string s2 = random_strand(4 + std::rand() % 6, alphabet);
      expect_matches_listing(s1, s2);
      expect_matches_listing(s1 + s2, "");
    }
  }
}

// Longer strands than a listing can reach: the ensemble energy lies at or below the
// least energy of the model, every probability in [0, 1], and each base pairs with
// probability at most 1; the least structure has probability exp(-(E - G)/RT).
TEST(Partition, ProbabilitiesAndTheLeastStructure) {
  load_shipped_set(1, 37.0);
  std::srand(3);
  for (int trial = 0; trial < 3; ++trial) {
    std::string s1 = random_strand(30 + trial * 15, "ACGT");
    std::string s2 = random_strand(25 + trial * 10, "ACGT");
    SCOPED_TRACE(s1 + " + " + s2);
    p_partition pf(&s1[0], &s2[0]);
    p_sub_folding least(&s1[0], &s2[0], 0);
    least.set_limit(1);
    double enthalpy = 0;
    const int e = static_cast<int>(least.duohelix(enthalpy));
    char structures[1][MAXSLEN];
    double energies[1];
    ASSERT_EQ(least.return_structures(structures, energies), 1);
    EXPECT_LE(pf.ensemble_energy(), e / 100.0);
    EXPECT_EQ(pf.structure_energy(structures[0]), e);
    EXPECT_NEAR(pf.structure_probability(structures[0]),
                std::exp(-(e / 100.0 - pf.ensemble_energy()) / pf.rt()), 1e-12);
    std::vector<double> per_base(pf.length(), 0.0);
    for (const base_pair_probability& p : pf.pair_probabilities(0)) {
      EXPECT_GE(p.probability, 0);
      EXPECT_LE(p.probability, 1 + 1e-12);
      per_base[p.i] += p.probability;
      per_base[p.j] += p.probability;
    }
    for (double sum : per_base) EXPECT_LE(sum, 1 + 1e-9);
  }
}

// Strands so stable that their weight is far beyond the largest double stay in range,
// and their ensemble lies just below their least energy.
TEST(Partition, LongStableStrandsNeitherOverflowNorUnderflow) {
  load_shipped_set(1, 37.0);
  std::string s1, s2;
  for (int k = 0; k < 250; ++k) s1 += "GCCG"[k % 4];
  for (int k = 249; k >= 0; --k) s2 += "CGGC"[k % 4];
  std::string strand = std::string(200, 'A') + s1;
  p_partition pf(&strand[0], &s2[0]);
  p_sub_folding least(&strand[0], &s2[0], 0);
  least.set_limit(1);
  double enthalpy = 0;
  const double e = least.duohelix(enthalpy) / 100.0;
  EXPECT_LT(e, -440);  // exp(440 / RT) is beyond the largest double
  EXPECT_LE(pf.ensemble_energy(), e);
  EXPECT_GT(pf.ensemble_energy(), e - 5);
}

// The passes group each cell's candidates and keep FM1 a column at a time, the outside
// weights of the pairs in a band of columns: on strands longer than the band and than
// several blocks of FM1 columns, ln Z and every pair probability (of every structure, and
// of the connected ones) equal the recurrences read candidate by candidate, each cell
// after the cells its candidates name (unscaled weights, which these strands keep in
// range).
TEST(Partition, GroupedPassesEqualTheCandidatesOneByOne) {
  struct strands {
    int length1;
    int length2;
  };
  for (int what : {1, 0}) {
    load_shipped_set(what, 37.0);
    std::srand(17);
    for (const strands& l : {strands{90, 80}, strands{150, 0}, strands{1, 130}, strands{120, 2}}) {
      std::string s1 = random_strand(l.length1, what == 1 ? "ACGT" : "ACGU");
      std::string s2 = random_strand(l.length2, what == 1 ? "ACGT" : "ACGU");
      SCOPED_TRACE(s1 + " + " + s2);
      std::string joined = s1 + s2;
      const int n = static_cast<int>(joined.size());
      const int link = l.length2 > 0 ? l.length1 - 1 : -1;
      std::vector<int> codes(n);
      for (int k = 0; k < n; ++k) codes[k] = nuc_to_int(joined[k]);
      const model_tables& t = process_tables();
      p_hairpin_loop hairpin(&joined[0], codes.data(), link, n, t);
      p_stacked_pair stack(codes.data(), link, n, t);
      p_internal_loop internal(codes.data(), link, n, t);
      p_sub_recurrences rec(codes.data(), link, n, t);
      rec.set_loops(&hairpin, &stack, &internal);

      auto place = [n](cell_ref c) { return (static_cast<std::size_t>(c.kind) * n + c.i) * n + c.j; };
      std::vector<double> in(8 * static_cast<std::size_t>(n) * n, 0.0);
      auto inside = [&](cell_ref c) {
        if (c.kind == sub_cell::none) return 1.0;
        return c.kind != sub_cell::exterior && c.kind != sub_cell::connected && c.i >= c.j ? 0.0
                                                                                          : in[place(c)];
      };
      auto possible = [&](int i, int j) { return in[place({sub_cell::pair, i, j})] != 0; };
      auto boltzmann = [&](loop_part part) {
        return part.energy > loop_terms::kAcceptLimit ? 0.0 : std::exp(-part.energy / (100.0 * ensemble_rt()));
      };
      std::vector<cell_ref> order;
      for (int j = 0; j < n; ++j) {
        for (int i = 0; i < j; ++i) order.push_back({sub_cell::pair, i, j});
        for (sub_cell kind : {sub_cell::branch, sub_cell::stretch, sub_cell::junction_branch,
                              sub_cell::junction_stretch})
          for (int i = j - 1; i >= 0; --i) order.push_back({kind, i, j});
        order.push_back({sub_cell::exterior, 0, j});
        order.push_back({sub_cell::connected, 0, j});
      }
      for (const cell_ref& c : order)
        rec.candidates(c, possible, [&](loop_part part, cell_ref a, cell_ref b) {
          in[place(c)] += boltzmann(part) * inside(a) * inside(b);
        });
      for (ensemble_scope scope : {ensemble_scope::every_structure, ensemble_scope::connected}) {
        if (scope == ensemble_scope::connected && l.length2 == 0) continue;
        std::vector<std::string> given{s1};
        if (l.length2 > 0) given.push_back(s2);
        p_partition pf(given, t, scope);
        const cell_ref root{scope == ensemble_scope::connected ? sub_cell::connected : sub_cell::exterior, 0,
                            n - 1};
        const double z = in[place(root)];
        EXPECT_NEAR(pf.log_complex_partition(), std::log(z), 1e-9);
        std::vector<double> out(in.size(), 0.0);
        out[place(root)] = 1;
        for (auto c = order.rbegin(); c != order.rend(); ++c) {
          const double o = out[place(*c)];
          if (o == 0) continue;
          rec.candidates(*c, possible, [&](loop_part part, cell_ref a, cell_ref b) {
            const double w = o * boltzmann(part);
            if (a.kind != sub_cell::none && inside(a) != 0) out[place(a)] += w * inside(b);
            if (b.kind != sub_cell::none && inside(b) != 0) out[place(b)] += w * inside(a);
          });
        }
        for (int i = 0; i < n; ++i)
          for (int j = i + 1; j < n; ++j) {
            const cell_ref c{sub_cell::pair, i, j};
            ASSERT_NEAR(pf.pair_probability(i, j), in[place(c)] * out[place(c)] / z, 1e-9) << i << " " << j;
          }
      }
    }
  }
}

// Samples of a small case drawn as often as their exact probabilities say (a
// chi-square bound far beyond its 1e-6 quantile), and the same seed draws the same.
TEST(Partition, SamplesFollowTheBoltzmannDistribution) {
  load_shipped_set(1, 37.0);
  const std::string s1 = "GCGAAT", s2 = "ATTCGCA";
  const reference_ensemble ref(s1, s2);
  std::string a = s1, b = s2;
  p_partition pf(&a[0], &b[0]);
  constexpr int kDraws = 20000;
  const std::vector<std::string> drawn = pf.sample(kDraws, 42);
  EXPECT_EQ(drawn, pf.sample(kDraws, 42));
  EXPECT_NE(drawn, pf.sample(kDraws, 43));
  std::map<std::string, int> count;
  for (const std::string& s : drawn) ++count[s];
  // Structures expected fewer than 5 times are pooled into one bin.
  double chi2 = 0, pooled_expected = 0;
  int pooled_observed = 0, bins = 0;
  for (std::size_t k = 0; k < ref.every.all.size(); ++k) {
    const double expected = kDraws * ref.weights[k] / ref.z;
    const int observed = count[ref.every.all[k].structure];
    count.erase(ref.every.all[k].structure);
    if (expected < 5) {
      pooled_expected += expected;
      pooled_observed += observed;
      continue;
    }
    chi2 += (observed - expected) * (observed - expected) / expected;
    ++bins;
  }
  EXPECT_TRUE(count.empty()) << "a structure outside the listing: " << count.begin()->first;
  if (pooled_expected > 0) {
    chi2 += (pooled_observed - pooled_expected) * (pooled_observed - pooled_expected) /
            pooled_expected;
    ++bins;
  }
  ASSERT_GE(bins, 5);
  // The 1e-6 quantile of chi-square with d degrees of freedom lies below d + 10 sqrt(2 d) + 25.
  const double d = bins - 1;
  EXPECT_LT(chi2, d + 10 * std::sqrt(2 * d) + 25) << bins << " bins";
}

// A structure without a pair across the junction weighs as much as its two strands
// alone: the weight of the listing's disconnected structures is Z_A Z_B, and the rest
// is the connected dimer ensemble.
TEST(Partition, DisconnectedStructuresWeighAsTheirStrandsAlone) {
  for (int what : {1, 0}) {
    load_shipped_set(what, 37.0);
    std::srand(9);
    for (int trial = 0; trial < 4; ++trial) {
      std::string s1 = random_strand(5 + std::rand() % 5, what == 1 ? "ACGT" : "ACGU");
      std::string s2 = random_strand(5 + std::rand() % 5, what == 1 ? "ACGT" : "ACGU");
      SCOPED_TRACE(s1 + " + " + s2);
      const reference_ensemble ref(s1, s2);
      double connected = 0;
      const int link = static_cast<int>(s1.size()) - 1;
      for (std::size_t k = 0; k < ref.every.all.size(); ++k) {
        const std::string db = without_blank(ref.every.all[k].structure, link);
        int depth = 0;
        bool across = false;
        for (int x = 0; x < static_cast<int>(db.size()); ++x) {
          depth += db[x] == '(' ? 1 : db[x] == ')' ? -1 : 0;
          if (x == link && depth > 0) across = true;
        }
        if (across) connected += ref.weights[k];
      }
      char empty[] = "";
      const double za = std::exp(p_partition(&s1[0], empty).log_partition());
      const double zb = std::exp(p_partition(&s2[0], empty).log_partition());
      EXPECT_NEAR((ref.z - connected) / (za * zb), 1, 1e-9);
      p_partition dimer(&s1[0], &s2[0]);
      if (connected == 0) {
        EXPECT_EQ(dimer.log_connected_partition(), -INFINITY);
      } else {
        EXPECT_NEAR(dimer.log_connected_partition(), std::log(connected), 1e-9);
      }
    }
  }
}

// Both strands' mass is conserved; strands that cannot pair across stay monomers; two
// identical strands, taken as A and B, behave as one strand at the summed total (the
// homodimers' symmetry factor).
TEST(Partition, DimerConcentrations) {
  load_shipped_set(1, 37.0);
  char a[] = "GCGTTACGATCCG", b[] = "CGGATCGTAACGC", c[] = "AAACAACAAAC";
  struct totals {
    double a, b;
  };
  for (const totals& t : {totals{1e-6, 1e-6}, totals{2e-6, 5e-7}, totals{1e-9, 1e-3}}) {
    const dimer_concentrations x = duohelix_dimer_concentrations(a, b, t.a, t.b);
    EXPECT_NEAR((x.A + x.AB + 2 * x.AA) / t.a, 1, 1e-9);
    EXPECT_NEAR((x.B + x.AB + 2 * x.BB) / t.b, 1, 1e-9);
    EXPECT_GT(x.AB, x.AA);
    EXPECT_GE(x.A, 0);
    EXPECT_GE(x.BB, 0);
  }
  const dimer_concentrations mostly_bound = duohelix_dimer_concentrations(a, b, 1e-6, 1e-6);
  EXPECT_GT(mostly_bound.AB, 0.9e-6);

  // c pairs with neither strand nor itself: A-A, A-C and C-C cannot pair.
  const dimer_constants none = duohelix_dimer_constants(c, c);
  EXPECT_EQ(none.AB, 0);
  EXPECT_EQ(none.AA, 0);
  const dimer_concentrations apart = duohelix_dimer_concentrations(c, c, 1e-6, 3e-6);
  EXPECT_DOUBLE_EQ(apart.A, 1e-6);
  EXPECT_DOUBLE_EQ(apart.B, 3e-6);
  EXPECT_EQ(apart.AB + apart.AA + apart.BB, 0);

  char self[] = "GCGCATGCGC";
  const dimer_concentrations split = duohelix_dimer_concentrations(self, self, 1e-6, 3e-6);
  const dimer_concentrations pooled = duohelix_dimer_concentrations(self, self, 4e-6, 0);
  EXPECT_NEAR((split.A + split.B) / pooled.A, 1, 1e-9);
  EXPECT_NEAR((split.AB + split.AA + split.BB) / pooled.AA, 1, 1e-9);
  EXPECT_EQ(pooled.BB, 0);
}

// The recurrences are written once: read as least sums, their candidates give every
// cell of the suboptimal fill as it stands (V through the loop classes' own searches,
// the multi-loop arrays and W), impossible cells alike.
TEST(Partition, LeastOverTheSharedCandidatesIsTheSuboptimalFill) {
  for (int what : {1, 0}) {
    load_shipped_set(what, 37.0);
    std::srand(13);
    for (int trial = 0; trial < 4; ++trial) {
      std::string s1 = random_strand(8 + std::rand() % 20, what == 1 ? "ACGT" : "ACGU");
      std::string s2 = trial == 3 ? "" : random_strand(1 + std::rand() % 20, what == 1 ? "ACGT" : "ACGU");
      SCOPED_TRACE(s1 + " + " + s2);
      std::unique_ptr<p_sub_folding> fold = s2.empty()
                                                ? std::make_unique<p_sub_folding>(&s1[0], 0)
                                                : std::make_unique<p_sub_folding>(&s1[0], &s2[0], 0);
      fold->set_limit(1);
      double enthalpy = 0;
      fold->fold_sequence(enthalpy);
      const p_multi_loop_sub& rec = *fold->VM_sub;
      auto stored = [&](cell_ref c) {
        switch (c.kind) {
          case sub_cell::exterior: return fold->W[c.j];
          case sub_cell::none: return 0;
          default: return rec.energy_of(c);
        }
      };
      auto possible = [&](int ip, int jp) { return fold->V->get_energy(ip, jp) < INF; };
      auto clamp = [](int e) { return e > loop_terms::kAcceptLimit ? INF : e; };
      const int n = fold->nb_nucleotides;
      for (sub_cell kind : {sub_cell::pair, sub_cell::stretch, sub_cell::branch,
                            sub_cell::junction_stretch, sub_cell::junction_branch}) {
        if (s2.empty() && (kind == sub_cell::junction_stretch || kind == sub_cell::junction_branch))
          continue;
        for (int j = 0; j < n; ++j)
          for (int i = 0; i < j; ++i) {
            const cell_ref c{kind, i, j};
            int least = INF;
            rec.candidates(c, possible, [&](loop_part part, cell_ref a, cell_ref b) {
              least = std::min(least, part.energy + stored(a) + stored(b));
            });
            ASSERT_EQ(clamp(least), clamp(stored(c))) << static_cast<int>(kind) << " " << i << " " << j;
          }
      }
      for (int j = 1; j < n; ++j) {
        int least = INF;
        rec.candidates({sub_cell::exterior, 0, j}, possible, [&](loop_part part, cell_ref a, cell_ref b) {
          least = std::min(least, part.energy + stored(a) + stored(b));
        });
        ASSERT_EQ(least, fold->W[j]) << j;
      }
    }
  }
}

// An ordered complex of one to four strands: its ln Z, every pair probability and its
// least energy against the sums over the listing's connected structures (for two strands
// log_connected_partition exactly); each listed structure's energy, none for a
// disconnected one; samples connected, the same for the same seed.
void expect_complex_matches_listing(const std::vector<std::string>& strands) {
  std::string name;
  for (const std::string& s : strands) name += (name.empty() ? "" : "&") + s;
  SCOPED_TRACE(name);
  const exhaustive_listing every(strands);
  p_partition pf(strands, process_tables(), ensemble_scope::connected);
  const int n = pf.length();
  double z = 0;
  int least = INF;
  std::vector<double> pair(static_cast<std::size_t>(n) * n, 0.0);
  std::map<std::string, bool> connected;
  for (const listed& l : every.all) {
    connected[l.structure] = l.connected || strands.size() == 1;
    if (!connected[l.structure]) {
      ASSERT_EQ(pf.structure_energy(l.structure), INF) << l.structure;
      continue;
    }
    ASSERT_EQ(pf.structure_energy(l.structure), l.energy) << l.structure;
    const double w = std::exp(-l.energy / (100.0 * pf.rt()));
    z += w;
    least = std::min(least, l.energy);
    std::vector<int> open;
    int x = 0;
    for (char ch : l.structure) {
      if (ch == ' ') continue;
      if (ch == '(') open.push_back(x);
      if (ch == ')') {
        pair[static_cast<std::size_t>(open.back()) * n + x] += w;
        open.pop_back();
      }
      ++x;
    }
  }
  if (z == 0) {
    EXPECT_EQ(pf.log_complex_partition(), -INFINITY);
  } else {
    EXPECT_NEAR(pf.log_complex_partition(), std::log(z), 1e-9);
  }
  if (strands.size() == 2) {
    std::string a = strands[0], b = strands[1];
    EXPECT_EQ(pf.log_complex_partition(), p_partition(&a[0], &b[0]).log_connected_partition());
  }
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      ASSERT_NEAR(pf.pair_probability(i, j), z == 0 ? 0 : pair[static_cast<std::size_t>(i) * n + j] / z, 1e-9)
          << i << " " << j;
  const ensemble_least best = pf.least();
  EXPECT_EQ(best.energy, least);
  if (least < INF) {
    EXPECT_EQ(pf.structure_energy(best.structure), least) << best.structure;
  }
  const std::vector<std::string> drawn = pf.sample(200, 7);
  EXPECT_EQ(drawn.size(), z == 0 ? 0u : 200u);
  EXPECT_EQ(drawn, pf.sample(200, 7));
  for (const std::string& s : drawn) EXPECT_TRUE(connected[s]) << s;
}

TEST(Partition, ComplexesOfSeveralStrandsEqualTheirConnectedListing) {
  for (int what : {1, 0}) {
    load_shipped_set(what, 37.0);
    const char* alphabet = what == 1 ? "ACGT" : "ACGU";
    const std::string a = what == 1 ? "GCAT" : "GCAU";  // pairs with itself
    // Identical strands, strands of one base (two strand ends around one pair), a
    // complex in two orders, and random short strands.
    expect_complex_matches_listing({a, a, a});
    expect_complex_matches_listing({"GGAC", "G", "C"});
    expect_complex_matches_listing({"G", "C", "GGC"});
    expect_complex_matches_listing({"GCG", "CGC", "GAC", "GTC"});
    expect_complex_matches_listing({"GCG", "GAC", "CGC", "GTC"});
    expect_complex_matches_listing({a, "GC", a, "GC"});
    // Multi-loops beside two strand ends, which they cannot hold: a duplex of two strands
    // inside the loop of the others, on either side, or unpaired bases beside it.
    expect_complex_matches_listing({"G", "G", "C", "GAAACC"});
    expect_complex_matches_listing({"GGAAAC", "G", "C", "C"});
    expect_complex_matches_listing({"GC", "G", "GAAACC"});
    expect_complex_matches_listing({"GGAAAC", "C", "GC"});
    // No connected structure at all: Z = 0.
    expect_complex_matches_listing({"GA", "A", "AC"});
    std::srand(21);
    for (int trial = 0; trial < 4; ++trial) {
      std::vector<std::string> strands;
      const int count = 3 + trial % 2;
      for (int k = 0; k < count; ++k) strands.push_back(random_strand(2 + std::rand() % (count == 3 ? 4 : 3), alphabet));
      expect_complex_matches_listing(strands);
    }
    // One strand (its whole ensemble) and two strands through the same constructor.
    expect_complex_matches_listing({"GCGAAACGCAA"});
    expect_complex_matches_listing({"GCGAA", "TTCGC"});
  }
}

TEST(PartitionDeathTest, BadStrandsAreRefused) {
  load_shipped_set(1, 37.0);
  char bad[] = "ACGX", empty[] = "", good[] = "ACGT";
  EXPECT_EXIT(p_partition(bad, good), testing::ExitedWithCode(1), "");
  EXPECT_EXIT(p_partition(empty, empty), testing::ExitedWithCode(1), "");
}

}  // namespace
