#include "testsupport/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <stdexcept>
#include <vector>

namespace qztest {

TempDir::TempDir(const std::string& stem) {
  std::string tmpl = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string commandOutput(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

std::string unzipMember(const std::string& zip, const std::string& member) {
  return commandOutput("unzip -p '" + zip + "' '" + member + "' 2>/dev/null");
}

std::map<std::string, std::string> sheetRow(const std::string& xlsx, int row) {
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
