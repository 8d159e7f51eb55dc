// The ensemble of the suboptimal model: partition function, outside pass, pair and
// structure probabilities, Boltzmann samples, and dimer concentrations.
#include "p_partition.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <utility>

#include "common.h"
#include "globals.h"
#include "loop_terms.h"

namespace {

const double kLn2 = std::log(2.0);

// The table of one RT, kept for the thread once built: objects at several
// temperatures each keep theirs.
const double* boltzmann_table(double rt, int low, int high) {
  thread_local std::map<double, std::vector<double>> tables;
  std::vector<double>& table = tables[rt];
  if (table.empty()) {
    table.resize(high - low + 1);
    for (int e = low; e <= high; ++e) table[e - low] = std::exp(-e / (100.0 * rt));
  }
  return table.data() - low;
}

// 2^-e for 0 <= e <= least; 0 from least on.
const double* negative_powers_of_two(int least) {
  static const std::vector<double> powers = [least] {
    std::vector<double> p(least + 1);
    for (int e = 0; e < least; ++e) p[e] = std::ldexp(1.0, -e);
    p[least] = 0;
    return p;
  }();
  return powers.data();
}

[[noreturn]] void ensemble_failure(const char* what) {
  std::fprintf(stderr, "Ensemble: %s\n", what);
  std::exit(1);
}

}  // namespace

double ensemble_rt(const model_tables& t) { return kGasConstant * (t.temperature() + 273.15); }

// ---- construction and the inside fill ----

namespace {

std::vector<std::string> strands_of(const char* seq1, const char* seq2) {
  std::vector<std::string> strands{seq1};
  if (seq2 != nullptr && seq2[0] != '\0') strands.emplace_back(seq2);
  return strands;
}

}  // namespace

p_partition::p_partition(char* seq1, char* seq2, const model_tables& set)
    : p_partition(strands_of(seq1, seq2), set, ensemble_scope::every_structure) {}

p_partition::p_partition(const std::vector<std::string>& strands, const model_tables& set,
                         ensemble_scope scope)
    : tables(set), scope_(scope), rt_(ensemble_rt(set)), rec_(nullptr, -1, 0, set) {
  for (const std::string& strand : strands) {
    check_sequence(strand.c_str());
    if (!sequence_.empty()) ends_.push_back(static_cast<int>(sequence_.size()) - 1);
    sequence_ += strand;
  }
  link_ = ends_.size() == 1 ? ends_[0] : -1;
  n_ = static_cast<int>(sequence_.size());
  codes_.resize(n_);
  for (int k = 0; k < n_; ++k) codes_[k] = nuc_to_int(sequence_[k]);
  boltzmann_ = boltzmann_table(rt_, kTableLow, kTableHigh);
  negative_powers_ = negative_powers_of_two(kLeastPower);

  H_ = std::make_unique<p_hairpin_loop>(&sequence_[0], codes_.data(), link_, n_, tables);
  S_ = std::make_unique<p_stacked_pair>(codes_.data(), link_, n_, tables);
  VBI_ = std::make_unique<p_internal_loop>(codes_.data(), link_, n_, tables);
  rec_.sequence = codes_.data();
  rec_.link = link_;
  rec_.seqlen = n_;
  if (ends_.size() > 1) rec_.ends = junction_set{ends_.data(), static_cast<int>(ends_.size())};
  rec_.set_loops(H_.get(), S_.get(), VBI_.get());

  row_.resize(n_);
  link_row_.resize(n_);
  std::size_t start = 0, link_start = 0;
  for (int i = 0; i < n_; ++i) {
    row_[i] = start;
    start += static_cast<std::size_t>(n_ - i);
    // FM_link's row i ends with the strand of i.
    link_row_[i] = link_start;
    link_start += static_cast<std::size_t>((i <= link_ ? link_ + 1 : n_) - i);
  }
  // One or two strands fill by columns; three or more over every candidate, with every
  // array whole (no junction stretch of theirs need lie on one strand).
  by_columns_ = ends_.size() <= 1;
  in_[0].assign(start, 0.0);
  in_[1].assign(start, 0.0);
  // The junction's arrays stay empty for one strand, whose candidates never name them.
  if (!ends_.empty()) in_[3].assign(by_columns_ ? link_start : start, 0.0);
  if (!by_columns_) {
    in_[2].assign(start, 0.0);
    in_[4].assign(start, 0.0);
    branches_stored_ = true;
  }
  in_w_.assign(n_, 0.0);
  in_connected_.assign(n_, 0.0);
  exponent_.assign(n_ + 1, 0);
  if (by_columns_) {
    fill_by_columns();
  } else {
    fill();
  }
}

p_partition::~p_partition() = default;

// Kept apart from sum_of: each strand-end type's candidates inline into their own copy.
template <class Break>
[[gnu::noinline, gnu::flatten]] double p_partition::sum_with(const Break& ends, cell_ref c) const {
  double sum = 0;
  // No test for a zero inside weight: its product is 0, and the test would cost more
  // than the product where zeros and weights alternate unpredictably.
  rec_.candidates(ends, c, possible(), [this, c, &sum](loop_part part, cell_ref a, cell_ref b) {
    sum += inside(a) * inside(b) * weight(c, part, a, b);
  });
  return sum;
}

double p_partition::sum_of(cell_ref c) const {
  if (ends_.size() > 1) return sum_with(rec_.ends, c);
  return sum_with(loop_terms::strand_break{link_}, c);
}

