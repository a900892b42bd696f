/*
 * Checks that the ledger data type lists exactly nine kinds.
 */
#include <gtest/gtest.h>

#include "ledger/xm_data_type.h"

TEST(XmDataType, Kinds) { EXPECT_EQ(CXmDataType::Kinds().size(), 9u); }
