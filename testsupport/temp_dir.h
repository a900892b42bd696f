#pragma once
// A temporary folder that is removed with its contents when the object goes.

#include <filesystem>
#include <string>

namespace qztest {

class TempDir {
 public:
  // `stem` names the folder (stem-XXXXXX under the system's temporary folder).
  explicit TempDir(const std::string& stem = "qztest");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The full name of a file in the folder.
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// What a shell command writes to its standard output.
std::string commandOutput(const std::string& command);

// One member of a zip archive, read with the unzip tool ("" when missing).
std::string unzipMember(const std::string& zip, const std::string& member);

}  // namespace qztest
