#pragma once
// One row of a formula table: the formula, whether it evaluates, and the
// value and type it gives or the error code it leaves.

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "formula/caculate.h"

struct Case {
  const char* formula;
  bool ok;
  const char* value;  // expected value (checked on success only)
  int type;           // expected type (checked on success only)
  int code;           // expected error code (checked on failure only)
};

inline void PrintTo(const Case& c, std::ostream* os) { *os << c.formula; }

// Evaluates one row with `calc` and checks what it gave.
inline void runCase(CCaculate& calc, const Case& c) {
  std::string value = "junk";
  int type = -1;
  const bool ok = calc.Calculate(value, type, c.formula);
  ASSERT_EQ(ok, c.ok) << c.formula << " -> " << value << " code " << calc.GetErrorCode();
  if (ok) {
    EXPECT_EQ(value, c.value) << c.formula;
    EXPECT_EQ(type, c.type) << c.formula;
  } else {
    EXPECT_EQ(calc.GetErrorCode(), c.code) << c.formula;
  }
}
