// wordmosaic's parameter set: loaded with the library's readers into tables of its own,
// the library's tables left alone, and the same values as the library's set of the same
// files but for the impossible value.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common.h"
#include "param_tables.h"
#include "src/lib/word_parameters.h"

namespace {

const char* kShippedConfiguration = WORDMOSAIC_SHIPPED_CONF;

struct load_case {
  int what;  // 1 DNA, 0 RNA
  double temperature;
};
// At 37 degrees the free energies as read; elsewhere scaled with the enthalpies.
const load_case kCases[] = {{1, 37}, {1, 36}, {1, 60}, {0, 37}, {0, 50}, {0, 0}};

// The bytes of every table of the library, of its enthalpy twin, of the special loops and
// their counts, the temperature the tables hold and the configuration slots.
std::string library_tables() {
  std::string bytes;
  auto add = [&](const auto& object) {
    bytes.append(reinterpret_cast<const char*>(&object), sizeof object);
  };
#define MOSAIC_ADD_TABLE(name) \
  add(name);                   \
  add(enthalpy_##name);
  HELIXKIT_LOOP_TABLES(MOSAIC_ADD_TABLE)
  MOSAIC_ADD_TABLE(misc)
  MOSAIC_ADD_TABLE(triloop)
  MOSAIC_ADD_TABLE(nb_triloops)
  MOSAIC_ADD_TABLE(tloop)
  MOSAIC_ADD_TABLE(nb_tloops)
#undef MOSAIC_ADD_TABLE
  add(parameter_temperature);
  add(par_value);
  return bytes;
}

TEST(WordmosaicParameters, LoadingLeavesTheLibrarysTablesAlone) {
  reset_parameter_tables();
  const std::string before = library_tables();
  for (const load_case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.what) + " at " + std::to_string(c.temperature));
    const auto set = mosaic::init_data_shipped(kShippedConfiguration, c.what, c.temperature);
    ASSERT_NE(set, nullptr);
    EXPECT_NE(set->misc.terminal_AU_penalty, 0);
    EXPECT_TRUE(library_tables() == before) << "wordmosaic's load wrote a table of the library";
  }
}

// wordmosaic's value of an entry that the library reads as lib.
int word_value(int lib) { return lib >= INF ? mosaic::WORD_INF : lib; }

// Every entry of a table of wordmosaic's set against the library's table of that name: the
// same but for the impossible value. Away from 37 degrees an entry whose enthalpy is
// impossible scales from that impossible value, which differs, and is skipped.
template <typename T>
void expect_library_values(const char* name, const T& mine, const T& lib, const T& lib_enthalpy,
                           bool scaled) {
  static_assert(sizeof(T) % sizeof(int) == 0, "a table of ints");
  const int* m = reinterpret_cast<const int*>(&mine);
  const int* l = reinterpret_cast<const int*>(&lib);
  const int* h = reinterpret_cast<const int*>(&lib_enthalpy);
  int wrong = 0;
  for (std::size_t k = 0; k < sizeof(T) / sizeof(int); k++) {
    if ((scaled && h[k] >= INF) || m[k] == word_value(l[k])) continue;
    if (++wrong <= 3)
      ADD_FAILURE() << name << " entry " << k << ": " << m[k] << ", the library's " << l[k];
  }
}

TEST(WordmosaicParameters, TheLibrarysSetWithItsOwnImpossibleValue) {
  for (const load_case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.what) + " at " + std::to_string(c.temperature));
    const auto set = mosaic::init_data_shipped(kShippedConfiguration, c.what, c.temperature);
    load_shipped_set(c.what, c.temperature);
    const bool scaled = c.temperature != 37;
#define MOSAIC_EXPECT_TABLE(name) \
  expect_library_values(#name, set->name, name, enthalpy_##name, scaled);
    HELIXKIT_LOOP_TABLES(MOSAIC_EXPECT_TABLE)
#undef MOSAIC_EXPECT_TABLE
#define MOSAIC_EXPECT_MISC(field) \
  expect_library_values(#field, set->misc.field, misc.field, enthalpy_misc.field, scaled);
    HELIXKIT_MISC_ENERGIES(MOSAIC_EXPECT_MISC)
#undef MOSAIC_EXPECT_MISC
    EXPECT_EQ(set->misc.param_greater30, misc.param_greater30);
    EXPECT_EQ(set->misc.gail_rule, misc.gail_rule);

    // The tetraloops scored are as many as the last special-loop file read held.
    EXPECT_EQ(set->nb_tloops, scaled ? enthalpy_nb_tloops : nb_tloops);
    for (int k = 0; k < set->nb_tloops; k++) {
      EXPECT_STREQ(set->tloop[k].seq, tloop[k].seq);
      if (!scaled || enthalpy_tloop[k].energy < INF) {
        EXPECT_EQ(set->tloop[k].energy, word_value(tloop[k].energy)) << tloop[k].seq;
      }
    }

    // The size penalties, beyond 30 bases extrapolated from the entry of 30.
    for (char type : {'H', 'I', 'B'})
      for (int size = 0; size <= mosaic::MAX_NUCLEOTIDES; size++)
        ASSERT_EQ(set->penalty_by_size(size, type), word_value(penalty_by_size(size, type)))
            << type << " " << size;
  }
}

}  // namespace
