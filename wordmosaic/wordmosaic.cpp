// wordmosaic: the combinations of one word per group whose strands fold with the lowest
// minimum free energy, best first, found by folding on words and splitting the space of
// combinations into child pools.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "src/h/globals.h"
#include "src/h/structs.h"
#include "src/lib/allocation.h"
#include "src/lib/energy.h"
#include "src/lib/energy_matrix.h"
#include "src/lib/list.h"
#include "src/lib/options.h"
#include "src/lib/timer.h"
#include "parameter_location.h"
// The fatal-error routine.
#include "common.h"
#include "src/lib/word_groups.h"
#include "src/lib/word_parameters.h"
#include "ordered_parallel.h"

namespace mosaic {

int num_outputs = 1;
int dna_or_rna = 1;
int temperature = 37;
int simplify = 0;
int debug = 1;
bool print_sequences = false;  // -p
int threads = 0;               // -j: 0 for every usable core
char file_name[MAX_FILE_NAME + 1] = "";

doubly_linked_list list;

namespace {

// Every node reported, kept until the end for the word numbers of its descendants (a node
// keeps its pool and its fold only until it is split).
std::vector<std::unique_ptr<min_comb>> nodes;

// The nodes at the head of the list keep their folds, so that the one popped next can be
// split at once; a node further back drops its fold and folds again if it is popped.
constexpr std::size_t kept_folds = 256;

// The nodes worked for at once: the one split now and those at the head of the list (one
// on one thread; on more, two thirds of the threads, at least two: enough children for
// them all; never more than a quarter of the nodes that keep their folds).
std::size_t lookahead = 1;

// Memory of the matrices held now (and of the threads' stacks, under an address-space
// limit), and what the machine allows; both read and written on the calling thread only.
double matrix_bytes = 0;
double memory_limit = 0;
// Threads for the folds of one step.
int workers = 1;
// Set when an allocation of a later fold failed all the same and the search stopped there.
bool allocation_ran_out = false;

// Reads the command line into the options; ends the run on -h, -? and a usage error.
void get_arguments(int argc, char** argv) {
  mosaic_options o;
  const options_outcome outcome = try_get_arguments(argc, argv, o);
  if (outcome.stop) {
    std::fputs(outcome.error.c_str(), stderr);
    std::fputs(outcome.output.c_str(), stdout);
    // The usage text of -h is output too: a failed write is an error, as at the end.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      std::perror("wordmosaic: cannot write the output");
      std::exit(1);
    }
    std::exit(outcome.exit_status);
  }
  num_outputs = o.num_outputs;
  dna_or_rna = o.dna_or_rna;
  temperature = o.temperature;
  simplify = o.simplify;
  debug = o.debug;
  print_sequences = o.sequences;
  threads = o.threads;
  std::memcpy(file_name, o.file_name.c_str(), o.file_name.size() + 1);
}

// params/wordmosaic.conf of the working directory, with STD_DIR as it stands; without
// it, the one shipped beside the program (its real location); where there is none (an
// installed prefix), the library's helixkit.conf as parameter_location.h finds it. A
// relative STD_DIR of the last two is taken from their own directory.
std::unique_ptr<parameter_set> load_parameters(const char* argv0) {
  static const char local_config[] = "params/wordmosaic.conf";
  if (access(local_config, F_OK) == 0)
    return init_data(local_config, dna_or_rna, static_cast<double>(temperature));
  const std::string self = helixkit::executable_directory();
  const std::string shipped = helixkit::program_configuration(
      self.empty() && argv0 != nullptr ? argv0 : self, "params/wordmosaic.conf");
  return init_data_shipped(shipped.c_str(), dna_or_rna, static_cast<double>(temperature));
}

double physical_memory() {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
  double limit = pages > 0 && page > 0 ? static_cast<double>(pages) * page : 0;
  rlimit as{};
  if (getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY) {
    const double address_space = static_cast<double>(as.rlim_cur);
    if (limit <= 0 || address_space < limit) limit = address_space;
  }
  return limit;
}

// The address space the process holds already (its code, libraries and tables), when
// the limit is the address space's: it counts against that limit too.
double address_space_in_use() {
  rlimit as{};
  if (getrlimit(RLIMIT_AS, &as) != 0 || as.rlim_cur == RLIM_INFINITY) return 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  unsigned long pages = 0;
  const bool read = std::fscanf(statm, "%lu", &pages) == 1;
  std::fclose(statm);
  const long page = sysconf(_SC_PAGE_SIZE);
  return read && page > 0 ? static_cast<double>(pages) * page : 0;
}

// Adds the matrices of a fold of pool to the memory in use; false when they would not fit.
bool reserve_matrices(const word_pool& pool, int set2change, double& need) {
  need = energy_matrix::estimate_bytes(pool, set2change);
  if (memory_limit > 0 && matrix_bytes + need > memory_limit) return false;
  matrix_bytes += need;
  return true;
}

// A fold for comb over the rows of its parent's fold, its matrices counted against the
// limit until it is freed; false when they would not fit.
bool new_fold(min_comb& comb, double& need) {
  if (!reserve_matrices(*comb.pool, comb.set2change, need)) return false;
  comb.fold.reset(new search_fold, [](search_fold* fold) {
    matrix_bytes -= fold->reserved;
    delete fold;
  });
  comb.fold->parent = comb.parent_fold;
  comb.fold->reserved = need;
  return true;
}

// Threads for the folds of one step: as asked (0: every usable core). Under an
// address-space limit each thread's stack counts against it: only as many as take half of
// what is free.
int search_threads(int asked) {
  int count = helixkit::threads_to_use(asked);
  rlimit as{};
  if (count > 1 && getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY) {
    double stack_bytes = 8.0 * 1024 * 1024;
    rlimit stack{};
    if (getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY)
      stack_bytes = static_cast<double>(stack.rlim_cur);
    const double spare = (memory_limit - matrix_bytes) / 2;
    count = std::max(1, std::min(count, static_cast<int>(spare / stack_bytes)));
    if (count > 1) matrix_bytes += count * stack_bytes;
  }
  return count;
}

[[noreturn]] void out_of_memory(double need, int found) {
  const double mb = 1024.0 * 1024.0;
  if (found == 0)
    std::fprintf(stderr,
                 "wordmosaic: the matrices of the fold need about %.0f MB, more than the %.0f MB "
                 "of memory available\n",
                 need / mb, memory_limit / mb);
  else
    std::fprintf(stderr,
                 "wordmosaic: the search stopped after %d combinations: the next fold needs about "
                 "%.0f MB more, and %.0f MB of the %.0f MB of memory available are in use\n",
                 found, need / mb, matrix_bytes / mb, memory_limit / mb);
  std::exit(1);
}

// The child pool for group s: the parent's words in groups before s, the others in
// group s, all words after s. False when group s had only the parent's word.
bool create_child_pool(const word_pool& parent_pool, int set2change,
                       const std::vector<int>& parent_min_combination,
                       std::unique_ptr<word_pool>& child_pool) {
  if (parent_pool.groups[set2change].num_words <= 1) return false;
  auto child = std::make_unique<word_pool>();
  child->groups.resize(nb_groups);
  for (int k = 0; k < nb_groups; k++) {
    const word_index& from = parent_pool.groups[k];
    word_index& to = child->groups[k];
    to.length = from.length;
    const int m = parent_min_combination[k];
    auto take = [&](int t) {
      to.word.push_back(from.word[t]);
      to.iword.push_back(from.iword[t]);
      to.marked.push_back(false);
    };
    if (k < set2change) {
      take(m);
    } else {
      for (int t = 0; t < from.num_words; t++)
        if (k > set2change || t != m) take(t);
    }
    to.num_words = static_cast<short>(to.word.size());
  }
  child->index_codes();
  child_pool = std::move(child);
  return true;
}

int get_original_index(const min_comb* comb, int group, int word) {
  for (; comb->parent != nullptr; comb = comb->parent) {
    const int chosen = comb->parent->min_combination[group];
    if (group < comb->set2change)
      word = chosen;
    else if (group == comb->set2change && word >= chosen)
      word++;
  }
  return word;
}

void save_combination(const min_comb* comb, output_wordmosaic& output) {
  for (int k = 0; k < nb_groups; k++)
    output.combination[k] = get_original_index(comb, k, comb->min_combination[k]);
  output.energy = comb->energy / 100.0;
  output.time = stpw.elapsed();
  std::memcpy(output.structure, comb->structure.c_str(), comb->structure.size() + 1);
}

// The children of node with their folds reserved, not yet folded; false, with none made,
// when their matrices would not fit.
bool make_children(min_comb& node) {
  std::vector<std::unique_ptr<min_comb>> children;
  for (int s = 0; s < nb_groups; s++) {
    auto child = std::make_unique<min_comb>();
    if (!create_child_pool(*node.pool, s, node.min_combination, child->pool)) continue;
    child->parent = &node;
    child->set2change = s;
    child->parent_fold = node.fold;
    double need = 0;
    if (!new_fold(*child, need)) return false;
    children.push_back(std::move(child));
  }
  node.children = std::move(children);
  return true;
}

// Folds the nodes on the threads, each over the rows of its parent's fold.
void fold_all(const parameter_set& set, const std::vector<min_comb*>& folds) {
  helixkit::ordered_parallel(
      folds.size(), workers, folds.size(),
      [&](std::size_t k) { find_min_combination(folds[k], set, folds[k]->set2change); }, nullptr);
}

// Folds the children of split (the node reported last) and, on the same threads, works
// ahead for the nodes that wait at the head of the list and are likely to be split next:
// those without a fold are folded again, those with one get their children. A fold is a
// function of its pool and its parent's rows alone, so working ahead changes nothing but
// when. False when the fold or the children of split would not fit in memory.
bool fold_children(const parameter_set& set, min_comb& split) {
  std::vector<min_comb*> folds;
  // Folded again as it was: the same pool over the same parent rows.
  auto fold_again = [&folds](min_comb& node) {
    double need = 0;
    if (!new_fold(node, need)) return false;
    folds.push_back(&node);
    return true;
  };
  if (!split.fold) {
    if (!fold_again(split)) return false;
    list.for_each_first(lookahead - 1, [&](min_comb& node) {
      if (!node.fold) fold_again(node);
    });
    fold_all(set, folds);
    folds.clear();
  }
  if (!make_children(split)) return false;
  std::vector<min_comb*> parents = {&split};
  list.for_each_first(lookahead - 1, [&](min_comb& node) {
    if (node.split) return;
    if (!node.fold)
      fold_again(node);
    else if (make_children(node))
      parents.push_back(&node);
  });
  // The children of split first, since the next step waits for them; then the others;
  // within each, the larger folds first, so that no large one starts last.
  auto larger_first = [](const min_comb* a, const min_comb* b) {
    return a->fold->reserved > b->fold->reserved;
  };
  std::vector<min_comb*> order;
  for (auto& child : split.children) order.push_back(child.get());
  std::stable_sort(order.begin(), order.end(), larger_first);
  const std::size_t first_others = order.size();
  order.insert(order.end(), folds.begin(), folds.end());
  for (std::size_t k = 1; k < parents.size(); k++)
    for (auto& child : parents[k]->children) order.push_back(child.get());
  std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(first_others), order.end(),
                   larger_first);
  fold_all(set, order);
  for (min_comb* parent : parents) parent->split = true;
  return true;
}

