// The candidate list of the k-best search: search nodes by rising energy; of equal
// energies the node inserted last comes out first.
#pragma once

#include <queue>
#include <vector>

#include "../h/structs.h"

namespace mosaic {

class doubly_linked_list {
 public:
  void insert(min_comb* new_info);
  // The node of lowest energy, or null when the list is empty.
  min_comb* pop();
  bool empty() const { return heap_.empty(); }
  int size = 0;  // insertions made

 private:
  struct entry {
    int energy;
    long order;
    min_comb* info;
  };
  struct later_first {
    bool operator()(const entry& a, const entry& b) const {
      return a.energy != b.energy ? a.energy > b.energy : a.order < b.order;
    }
  };
  std::priority_queue<entry, std::vector<entry>, later_first> heap_;
};

}  // namespace mosaic
