#pragma once
// Conversions between the program's UTF-8 texts and Qt's strings.

#include <QString>

#include <string>
#include <string_view>

namespace platform::qt {

inline QString qs(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

inline std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace platform::qt
