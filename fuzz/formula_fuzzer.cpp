// Fuzz entry point for the formula evaluator: any bytes are evaluated as a
// formula, with and without the comment pre-pass. Nothing may crash or run
// away; errors are expected.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formula/caculate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string formula(reinterpret_cast<const char*>(data), size);
  for (bool comments : {false, true}) {
    CCaculate calc;
    calc.m_bComments = comments;
    std::string value;
    int type = 0;
    calc.Calculate(value, type, formula);
    int code = 0, position = 0;
    std::string message;
    calc.GetErrorText(code, message, position);
  }
  return 0;
}