// Closes column j of the fill, whose cells hold their weights with e_j = 0: the exterior
// region W(0, j) and its connected part C(0, j) from them, e_j >= 0 chosen so that W(0, j)
// lies in [1/2, 1), both stored scaled by 2^-e_j, and the scale of the bases up to j. The
// caller scales the column's cells by 2^-e_j.
int p_partition::close_column(int j) {
  const double w = sum_of({sub_cell::exterior, 0, j});
  // The connected part of the exterior region, summed apart so that a complex that
  // hardly forms keeps its weight instead of a difference of two near numbers.
  const double connected = sum_of({sub_cell::connected, 0, j});
  if (!(w > 0) || !std::isfinite(w))
    ensemble_failure("the partition function left the range of the floating-point scale");
  int e = 0;
  std::frexp(w, &e);  // w = m 2^e with m in [1/2, 1)
  if (e < 0) e = 0;
  const double factor = std::ldexp(1.0, -e);
  in_w_[j] = w * factor;
  in_connected_[j] = connected * factor;
  exponent_[j + 1] = exponent_[j] + e;
  return e;
}

void p_partition::fill() {
  static constexpr sub_cell kColumn[] = {sub_cell::branch, sub_cell::stretch,
                                         sub_cell::junction_branch, sub_cell::junction_stretch};
  double log_scale = 0;  // ln 2 times the sum of the exponents so far
  for (int j = 0; j < n_; ++j) {
    // Column j first with e_j = 0; every cell of it holds base j once, so that the
    // whole column is scaled afterwards by 2^-e_j.
    exponent_[j + 1] = exponent_[j];
    for (int i = 0; i < j; ++i) in_[0][at(0, i, j)] = sum_of({sub_cell::pair, i, j});
    for (sub_cell kind : kColumn) {
      const int k = slot(kind);
      if (in_[k].empty()) continue;
      for (int i = j - 1; i >= 0; --i) in_[k][at(k, i, j)] = sum_of({kind, i, j});
    }
    const int e = close_column(j);
    const double factor = std::ldexp(1.0, -e);
    for (int i = 0; i < j; ++i) in_[0][at(0, i, j)] *= factor;
    for (sub_cell kind : kColumn) {
      const int k = slot(kind);
      if (in_[k].empty()) continue;
      for (int i = j - 1; i >= 0; --i) in_[k][at(k, i, j)] *= factor;
    }
    log_scale += e * kLn2;
  }
  log_z_ = std::log(in_w_[n_ - 1]) + log_scale;
  const double c = in_connected_[n_ - 1];
  log_connected_ = c > 0 ? std::log(c) + log_scale : -INFINITY;
}

// ---- the fill by columns ----
//
// The sums of fill, each cell's candidates grouped so that a column costs its pairs'
// loops and one product of a row by a column per stretch, with f = exp(-free base / RT):
//   FM1(i, j) = FM1(i, j-1) f 2^-e_j + V(i, j) exp(-(helix + branch terms) / RT), no
//     tail across the junction (FM1_link alike, without f and the helix penalty);
//   FM(i, j) = S(i, j) + U(i, j): S the stretches after a shorter one, a row of FM by a
//     column of FM1 (the junction cut left out), and U(i, j) = FM1(i, j) + f 2^-e_i U(i+1, j)
//     the single branch after unpaired bases (FM_link alike, without f);
//   the regular multi-loop closed by (i, j) holds exactly S(i+1, j-1), and the loop that
//   contains the junction FM_link(i+1, L) FM_link(L+1, j-1), S_link(L+1, j-1) and
//   S_link(i+1, L).
// Column j: V first, then W(0, j) and the scale e_j, then the stretches with e_j known.

namespace {

// The sum of x[k] y[k] for k < count, in four running sums.
double dot(const double* x, const double* y, int count) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  int k = 0;
  for (; k + 4 <= count; k += 4) {
    s0 += x[k] * y[k];
    s1 += x[k + 1] * y[k + 1];
    s2 += x[k + 2] * y[k + 2];
    s3 += x[k + 3] * y[k + 3];
  }
  for (; k < count; ++k) s0 += x[k] * y[k];
  return (s0 + s1) + (s2 + s3);
}

}  // namespace

double p_partition::pair_weight(int i, int j, const double* stretch,
                                const double* link_stretch_before,
                                const double* link_column) const {
  if (!loop_terms::pairs(codes_[i], codes_[j])) return 0;
  const double ends = scale(i, i) * scale(j, j);
  double sum = weight_of(H_->compute_energy(i, j)) * scale(i, j);
  if (i + 1 < j - 1) sum += V(i + 1, j - 1) * weight_of(S_->get_loop_energy(i, j)) * ends;
  const int outer = exponent_[j + 1] - exponent_[i];
  for_each_pairing_inner(i, j, [&](int ip, int jp) {
    if (ip == i + 1 && jp == j - 1) return;  // the stack
    const double v = V(ip, jp);
    if (v == 0) return;
    const int e = outer - (exponent_[jp + 1] - exponent_[ip]);
    sum += v * weight_of(VBI_->get_loop_energy(i, j, ip, jp)) * power_of_half(e);
  });
  if (i > j - 4) return sum;
  const loop_terms::strand_break junction{link_};
  if (!junction.after(i) && !junction.after(j - 1))
    sum += stretch[i + 1] * weight_of(rec_.closing_regular(i, j)) * ends;
  if (link_ > 0 && junction.encloses(i, j)) {
    const int L = link_;
    const double w = weight_of(rec_.closing_link(i, j));
    sum += link_stretch(i + 1, L) * link_stretch(L + 1, j - 1) * w * ends;
    sum += link_stretch_before[L + 1] * w * (scale(i, L) * scale(j, j));
    sum += link_column[i + 1] * w * (scale(i, i) * scale(L + 1, j));
  }
  return sum;
}

