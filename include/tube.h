// The pieces of a test tube apart from the ensembles: the complexes of a set of strands as
// multisets and their cyclic orders, and the equilibrium of the complexes by mass action.
// helixkit::tube (include/helixkit/helixkit.h) puts them together.
#pragma once

#include <cstddef>
#include <vector>

namespace helixkit {

// Every multiset of 1 to max_size strands out of strands, each as its strands' indices in
// ascending order: by size, then lexicographically ({0}, {1}, ..., {0,0}, {0,1}, ...).
std::vector<std::vector<int>> tube_multisets(int strands, int max_size);

// The number of multisets of 1 to max_size out of strands, without listing them.
double tube_multiset_count(int strands, int max_size);

// The distinct cyclic orders of a multiset (its indices in any order), each in its canonical
// rotation: the one that starts with the smallest index and is lexicographically least
// among those. {0,1} gives {0,1}; {0,1,2} gives {0,1,2} and {0,2,1}; {0,0,1,1} gives
// {0,0,1,1} and {0,1,0,1}. Sorted lexicographically.
std::vector<std::vector<int>> cyclic_orders(const std::vector<int>& multiset);

// The number of rotations of a cyclic order that leave it as it is: 1 for {0,1,2}, 2 for
// {0,1,0,1}, 3 for {0,0,0}.
int symmetry_number(const std::vector<int>& order);

// The equilibrium of a tube: complexes of the strands 0..n-1, complex c holding the strands
// complexes[c] (an index once per copy) with the partition function exp(log_q[c]) at the
// standard state of 1 mol/L, and the strands' total concentrations (mol/L, above 0).
struct tube_problem {
  std::vector<std::vector<int>> complexes;
  std::vector<double> log_q;  // -infinity for a complex with no structure
  std::vector<double> totals;
};

struct tube_solution {
  std::vector<double> concentrations;  // mol/L per complex
  double error = 0;                    // the largest relative mass-balance error of a strand
  int iterations = 0;
};

// The relative mass-balance error the solution reaches at least.
inline constexpr double kTubeTolerance = 1e-9;

// The concentrations of mass action, [c] = Q_c prod_k a_k^(n_kc), with every strand's mass
// balanced: sum_c n_kc [c] = totals[k]. Solved as the convex dual problem in the strands'
// log activities, by Newton's method with a backtracking line search. Every strand must
// be alone in some complex (its monomer), with a finite log_q. Throws helixkit::error when
// the problem is malformed or the solution does not reach kTubeTolerance.
tube_solution solve_tube(const tube_problem& problem);

}  // namespace helixkit
