#include "foundation/qz_file_type.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "foundation/qz_atomic_file.h"
#include "platform/services/places.h"

namespace {

namespace fs = std::filesystem;

fs::path dataHome() { return platform::xdgDataHome(); }

fs::path configHome() { return platform::xdgConfigHome(); }

bool validExtension(const std::string& ext) {
  if (ext.empty()) return false;
  for (char c : ext)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string xmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A string value of a desktop entry: backslash and line breaks escaped.
std::string desktopString(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

// One quoted argument of an Exec line, so that the path is always one
// argument whatever it holds; "%" is doubled as field codes require.
std::string execArgument(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

// True when `path` is a regular file holding exactly `content`.
bool fileHolds(const fs::path& path, const std::string& content) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) != content.size() || ec) return false;
  std::ifstream in(path, std::ios::binary);
  std::string held(content.size(), '\0');
  return in.read(held.data(), static_cast<std::streamsize>(held.size())) && held == content;
}

// Writes a file through a temporary one, so that a failed write leaves the
// old file whole. A file that already holds the content is left as it is:
// the program registers its file type at every start.
bool writeFile(const fs::path& path, const std::string& content) {
  if (fileHolds(path, content)) return true;
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return false;
  return QzWriteFileAtomic(path.string(), content);
}

// Sets "type=desktop" in the [Default Applications] group of mimeapps.list,
// keeping every other line as it was.
bool setDefaultApplication(const fs::path& list, const std::string& type, const std::string& desktop) {
  std::vector<std::string> lines;
  {
    // A list that exists but cannot be read is left alone: writing our group
    // alone would lose the user's other associations.
    // Nor is one that is no regular file: a FIFO in its place would make
    // the read wait for ever.
    std::error_code ec;
    const bool exists = fs::exists(list, ec);
    if (exists && !fs::is_regular_file(list, ec)) return false;
    std::ifstream in(list, std::ios::binary);
    if (exists && !in.is_open()) return false;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    if (in.bad()) return false;
  }
  const std::string group = "[Default Applications]";
  const std::string entry = type + "=" + desktop;
  std::size_t i = 0;
  while (i < lines.size() && lines[i] != group) ++i;
  if (i == lines.size()) {
    if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
    lines.push_back(group);
    lines.push_back(entry);
  } else {
    std::size_t j = i + 1;
    bool done = false;
    for (; j < lines.size() && !(lines[j].size() > 0 && lines[j][0] == '['); ++j) {
      if (lines[j].compare(0, type.size() + 1, type + "=") == 0) {
        lines[j] = entry;
        done = true;
        break;
      }
    }
    if (!done) lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i + 1), entry);
  }
  std::string content;
  for (const auto& l : lines) content += l + "\n";
  return writeFile(list, content);
}

}  // namespace

int RegisterFileType(const std::string& ext, const std::string& description,
                     const std::string& programPath, const std::string& /*unused1*/,
                     const std::string& /*unused2*/) {
  if (!validExtension(ext)) return 0;
  const std::string e = lower(ext);
  const std::string type = "application/x-qzlv-" + e;
  const std::string desktopName = "qzlv-" + e + ".desktop";

  std::ostringstream mime;
  mime << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       << "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
       << "  <mime-type type=\"" << type << "\">\n"
       << "    <comment>" << xmlEscape(description) << "</comment>\n"
       << "    <glob pattern=\"*." << e << "\"/>\n"
       << "  </mime-type>\n"
       << "</mime-info>\n";

  std::ostringstream desktop;
  desktop << "[Desktop Entry]\n"
          << "Type=Application\n"
          << "Name=" << desktopString(description) << "\n"
          << "Exec=" << desktopString(execArgument(programPath)) << " %f\n"
          << "MimeType=" << type << ";\n"
          << "NoDisplay=true\n"
          << "Terminal=false\n";

  bool ok = writeFile(dataHome() / "mime/packages" / ("qzlv-" + e + ".xml"), mime.str());
  ok = writeFile(dataHome() / "applications" / desktopName, desktop.str()) && ok;
  ok = setDefaultApplication(configHome() / "mimeapps.list", type, desktopName) && ok;
  return ok ? 1 : 0;
}

int RegisterServerDll(const std::string& /*library*/) { return 1; }

int UnregisterServerDll(const std::string& /*library*/) { return 1; }