void p_partition::branch_column(int j, const double* before, const double* link_before,
                                double* branch, double* link_branch) const {
  const int hp = tables.folding.misc->multi_helix_penalty;
  const double free_base = weight_of(tables.folding.misc->multi_free_base_penalty) * scale(j, j);
  // No unpaired tail holds the junction; FM1(j-1, j-1) is no cell.
  const int carried = j - 1 == link_ ? 0 : j - 1;
  for (int i = 0; i < j; ++i) {
    const double v = V(i, j);
    branch[i] = (i < carried ? before[i] * free_base : 0) +
                (v != 0 ? v * weight_of(hp + rec_.branch_terms(i, j)) : 0);
  }
  branch[j] = 0;
  if (link_ <= 0) return;
  const int first = j <= link_ ? 0 : link_ + 1;
  const double s = scale(j, j);
  for (int i = first; i < j; ++i) {
    const double v = V(i, j);
    link_branch[i] = (i < j - 1 ? link_before[i] * s : 0) +
                     (v != 0 ? v * weight_of(rec_.branch_terms(i, j)) : 0);
  }
  link_branch[j] = 0;
}

void p_partition::store_branches() const {
  if (branches_stored_) return;
  branches_stored_ = true;
  in_[2].assign(in_[0].size(), 0.0);
  if (link_ >= 0) in_[4].assign(in_[0].size(), 0.0);
  std::vector<double> columns[4];
  for (std::vector<double>& c : columns) c.assign(n_ + 1, 0.0);
  for (int j = 0; j < n_; ++j) {
    const int now = 2 * (j & 1), before = 2 - now;
    branch_column(j, columns[before].data(), columns[before + 1].data(), columns[now].data(),
                  columns[now + 1].data());
    for (int i = 0; i < j; ++i) in_[2][at(2, i, j)] = columns[now][i];
    if (link_ > 0)
      for (int i = j <= link_ ? 0 : link_ + 1; i < j; ++i) in_[4][at(4, i, j)] = columns[now + 1][i];
  }
}

void p_partition::fill_by_columns() {
  const int n = n_, L = link_;
  const bool links = L > 0;
  const double free_base = weight_of(tables.folding.misc->multi_free_base_penalty);
  // Two columns each (j and j - 1, by the parity of j) of FM1, FM1_link, S and S_link;
  // S_link of the junction's column.
  std::vector<double> branch[2], link_branch[2], stretch[2], link_stretch_in[2];
  for (int p = 0; p < 2; ++p) {
    branch[p].assign(n + 1, 0.0);
    link_branch[p].assign(n + 1, 0.0);
    stretch[p].assign(n + 1, 0.0);
    link_stretch_in[p].assign(n + 1, 0.0);
  }
  std::vector<double> link_column(n + 1, 0.0);
  const int marks = (n - 1) / kBranchBlock;
  branch_marks_.assign(static_cast<std::size_t>(marks) * n, 0.0);
  if (links) link_branch_marks_.assign(static_cast<std::size_t>(marks) * n, 0.0);
  double log_scale = 0;  // ln 2 times the sum of the exponents so far
  for (int j = 0; j < n; ++j) {
    const int now = j & 1, before = now ^ 1;
    // V of column j first with e_j = 0, scaled afterwards by 2^-e_j.
    exponent_[j + 1] = exponent_[j];
    for (int i = j - 1; i >= 0; --i)
      in_[0][row_[i] + (j - i)] = pair_weight(i, j, stretch[before].data(),
                                              link_stretch_in[before].data(), link_column.data());
    const int e = close_column(j);
    const double factor = std::ldexp(1.0, -e);
    for (int i = 0; i < j; ++i) in_[0][row_[i] + (j - i)] *= factor;
    log_scale += e * kLn2;

    double* branches = branch[now].data();
    branch_column(j, branch[before].data(), link_branch[before].data(), branches,
                  link_branch[now].data());
    if ((j + 1) % kBranchBlock == 0 && (j + 1) / kBranchBlock <= marks) {
      const std::size_t mark = static_cast<std::size_t>((j + 1) / kBranchBlock - 1) * n;
      std::copy(branches, branches + n, &branch_marks_[mark]);
      if (links) std::copy(link_branch[now].begin(), link_branch[now].begin() + n, &link_branch_marks_[mark]);
    }
    // FM(i, j): the stretch i..k and a branch from k + 1 (no cut at the junction), then
    // the branches after unpaired bases.
    double unpaired = 0;
    for (int i = j - 1; i >= 0; --i) {
      const double* row = &in_[1][row_[i]];  // FM(i, i + d) at row[d]
      auto part = [&](int a, int b) { return a < b ? dot(&row[a - i], &branches[a + 1], b - a) : 0.0; };
      const double s = (i < L && L < j) ? part(i + 1, L) + part(L + 1, j) : part(i + 1, j);
      unpaired = branches[i] + (i != L ? free_base * scale(i, i) * unpaired : 0);
      stretch[now][i] = s;
      in_[1][row_[i] + (j - i)] = s + unpaired;
    }
    if (!links) continue;
    const double* link_branches = link_branch[now].data();
    unpaired = 0;
    for (int i = j - 1; i >= (j <= L ? 0 : L + 1); --i) {
      const double* row = &in_[3][link_row_[i]];
      const double s = dot(&row[1], &link_branches[i + 2], j - i - 1);
      unpaired = link_branches[i] + scale(i, i) * unpaired;
      link_stretch_in[now][i] = s;
      in_[3][link_row_[i] + (j - i)] = s + unpaired;
    }
    if (j == L) std::copy(link_stretch_in[now].begin(), link_stretch_in[now].end(), link_column.begin());
  }
  log_z_ = std::log(in_w_[n - 1]) + log_scale;
  const double c = in_connected_[n - 1];
  log_connected_ = c > 0 ? std::log(c) + log_scale : -INFINITY;
}