// Fills records from this_output on: each round inserts the children of the last node
// reported, in group order, and reports the head of the list.
int recursive_partitioning(const parameter_set& set, int count, int this_output,
                           min_comb* parent_comb, output_wordmosaic* output) {
  while (this_output < count) {
    // Memory that runs out all the same (the estimate is short of the heap's own use):
    // the search stops there and the combinations found so far stand.
    try {
      if (!parent_comb->split && !fold_children(set, *parent_comb)) return -this_output - 1;
      for (auto& child : parent_comb->children) list.insert(std::move(child));
      // The children hold the rows they borrow; the parent is split for good.
      std::vector<std::unique_ptr<min_comb>>().swap(parent_comb->children);
      parent_comb->pool.reset();
      parent_comb->fold.reset();
      parent_comb->parent_fold.reset();
      // No more than count - this_output nodes come out of the list from here on.
      list.keep_first(static_cast<std::size_t>(count - this_output));
      list.for_each_after(kept_folds, [](min_comb& node) {
        node.fold.reset();
        node.children.clear();
        node.split = false;
      });

      std::unique_ptr<min_comb> head = list.pop();
      if (!head) break;
      save_combination(head.get(), output[this_output]);
      this_output++;
      std::string().swap(head->structure);
      parent_comb = head.get();
      nodes.push_back(std::move(head));
      // Every combination not reported yet has energy 0 too.
      if (parent_comb->energy == 0) break;
    } catch (const std::bad_alloc&) {
      allocation_ran_out = true;
      return -this_output - 1;
    }
  }
  return this_output;
}

