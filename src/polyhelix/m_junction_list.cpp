// The check of a junction list.
#include "m_junction_list.h"

#include <cstdio>
#include <cstdlib>

// Ends the process with a message unless the entries ascend strictly within 0 to length - 2, which
// leaves every strand at least one base. An empty list passes, even as a null pointer. For 9 bases
// {2, 6} passes, while {2, 2} and {8} are refused.
void check_junction_list(int num_b, const int* b, int length) {
  if (num_b < 0 || (num_b > 0 && b == nullptr)) {
    std::printf("Junction list not valid: %d entries%s\n", num_b, num_b > 0 ? " but no list" : "");
    std::exit(1);
  }
  if (num_b > 0 && length < 2) {
    std::printf("Junction list not valid: a sequence of %d bases has no strand end\n", length);
    std::exit(1);
  }
  for (int k = 0; k < num_b; ++k) {
    if (b[k] < 0 || b[k] > length - 2) {
      std::printf("Junction list not valid: b[%d] = %d lies outside 0 to %d\n", k, b[k],
                  length - 2);
      std::exit(1);
    }
    if (k > 0 && b[k] <= b[k - 1]) {
      std::printf("Junction list not valid: b[%d] = %d does not ascend from b[%d] = %d\n", k, b[k],
                  k - 1, b[k - 1]);
      std::exit(1);
    }
  }
}