// ---- the outside pass and pair probabilities ----

template <class Break>
[[gnu::noinline, gnu::flatten]] void p_partition::hand_down(const Break& ends, cell_ref c) {
  const double o = outside(c);
  if (o == 0 || inside(c) == 0) return;  // no candidate of c has any weight
  rec_.candidates(ends, c, possible(), [this, c, o](loop_part part, cell_ref a, cell_ref b) {
    const double ia = inside(a), ib = inside(b);
    const double w = o * weight(c, part, a, b);
    if (is_cell(a)) outside(a) += w * ib;
    if (is_cell(b)) outside(b) += w * ia;
  });
}

void p_partition::run_outside() {
  if (outside_done_) return;
  outside_done_ = true;
  if (by_columns_) {
    run_outside_by_columns();
    return;
  }
  store_branches();
  for (int k = 0; k < 5; ++k) out_[k].assign(in_[k].size(), 0.0);
  out_w_.assign(n_, 0.0);
  out_connected_.assign(n_, 0.0);
  outside(root()) = 1;
  // Each cell hands its outside weight to the cells of its candidates, in the reverse
  // of the inside order, so that a cell is complete before it is handed on.
  auto hand_down = [this](cell_ref c) {
    if (ends_.size() > 1) {
      this->hand_down(rec_.ends, c);
    } else {
      this->hand_down(loop_terms::strand_break{link_}, c);
    }
  };
  for (int j = n_ - 1; j >= 0; --j) {
    hand_down({sub_cell::connected, 0, j});
    hand_down({sub_cell::exterior, 0, j});
  }
  static constexpr sub_cell kColumn[] = {sub_cell::junction_stretch, sub_cell::junction_branch,
                                         sub_cell::stretch, sub_cell::branch};
  for (int j = n_ - 1; j >= 0; --j) {
    for (sub_cell kind : kColumn) {
      if (out_[slot(kind)].empty()) continue;
      for (int i = 0; i < j; ++i) hand_down({kind, i, j});
    }
    for (int i = j - 1; i >= 0; --i) hand_down({sub_cell::pair, i, j});
  }
  probability_.assign(in_[0].size(), 0.0);
  const double z = inside(root());
  if (z == 0) return;  // a complex with no connected structure
  for (std::size_t k = 0; k < probability_.size(); ++k) probability_[k] = in_[0][k] * out_[0][k] / z;
}

