// The junction list of several strands joined end to end: the positions after which
// a new strand begins (the last base of every strand but the last one), and the
// questions the loops of the multi-strand model ask about it.
#pragma once

// Non-zero exactly when no entry of b (num_b entries) equals x: x is no strand end.
inline int forall_not_equal(int num_b, const int* b, int x) {
  for (int k = 0; k < num_b; ++k) {
    if (b[k] == x) return 0;
  }
  return 1;
}

// Refuses a junction list that does not fit a joined sequence of length bases: its
// entries must ascend, each from 0 to length - 2 (a strand end is followed by another
// strand). Prints what is wrong on standard output and exits with status 1.
void check_junction_list(int num_b, const int* b, int length);

// The strand ends of a junction list, answering for all of them the questions that
// loop_terms::strand_break answers for its one break. A loop may hold at most one
// strand end; a loop that would hold two or more is impossible.
struct junction_set {
  const int* b;
  int num_b;

  // Whether a strand end follows position x directly.
  bool after(int x) const { return !forall_not_equal(num_b, b, x); }
  // Number of strand ends between positions i and j (i < j), that is x with i <= x < j.
  int count(int i, int j) const {
    int n = 0;
    for (int k = 0; k < num_b; ++k) n += (i <= b[k] && b[k] < j) ? 1 : 0;
    return n;
  }
  bool encloses(int i, int j) const { return count(i, j) > 0; }
  // Whether base x may dangle on the 5' side of a helix that starts at x + 1.
  bool dangles_5(int x) const { return !after(x); }
  // Whether base x may dangle on the 3' side of a helix that ends at x - 1.
  bool dangles_3(int x) const { return !after(x - 1); }

  // Whether two or more strand ends lie between i and j, or between i and ip and
  // between jp and j together.
  bool several(int i, int j) const { return count(i, j) >= 2; }
  bool several(int i, int ip, int jp, int j) const { return count(i, ip) + count(jp, j) >= 2; }
  // Whether no strand end other than own follows any of the positions first..end-1.
  bool clear_of_others(int first, int end, int own) const {
    for (int k = 0; k < num_b; ++k) {
      if (b[k] != own && first <= b[k] && b[k] < end) return false;
    }
    return true;
  }
  // A stretch of the loop that holds a strand end may hold branches over other strand
  // ends; the stretch's own conditions keep every end out of its unpaired part.
  static constexpr bool kJunctionStretchOnOneStrand = false;
  // Calls f(k) for every k from first to end - 1 that no strand end follows.
  template <class F>
  void for_each_unbroken(int first, int end, F&& f) const {
    for (int k = first; k < end; ++k) {
      if (!after(k)) f(k);
    }
  }
  // Calls f(x) for every strand end x between i and j, in the order of the list.
  template <class F>
  void for_each_end(int i, int j, F&& f) const {
    for (int k = 0; k < num_b; ++k) {
      if (i <= b[k] && b[k] < j) f(b[k]);
    }
  }
};
