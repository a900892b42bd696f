#pragma once
// The cells of a workbook's first sheet, read back by tests. Kept in a
// header: the test programs that read workbooks compile the regular
// expressions themselves.

#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/temp_dir.h"

namespace qztest {

// The cells of one row (1-based), by column letters, shared strings
// resolved.
inline std::map<std::string, std::string> sheetRow(const std::string& xlsx, int row) {
  const std::string strings = unzipMember(xlsx, "xl/sharedStrings.xml");
  std::vector<std::string> shared;
  const std::regex si("<si><t[^>]*>([^<]*)</t></si>");
  for (std::sregex_iterator it(strings.begin(), strings.end(), si), end; it != end; ++it)
    shared.push_back((*it)[1]);
  const std::string xml = unzipMember(xlsx, "xl/worksheets/sheet1.xml");
  std::map<std::string, std::string> cells;
  const std::regex cell("<c r=\"([A-Z]+)" + std::to_string(row) +
                        "\"([^>]*?)(/>|>(?:<v>([^<]*)</v>)?</c>)");
  for (std::sregex_iterator it(xml.begin(), xml.end(), cell), end; it != end; ++it) {
    std::string v = (*it)[4];
    if ((*it)[2].str().find("t=\"s\"") != std::string::npos && !v.empty())
      v = shared.at(std::stoul(v));
    cells[(*it)[1]] = v;
  }
  return cells;
}

// The numbers of the sheet: each cell that holds one, with its name.
inline std::vector<std::pair<std::string, double>> sheetNumbers(const std::string& xlsx) {
  const std::string xml = unzipMember(xlsx, "xl/worksheets/sheet1.xml");
  std::vector<std::pair<std::string, double>> out;
  const std::regex number("<c r=\"([A-Z]+[0-9]+)\"(?: s=\"[0-9]+\")?><v>([^<]*)</v>");
  for (std::sregex_iterator it(xml.begin(), xml.end(), number), end; it != end; ++it)
    out.emplace_back((*it)[1], std::stod((*it)[2]));
  return out;
}

}  // namespace qztest
