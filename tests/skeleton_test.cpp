/*
 * Checks which globals the table sets point at and how they read INF.
 */
#include <gtest/gtest.h>

#include "energy_tables.h"
#include "globals.h"

TEST(Skeleton, TableSetsPointAtTheGlobals) {
  EXPECT_EQ(folding_tables.misc, &misc);
  EXPECT_EQ(enthalpy_tables.misc, &enthalpy_misc);
  EXPECT_TRUE(evaluation_tables.inf_as_zero);
  // With inf_as_zero set, an INF entry reads as 0; folding_tables passes it through.
  EXPECT_EQ(evaluation_tables.read(INF), 0);
  EXPECT_EQ(folding_tables.read(INF), INF);
}
