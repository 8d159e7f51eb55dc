/*
 * Each node goes into a heap with the running insertion count as its tie-breaker, so size does not
 * drop when a node is popped.
 */
#include "list.h"

namespace mosaic {

void doubly_linked_list::insert(min_comb* new_info) {
  heap_.push({new_info->energy, size, new_info});
  size++;
}

min_comb* doubly_linked_list::pop() {
  if (heap_.empty()) return nullptr;
  min_comb* head = heap_.top().info;
  heap_.pop();
  return head;
}

}  // namespace mosaic
