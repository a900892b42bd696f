#pragma once
// Timers that tests start to answer dialogs may still be pending when the
// test that started them ends (a failed assertion, a dialog that never
// showed). They must not act in the next test: each one takes the running
// test when it is started and does nothing once another test runs.

#include <gtest/gtest.h>

namespace testsupport {

class TestScope {
 public:
  TestScope() : test_(::testing::UnitTest::GetInstance()->current_test_info()) {}
  // Whether the test that made this scope is still the one running.
  bool Current() const { return ::testing::UnitTest::GetInstance()->current_test_info() == test_; }

 private:
  const ::testing::TestInfo* test_;
};

}  // namespace testsupport