// The number of combinations of the pool, or limit when there are more.
long combinations_up_to(const word_pool& pool, long limit) {
  long total = 1;
  for (const auto& group : pool.groups) {
    if (total > limit / group.num_words) return limit;
    total *= group.num_words;
  }
  return total < limit ? total : limit;
}

}  // namespace

// Fills output from record 0 and returns the number of records filled (negative, minus
// one, when memory ran short after that many).
int wordmosaic(const parameter_set& set, const word_pool& pool, int count,
               output_wordmosaic* output) {
  auto root = std::make_unique<min_comb>();
  root->pool = std::make_unique<word_pool>(pool);
  root->parent = nullptr;
  root->set2change = nb_groups;
  stpw.reset();
  stpw.start();
  double need = 0;
  if (!new_fold(*root, need)) out_of_memory(need, 0);
  try {
    find_min_combination(root.get(), set, nb_groups);
  } catch (const allocation_failure& failure) {
    errno = failure.saved_errno;
    giveup(failure.message, " - energy");
  }
  save_combination(root.get(), output[0]);
  min_comb* first = root.get();
  nodes.push_back(std::move(root));
  workers = search_threads(threads);
  if (workers > 1)
    lookahead = std::clamp<std::size_t>(static_cast<std::size_t>(workers) * 2 / 3, 2, kept_folds / 4);
  return recursive_partitioning(set, count, 1, first, output);
}

}  // namespace mosaic

