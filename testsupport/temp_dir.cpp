/*
 * Makes a uniquely named folder that lives as long as its object, and reads zip members through a
 * shell pipe.
 */
#include "testsupport/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace qztest {

TempDir::TempDir(const std::string& stem) {
  std::string tmpl = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
  // mkdtemp writes the final name over the X's in tmpl, so path_ is taken only afterwards.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // With ec, a failed removal is ignored instead of throwing from the destructor.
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

}  // namespace qztest
