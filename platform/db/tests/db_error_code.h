#pragma once
// The error code a database call throws, or 0 when it does not throw.

#include <functional>

#include "platform/db/error.h"

inline int errorCode(const std::function<void()>& f) {
  try {
    f();
  } catch (const platform::db::Error& e) {
    return e.code();
  }
  return 0;
}
