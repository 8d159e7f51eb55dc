// The candidate list of the k-best search: search nodes by rising energy; of equal
// energies the node inserted last comes out first. The list owns the nodes it holds.
#pragma once

#include <cstddef>
#include <map>
#include <memory>

#include "../h/structs.h"

namespace mosaic {

class doubly_linked_list {
 public:
  void insert(std::unique_ptr<min_comb> new_info);
  // The node of lowest energy, or null when the list is empty.
  std::unique_ptr<min_comb> pop();
  bool empty() const { return nodes_.empty(); }
  std::size_t count() const { return nodes_.size(); }
  // Drops the nodes after the first keep: when no more than keep nodes are still to be
  // popped, those can never come out (an insertion only puts nodes before them).
  void keep_first(std::size_t keep);
  // Calls f(node) for each of the first `rank` nodes, in order.
  template <typename F>
  void for_each_first(std::size_t rank, F&& f) {
    auto it = nodes_.begin();
    for (std::size_t n = 0; n < rank && it != nodes_.end(); n++, ++it) f(*it->second);
  }
  // Calls f(node) for each node after the first `rank`, in order.
  template <typename F>
  void for_each_after(std::size_t rank, F&& f) {
    auto it = nodes_.begin();
    for (std::size_t n = 0; n < rank && it != nodes_.end(); n++) ++it;
    for (; it != nodes_.end(); ++it) f(*it->second);
  }
  int size = 0;  // insertions made

 private:
  struct key {
    int energy;
    long order;
  };
  // Lower energy first; of equal energies the later insertion.
  struct earlier {
    bool operator()(const key& a, const key& b) const {
      return a.energy != b.energy ? a.energy < b.energy : a.order > b.order;
    }
  };
  std::map<key, std::unique_ptr<min_comb>, earlier> nodes_;
};

}  // namespace mosaic