// The outside pass of fill_by_columns, column by column from the last: each cell hands
// its outside weight to the cells its candidates are built on, grouped as in the fill.
// The outside weights of V live in a band of the last columns (an inner pair lies at
// most MAXLOOP + 1 columns before its closing pair), those of FM and FM_link in arrays
// by rows, where the probability of a pair takes the place of FM's cell once its
// column is done; FM1's and FM1_link's pass on as running sums by column, as in the
// fill, and the columns of FM1 and FM1_link are made again a block at a time from the
// fill's marks.
void p_partition::run_outside_by_columns() {
  const int n = n_, L = link_;
  const bool links = L > 0;
  const loop_terms::strand_break junction{L};
  const int hp = tables.folding.misc->multi_helix_penalty;
  const double free_base = weight_of(tables.folding.misc->multi_free_base_penalty);
  const double z = inside(root());
  std::vector<double> out_stretch(in_[0].size(), 0.0);  // FM, then the probabilities
  std::vector<double> out_link(in_[3].size(), 0.0);     // FM_link
  constexpr int kSpan = MAXLOOP + 1;
  constexpr int kBand = kSpan + 2;  // columns j + 1 down to j - kSpan
  std::vector<double> band(static_cast<std::size_t>(kBand) * n, 0.0);
  auto out_pair = [&band, n](int i, int j) -> double& {
    return band[static_cast<std::size_t>(j % kBand) * n + i];
  };
  // The outside weights of the exterior regions W(0, j) and C(0, j), from the root.
  std::vector<double> out_w(n, 0.0), out_c(n, 0.0);
  (root().kind == sub_cell::connected ? out_c : out_w)[n - 1] = 1;
  if (z == 0) {  // a complex with no connected structure
    probability_.assign(in_[0].size(), 0.0);
    return;
  }
  // The outside weights of FM1 and FM1_link of the column, and their running sums over
  // the unpaired tails (what V(i, j) receives per unit of its branch weight).
  std::vector<double> out_branch(n + 1, 0.0), out_link_branch(n + 1, 0.0);
  std::vector<double> tails(n + 1, 0.0), link_tails(n + 1, 0.0);
  // What the loops that contain the junction hand to S_link(i + 1, L) and to
  // FM_link(i + 1, L) of the junction's column, and to S_link(L + 1, j) of the next.
  std::vector<double> first_strand(n + 1, 0.0), both_strands(n + 1, 0.0);
  double second_strand = 0;
  // The columns of FM1 and FM1_link of one block, made again from the fill's marks.
  const int block = std::min(kBranchBlock, n);
  std::vector<double> block_branch(static_cast<std::size_t>(block) * (n + 1), 0.0);
  std::vector<double> block_link(static_cast<std::size_t>(block) * (n + 1), 0.0);
  const std::vector<double> zeros(n + 1, 0.0);
  int loaded = -1;
  auto load = [&](int b) {
    const int first = b * kBranchBlock, last = std::min(n - 1, first + kBranchBlock - 1);
    const std::size_t mark = static_cast<std::size_t>(b - 1) * n;
    const double* before = b > 0 ? &branch_marks_[mark] : zeros.data();
    const double* link_before = b > 0 && links ? &link_branch_marks_[mark] : zeros.data();
    for (int c = first; c <= last; ++c) {
      double* now = &block_branch[static_cast<std::size_t>(c - first) * (n + 1)];
      double* link_now = &block_link[static_cast<std::size_t>(c - first) * (n + 1)];
      branch_column(c, before, link_before, now, link_now);
      before = now;
      link_before = link_now;
    }
    loaded = b;
  };

  for (int j = n - 1; j >= 0; --j) {
    if (j - kSpan >= 0) std::fill_n(&band[static_cast<std::size_t>((j - kSpan) % kBand) * n], n, 0.0);
    if (j / kBranchBlock != loaded) load(j / kBranchBlock);
    const std::size_t offset = static_cast<std::size_t>(j - loaded * kBranchBlock) * (n + 1);
    const double* branches = &block_branch[offset];
    const double* link_branches = &block_link[offset];

    // The exterior regions 0..j, the connected one first, hand their weights to their
    // candidates' cells: the regions before them and the helices (k, j).
    auto hand_to = [&](cell_ref c, double w) {
      if (c.kind == sub_cell::exterior) out_w[c.j] += w;
      if (c.kind == sub_cell::connected) out_c[c.j] += w;
      if (c.kind == sub_cell::pair) out_pair(c.i, c.j) += w;
    };
    for (const cell_ref region : {cell_ref{sub_cell::connected, 0, j}, cell_ref{sub_cell::exterior, 0, j}}) {
      const double o = region.kind == sub_cell::connected ? out_c[j] : out_w[j];
      if (o == 0) continue;
      candidates(region, [&](loop_part part, cell_ref a, cell_ref b) {
        const double w = o * weight(region, part, a, b);
        hand_to(a, w * inside(b));
        hand_to(b, w * inside(a));
      });
    }

    // The stretches of column j after a shorter one: FM's own, and the regular
    // multi-loops' inner stretches S(i, j) of the pairs (i - 1, j + 1).
    std::fill_n(out_branch.begin(), j + 1, 0.0);
    for (int i = 0; i + 1 < j; ++i) {
      double y = out_stretch[row_[i] + (j - i)];
      if (i > 0 && j + 1 < n && !junction.after(i - 1) && !junction.after(j)) {
        const double v = V(i - 1, j + 1);
        if (v != 0)
          y += out_pair(i - 1, j + 1) * weight_of(rec_.closing_regular(i - 1, j + 1)) *
               (scale(i - 1, i - 1) * scale(j + 1, j + 1));
      }
      if (y == 0) continue;
      double* out_row = &out_stretch[row_[i]];
      const double* row = &in_[1][row_[i]];
      auto cut = [&](int a, int b) {
        for (int k = a; k < b; ++k) {
          out_row[k - i] += y * branches[k + 1];
          out_branch[k + 1] += y * row[k - i];
        }
      };
      if (i < L && L < j) {
        cut(i + 1, L);
        cut(L + 1, j);
      } else {
        cut(i + 1, j);
      }
    }
    // A branch from k after the unpaired bases i..k-1 of FM(i, j).
    double prefix = 0;
    for (int k = 0; k < j; ++k) {
      prefix = out_stretch[row_[k] + (j - k)] +
               (k > 0 && !junction.after(k - 1) ? prefix * free_base * scale(k - 1, k - 1) : 0);
      out_branch[k] += prefix;
    }
    // FM1(i, q) for q >= j holds V(i, j) with the unpaired bases j+1..q.
    const bool carry = j + 1 < n && !junction.after(j);
    const double carried = carry ? free_base * scale(j + 1, j + 1) : 0;
    for (int i = 0; i < j; ++i) {
      tails[i] = out_branch[i] + (carry ? tails[i] * carried : 0);
      if (tails[i] != 0 && V(i, j) != 0)
        out_pair(i, j) += tails[i] * weight_of(hp + rec_.branch_terms(i, j));
    }

    if (links) {
      const int first = j <= L ? 0 : L + 1;
      if (j == L)
        for (int p = 0; p + 1 < L; ++p) out_link[link_row_[p + 1] + (L - p - 1)] += both_strands[p];
      std::fill(out_link_branch.begin() + first, out_link_branch.begin() + j + 1, 0.0);
      for (int i = first; i + 1 < j; ++i) {
        double y = out_link[link_row_[i] + (j - i)];
        if (i == L + 1) y += second_strand;
        if (j == L && i > 0) y += first_strand[i - 1];
        if (y == 0) continue;
        double* out_row = &out_link[link_row_[i]];
        const double* row = &in_[3][link_row_[i]];
        for (int k = i + 1; k < j; ++k) {
          out_row[k - i] += y * link_branches[k + 1];
          out_link_branch[k + 1] += y * row[k - i];
        }
      }
      prefix = 0;
      for (int k = first; k < j; ++k) {
        prefix = out_link[link_row_[k] + (j - k)] + (k > first ? prefix * scale(k - 1, k - 1) : 0);
        out_link_branch[k] += prefix;
      }
      const bool carry_link = j + 1 < n && j != L;
      const double carried_link = carry_link ? scale(j + 1, j + 1) : 0;
      for (int i = first; i < j; ++i) {
        link_tails[i] = out_link_branch[i] + (carry_link ? link_tails[i] * carried_link : 0);
        if (link_tails[i] != 0 && V(i, j) != 0)
          out_pair(i, j) += link_tails[i] * weight_of(rec_.branch_terms(i, j));
      }
    }

    // The pairs of column j, complete now: their probabilities, and what they hand on.
    const double scale_j = scale(j, j);
    second_strand = 0;
    for (int i = j - 1; i >= 0; --i) {
      const std::size_t cell = row_[i] + (j - i);
      const double v = in_[0][cell];
      const double o = v != 0 ? out_pair(i, j) : 0;
      out_stretch[cell] = v * o / z;
      if (o == 0) continue;
      const double ends = scale(i, i) * scale_j;
      if (i + 1 < j - 1) out_pair(i + 1, j - 1) += o * weight_of(S_->get_loop_energy(i, j)) * ends;
      const int outer = exponent_[j + 1] - exponent_[i];
      for_each_pairing_inner(i, j, [&](int ip, int jp) {
        if (ip == i + 1 && jp == j - 1) return;  // the stack
        if (V(ip, jp) == 0) return;
        const int e = outer - (exponent_[jp + 1] - exponent_[ip]);
        out_pair(ip, jp) += o * weight_of(VBI_->get_loop_energy(i, j, ip, jp)) * power_of_half(e);
      });
      if (i > j - 4 || !links || !junction.encloses(i, j)) continue;
      const double w = o * weight_of(rec_.closing_link(i, j));
      both_strands[i] += w * ends * link_stretch(L + 1, j - 1);
      if (L + 1 < j - 1) out_link[link_row_[L + 1] + (j - 2 - L)] += w * ends * link_stretch(i + 1, L);
      second_strand += w * (scale(i, L) * scale_j);
      first_strand[i] += w * (scale(i, i) * scale(L + 1, j));
    }
  }
  probability_ = std::move(out_stretch);
}

