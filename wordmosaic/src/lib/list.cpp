/*
 * Pops nodes from the front of an ordered map and trims its back.
 */
#include "list.h"

#include <iterator>
#include <utility>

namespace mosaic {

void doubly_linked_list::insert(std::unique_ptr<min_comb> new_info) {
  const int energy = new_info->energy;
  // The insertion count keeps keys of equal energy distinct, so neither node is dropped.
  nodes_.emplace(key{energy, size}, std::move(new_info));
  size++;
}

std::unique_ptr<min_comb> doubly_linked_list::pop() {
  if (nodes_.empty()) return nullptr;
  // Moved out first, since erasing destroys whatever the entry still owns.
  std::unique_ptr<min_comb> head = std::move(nodes_.begin()->second);
  nodes_.erase(nodes_.begin());
  return head;
}

void doubly_linked_list::keep_first(std::size_t keep) {
  if (nodes_.size() <= keep) return;
  nodes_.erase(std::next(nodes_.begin(), static_cast<std::ptrdiff_t>(keep)), nodes_.end());
}

}  // namespace mosaic
