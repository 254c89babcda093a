#include "support/NumberRule.h"

#include <gtest/gtest.h>

TEST(NumberRule, Placeholder) { EXPECT_EQ(ReadWholeNumber("12").Value, 12); }