double p_partition::pair_probability(int i, int j) {
  if (i > j) std::swap(i, j);
  if (i < 0 || j >= n_ || i == j) return 0;
  run_outside();
  if (inside(root()) == 0) return 0;  // a complex with no connected structure
  return probability_[at(0, i, j)];
}

std::vector<base_pair_probability> p_partition::pair_probabilities(double threshold) {
  run_outside();
  std::vector<base_pair_probability> out;
  if (inside(root()) == 0) return out;
  for (int i = 0; i < n_; ++i)
    for (int j = i + 1; j < n_; ++j) {
      const std::size_t k = at(0, i, j);
      if (in_[0][k] == 0) continue;
      const double p = probability_[k];
      if (p >= threshold) out.push_back({i, j, p});
    }
  return out;
}

// ---- a given structure ----

int p_partition::structure_energy(const std::string& given) const {
  std::string s = given;
  const int blanks = static_cast<int>(ends_.size());
  if (blanks > 0 && static_cast<int>(s.size()) == n_ + blanks) {
    bool at_ends = true;
    for (int k = 0; k < blanks; ++k) at_ends = at_ends && s[ends_[k] + 1 + k] == ' ';
    for (int k = blanks - 1; k >= 0 && at_ends; --k) s.erase(ends_[k] + 1 + k, 1);
  }
  if (static_cast<int>(s.size()) != n_) return INF;
  std::vector<int> partner(n_, -1), open;
  for (int k = 0; k < n_; ++k) {
    if (s[k] == '(') {
      open.push_back(k);
    } else if (s[k] == ')') {
      if (open.empty()) return INF;
      partner[k] = open.back();
      partner[open.back()] = k;
      open.pop_back();
    } else if (s[k] != '.') {
      return INF;
    }
  }
  if (!open.empty()) return INF;

  // A stretch a..b holds its own part of the structure when no pair leaves it: the
  // least and the greatest partner in it (a base unpaired its own) lie inside. Sparse
  // tables give both for any stretch.
  std::vector<int> paired(n_ + 1, 0);  // paired bases before position k
  for (int k = 0; k < n_; ++k) paired[k + 1] = paired[k] + (partner[k] >= 0);
  auto paired_in = [&paired](int a, int b) { return a > b ? 0 : paired[b + 1] - paired[a]; };
  std::vector<std::vector<int>> low{std::vector<int>(n_)}, high{std::vector<int>(n_)};
  for (int k = 0; k < n_; ++k) low[0][k] = high[0][k] = partner[k] >= 0 ? partner[k] : k;
  for (int w = 1; 2 * w <= n_; w *= 2) {
    std::vector<int> l(n_ - 2 * w + 1), h(n_ - 2 * w + 1);
    for (int k = 0; k + 2 * w <= n_; ++k) {
      l[k] = std::min(low.back()[k], low.back()[k + w]);
      h[k] = std::max(high.back()[k], high.back()[k + w]);
    }
    low.push_back(std::move(l));
    high.push_back(std::move(h));
  }
  auto closed = [&](int a, int b) {
    if (a > b) return true;
    int level = 0;
    while ((2 << level) <= b - a + 1) ++level;
    const int w = 1 << level;
    return std::min(low[level][a], low[level][b - w + 1]) >= a &&
           std::max(high[level][a], high[level][b - w + 1]) <= b;
  };
  // With three or more strands: the pairs around the gap after x, depth[x + 1], and
  // whether a strand end between a and b lies in the part of the stretch a..b that no
  // pair inside it covers.
  const junction_set set{ends_.data(), static_cast<int>(ends_.size())};
  const bool several_ends = ends_.size() > 1;
  std::vector<int> depth(n_ + 1, 0);
  for (int k = 0; k < n_; ++k)
    depth[k + 1] = depth[k] + (partner[k] > k ? 1 : 0) - (partner[k] >= 0 && partner[k] < k ? 1 : 0);
  auto end_in_loop = [&](int a, int b) {
    bool found = false;
    set.for_each_end(a, b, [&](int x) { found = found || depth[x + 1] == depth[a]; });
    return found;
  };
  // The innermost pair around the junction: its 5' base, or -1.
  const loop_terms::strand_break junction{link_};
  int around_junction = -1;
  for (int p = link_; p >= 0 && link_ >= 0; --p)
    if (partner[p] > link_) {
      around_junction = p;
      break;
    }
  // Whether a cell can hold its part of the structure: the cell and the rules of its
  // kind about the junction.
  auto fits = [&](cell_ref c) {
    switch (c.kind) {
      case sub_cell::none: return true;
      case sub_cell::pair: return partner[c.i] == c.j;
      case sub_cell::branch:
      case sub_cell::junction_branch: {
        const int k = partner[c.i];
        if (k <= c.i || k > c.j || paired_in(k + 1, c.j) != 0) return false;
        // No unpaired tail holds a strand end; with two strands no branch of the
        // junction loop spans the junction either.
        if (several_ends) return !set.encloses(k, c.j);
        return c.kind == sub_cell::branch ? !junction.encloses(k, c.j) : !junction.encloses(c.i, c.j);
      }
      case sub_cell::stretch:
        // The junction, if inside, lies within a branch, not in the loop.
        if (paired_in(c.i, c.j) == 0 || !closed(c.i, c.j)) return false;
        if (several_ends) return !end_in_loop(c.i, c.j);
        return !junction.encloses(c.i, c.j) || around_junction >= c.i;
      case sub_cell::junction_stretch:
        if (paired_in(c.i, c.j) == 0 || !closed(c.i, c.j)) return false;
        if (several_ends) return !end_in_loop(c.i, c.j);
        return !junction.encloses(c.i, c.j);
      case sub_cell::exterior:
      case sub_cell::connected: return closed(0, c.j);
    }
    return false;
  };
  // The structure decomposes one way: follow it from the exterior region down, adding
  // the parts of the candidates it takes.
  long long energy = 0;
  std::vector<cell_ref> todo{root()};
  while (!todo.empty()) {
    const cell_ref c = todo.back();
    todo.pop_back();
    const int own = c.kind == sub_cell::pair ? 2 : 0;  // the bases a candidate pairs itself
    auto span = [&paired_in](cell_ref x) { return x.kind == sub_cell::none ? 0 : paired_in(x.i, x.j); };
    bool found = false;
    candidates(c, [&](loop_part part, cell_ref a, cell_ref b) {
      if (found || span(c) - span(a) - span(b) != own || !fits(a) || !fits(b)) return;
      found = true;
      energy += part.energy;
      if (a.kind != sub_cell::none) todo.push_back(a);
      if (b.kind != sub_cell::none) todo.push_back(b);
    });
    if (!found || energy >= kImpossibleEnergy) return INF;
  }
  return static_cast<int>(energy);
}

