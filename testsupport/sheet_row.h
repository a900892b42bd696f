#pragma once
// The cells of one row (1-based) of a workbook's first sheet, by column
// letters, shared strings resolved. Kept in a header: the test programs
// that read workbooks compile the regular expressions themselves.

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "testsupport/temp_dir.h"

namespace qztest {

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

}  // namespace qztest