int run_wordmosaic(int argc, char** argv) {
  using namespace mosaic;
  timer watch;
  get_arguments(argc, argv);
  const std::unique_ptr<parameter_set> parameters = load_parameters(argc > 0 ? argv[0] : nullptr);
  word_pool pool;
  read_words_file(file_name, pool);
  memory_limit = physical_memory();

  const long count = combinations_up_to(pool, num_outputs);
  std::unique_ptr<output_wordmosaic[]> records(new (std::nothrow) output_wordmosaic[count]);
  if (!records) {
    std::printf("Cannot allocate memory for output\n");
    return 1;
  }
  matrix_bytes = address_space_in_use();
  watch.reset();
  watch.start();
  int filled = wordmosaic(*parameters, pool, static_cast<int>(count), records.get());
  watch.stop();
  const bool short_of_memory = filled < 0;
  if (short_of_memory) filled = -filled - 1;

  for (int n = 0; n < filled; n++) {
    std::printf("Comb %d: (", n);
    for (int k = 0; k < nb_groups; k++) std::printf("%d ", records[n].combination[k]);
    std::printf(") %s %.2f\n", records[n].structure, records[n].energy);
    if (print_sequences) {
      // The words of the combination, group by group, as the file gives them.
      std::string sequence;
      for (int k = 0; k < nb_groups; k++)
        sequence += pool.groups[k].word[static_cast<std::size_t>(records[n].combination[k])];
      std::printf("Seq %d: %s\n", n, sequence.c_str());
    }
  }
  records.reset();
  std::printf("CPU time: %.2lf\n", static_cast<double>(watch.elapsed()));
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::perror("wordmosaic: cannot write the output");
    return 1;
  }
  if (short_of_memory && allocation_ran_out) {
    std::fprintf(stderr,
                 "wordmosaic: the search stopped after %d combinations: memory ran out while "
                 "the matrices of the next fold were allocated\n",
                 filled);
    return 1;
  }
  if (short_of_memory) {
    std::fprintf(stderr,
                 "wordmosaic: the search stopped after %d combinations: the matrices of the next "
                 "fold would exceed the %.0f MB of memory available\n",
                 filled, memory_limit / (1024.0 * 1024.0));
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  // No exception leaves the program (memory that runs out, say): its reason and status 1.
  try {
    return run_wordmosaic(argc, argv);
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "wordmosaic: %s\n", e.what());
    return 1;
  }
}