double p_partition::structure_probability(const std::string& structure) const {
  const int e = structure_energy(structure);
  if (e >= INF) return 0;
  return std::exp(-e / (100.0 * rt_) - log_complex_partition());
}

// ---- samples ----

std::vector<std::string> p_partition::sample(int count, std::uint64_t seed) const {
  store_branches();
  std::mt19937_64 random(seed);
  auto uniform = [&random] { return static_cast<double>(random() >> 11) * 0x1.0p-53; };
  std::vector<std::string> samples;
  if (inside(root()) == 0) return samples;  // a complex with no connected structure
  std::vector<cell_ref> todo;
  for (int s = 0; s < count; ++s) {
    std::string structure(n_, '.');
    todo.assign(1, root());
    while (!todo.empty()) {
      const cell_ref c = todo.back();
      todo.pop_back();
      if (c.kind == sub_cell::pair) {
        structure[c.i] = '(';
        structure[c.j] = ')';
      }
      // The candidates' weights are summed afresh, so that the draw never falls past
      // the last of them by rounding.
      const double r = uniform() * sum_of(c);
      double running = 0;
      bool taken = false;
      cell_ref last_a = cell_ref::nothing(), last_b = cell_ref::nothing();
      candidates(c, [&](loop_part part, cell_ref a, cell_ref b) {
        if (taken) return;
        const double inner = inside(a) * inside(b);
        if (inner == 0) return;
        const double w = inner * weight(c, part, a, b);
        if (w == 0) return;
        last_a = a;
        last_b = b;
        running += w;
        if (running > r) taken = true;
      });
      if (last_a.kind != sub_cell::none) todo.push_back(last_a);
      if (last_b.kind != sub_cell::none) todo.push_back(last_b);
    }
    samples.push_back(with_blanks(structure));
  }
  return samples;
}

std::string p_partition::with_blanks(std::string structure) const {
  for (std::size_t k = ends_.size(); k-- > 0;)
    structure.insert(static_cast<std::size_t>(ends_[k]) + 1, 1, ' ');
  return structure;
}

// ---- a least structure ----

ensemble_least p_partition::least() const {
  store_branches();  // the arrays, and so the layout, of every cell
  // Least energies over the candidates of the weights, in the fill's order of cells.
  std::vector<int> cells[5];
  for (int k = 0; k < 5; ++k) cells[k].assign(in_[k].size(), INF);
  std::vector<int> exterior(n_, INF), connected(n_, INF);
  auto value = [&](cell_ref c) {
    switch (c.kind) {
      case sub_cell::none: return 0;
      case sub_cell::exterior: return exterior[c.j];
      case sub_cell::connected: return connected[c.j];
      case sub_cell::pair:
      case sub_cell::stretch:
      case sub_cell::branch:
      case sub_cell::junction_stretch:
      case sub_cell::junction_branch: break;
    }
    const int k = slot(c.kind);
    if (c.i >= c.j) return INF;
    return cells[k][at(k, c.i, c.j)];
  };
  // The least candidate of c, and the first of that energy in out (if given).
  auto best = [&](cell_ref c, cell_ref* a_out, cell_ref* b_out) {
    int least_energy = INF;
    candidates(c, [&](loop_part part, cell_ref a, cell_ref b) {
      const int e = part.energy + value(a) + value(b);
      if (e >= kImpossibleEnergy || e >= least_energy) return;
      least_energy = e;
      if (a_out != nullptr) {
        *a_out = a;
        *b_out = b;
      }
    });
    return least_energy;
  };
  static constexpr sub_cell kColumn[] = {sub_cell::branch, sub_cell::stretch,
                                         sub_cell::junction_branch, sub_cell::junction_stretch};
  // Filled by columns, FM_link has no place for a stretch across the junction (none).
  const loop_terms::strand_break junction{by_columns_ ? link_ : -1};
  for (int j = 0; j < n_; ++j) {
    for (int i = 0; i < j; ++i) cells[0][at(0, i, j)] = best({sub_cell::pair, i, j}, nullptr, nullptr);
    for (sub_cell kind : kColumn) {
      const int k = slot(kind);
      if (cells[k].empty()) continue;
      for (int i = j - 1; i >= 0; --i)
        if (kind != sub_cell::junction_stretch || !junction.encloses(i, j))
          cells[k][at(k, i, j)] = best({kind, i, j}, nullptr, nullptr);
    }
    exterior[j] = best({sub_cell::exterior, 0, j}, nullptr, nullptr);
    connected[j] = best({sub_cell::connected, 0, j}, nullptr, nullptr);
  }
  ensemble_least result{value(root()), std::string()};
  if (result.energy >= INF) return result;
  std::string structure(n_, '.');
  std::vector<cell_ref> todo{root()};
  while (!todo.empty()) {
    const cell_ref c = todo.back();
    todo.pop_back();
    if (c.kind == sub_cell::pair) {
      structure[c.i] = '(';
      structure[c.j] = ')';
    }
    cell_ref a = cell_ref::nothing(), b = cell_ref::nothing();
    best(c, &a, &b);
    if (a.kind != sub_cell::none) todo.push_back(a);
    if (b.kind != sub_cell::none) todo.push_back(b);
  }
  result.structure = with_blanks(structure);
  return result;
}

// ---- entry points ----

double duohelix_ensemble_energy(const model_tables& t, char* sequence1, char* sequence2) {
  return p_partition(sequence1, sequence2, t).ensemble_energy();
}

double duohelix_ensemble_energy(char* sequence1, char* sequence2) {
  return duohelix_ensemble_energy(process_tables(), sequence1, sequence2);
}

dimer_constants duohelix_dimer_constants(const model_tables& t, char* sequence_a,
                                         char* sequence_b) {
  char empty[] = "";
  const double za = p_partition(sequence_a, empty, t).log_partition();
  const double zb = p_partition(sequence_b, empty, t).log_partition();
  // A structure with no pair across the junction is scored as its two strands alone
  // (its exterior helices take no dangle across the junction and no loop of it pays the
  // initiation): the dimer is the connected part, and its weight relative to the
  // strands alone is the equilibrium constant. A homodimer's two strands cannot be told
  // apart: the joined sequence lists each of its structures twice, once per order.
  auto constant = [&t](char* x, char* y, double zx, double zy) {
    return std::exp(p_partition(x, y, t).log_connected_partition() - zx - zy);
  };
  dimer_constants k;
  k.AB = constant(sequence_a, sequence_b, za, zb);
  k.AA = constant(sequence_a, sequence_a, za, za) / 2;
  k.BB = constant(sequence_b, sequence_b, zb, zb) / 2;
  return k;
}

dimer_constants duohelix_dimer_constants(char* sequence_a, char* sequence_b) {
  return duohelix_dimer_constants(process_tables(), sequence_a, sequence_b);
}

dimer_concentrations dimer_equilibrium(const dimer_constants& k, double total_a, double total_b) {
  // For a given [A], [B] solves 2 K_BB b^2 + (1 + K_AB a) b = B_total; the A mass
  // a + K_AB a b + 2 K_AA a^2 then grows with a, and bisection finds the [A] that
  // matches A_total.
  auto b_of = [&](double a) {
    if (total_b <= 0) return 0.0;
    const double p = 1 + k.AB * a;
    return 2 * total_b / (p + std::sqrt(p * p + 8 * k.BB * total_b));
  };
  auto a_mass = [&](double a) {
    const double b = b_of(a);
    return a + k.AB * a * b + 2 * k.AA * a * a;
  };
  double low = 0, high = total_a > 0 ? total_a : 0;
  for (int step = 0; step < 200 && high > low; ++step) {
    const double mid = 0.5 * (low + high);
    if (mid <= low || mid >= high) break;
    (a_mass(mid) < total_a ? low : high) = mid;
  }
  dimer_concentrations c;
  c.A = 0.5 * (low + high);
  c.B = b_of(c.A);
  c.AB = k.AB * c.A * c.B;
  c.AA = k.AA * c.A * c.A;
  c.BB = k.BB * c.B * c.B;
  return c;
}

dimer_concentrations duohelix_dimer_concentrations(const model_tables& t, char* sequence_a,
                                                   char* sequence_b, double total_a,
                                                   double total_b) {
  return dimer_equilibrium(duohelix_dimer_constants(t, sequence_a, sequence_b), total_a, total_b);
}

dimer_concentrations duohelix_dimer_concentrations(char* sequence_a, char* sequence_b,
                                                   double total_a, double total_b) {
  return duohelix_dimer_concentrations(process_tables(), sequence_a, sequence_b, total_a,
                                       total_b);
}
