#include "foundation/qz_text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation/qz_atomic_file.h"
#include "platform/text/gbk.h"

namespace {

namespace text = platform::text;

constexpr char16_t kByteOrderMark = 0xFEFF;

bool isGbkCodePage(int codePage) {
  return codePage == -1 || codePage == 0 || codePage == 936 || codePage == 54936;
}

// UTF-16 -> UTF-8; an unpaired surrogate becomes `bad`, and so does a
// character without GBK form when `gbkOnly` is set.
std::string utf16ToUtf8(std::u16string_view in, char32_t bad, bool gbkOnly = false) {
  std::string out;
  out.reserve(in.size() * 3);
  for (std::size_t i = 0; i < in.size(); ++i) {
    char32_t c = in[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = bad;
    }
    if (gbkOnly && !text::isGbkChar(c)) c = bad;
    text::appendUtf8(out, c);
  }
  return out;
}

// UTF-8 -> UTF-16; a byte that starts no character becomes U+FFFD.
std::u16string utf8ToUtf16(std::string_view in) {
  std::u16string out;
  out.reserve(in.size());
  for (std::size_t pos = 0; pos < in.size(); pos += text::charLength(in, pos)) {
    const char32_t c = text::decodeAt(in, pos);
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  for (std::size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(s, pos, hit - pos);
    out.append(to);
  }
  out.append(s, pos, std::string::npos);
  s.swap(out);
}

bool writeAll(std::FILE* f, const void* data, std::size_t size) {
  return size == 0 || std::fwrite(data, 1, size, f) == size;
}

}  // namespace

CQzTextFile::~CQzTextFile() { Close(); }

bool CQzTextFile::Close() {
  if (!m_file) return true;
  bool ok = std::fclose(m_file) == 0 && !m_bWriteFailed;
  m_file = nullptr;
  m_bWriteFailed = false;
  // A file being created takes its name only when complete; otherwise the
  // temporary file goes with the writer.
  if (m_pAtomic) ok = ok && m_pAtomic->Commit();
  m_pAtomic.reset();
  return ok;
}

int CQzTextFile::OpenText(const std::string& fileName, unsigned openFlags, int utf16, OpenError* error) {
  Close();
  m_nWriteUtf16 = utf16;
  m_bReadUtf16 = 0;

  const bool text = (openFlags & typeBinary) == 0;
  const bool create = (openFlags & modeCreate) != 0;
  const bool write = (openFlags & modeWrite) != 0;
  if (text && !create && !write) {
    // A file that starts with the byte-order mark is UTF-16: read it
    // without any translation of line breaks.
    if (std::FILE* probe = std::fopen(fileName.c_str(), "rb")) {
      unsigned char head[2] = {0, 0};
      if (std::fread(head, 1, 2, probe) == 2 && head[0] == 0xFF && head[1] == 0xFE) {
        m_bReadUtf16 = 1;
        openFlags = (openFlags & ~static_cast<unsigned>(typeText)) | typeBinary;
      }
      std::fclose(probe);
    }
  }
  m_nOpenFlags = openFlags;

  int oflags = O_CLOEXEC;
  const char* mode = "rb";
  if (openFlags & modeReadWrite) {
    oflags |= O_RDWR;
    mode = "r+b";
  } else if (write) {
    oflags |= O_WRONLY;
    mode = "wb";
  } else {
    oflags |= O_RDONLY;
  }
  if (create) {
    oflags |= O_CREAT;
    if (!(openFlags & modeNoTruncate)) oflags |= O_TRUNC;
  }
  auto failed = [&](int err) {
    m_pAtomic.reset();
    if (error) {
      error->osError = err;
      error->fileName = fileName;
      error->message = "无法打开文件“" + fileName + "”：" + std::strerror(err);
    }
    return 0;
  };
  // A new or emptied file that is only written is made whole beside its
  // name. Only a plain file (or none) is, also one a symbolic link leads to
  // (it is replaced where the link leads, and the link stays): a device or
  // a pipe is written through as it stands, and a file that may not be
  // written is refused as before.
  std::string openName = fileName;
  struct stat target {};
  const bool exists = ::stat(fileName.c_str(), &target) == 0;
  if (create && write && !(openFlags & (modeNoTruncate | modeReadWrite)) &&
      (!exists || S_ISREG(target.st_mode))) {
    if (exists && ::access(fileName.c_str(), W_OK) != 0) return failed(errno);
    m_pAtomic = std::make_unique<QzAtomicFile>(fileName);
    if (!m_pAtomic->Open()) return failed(m_pAtomic->GetErrno() ? m_pAtomic->GetErrno() : EIO);
    openName = m_pAtomic->TempPath();
    oflags &= ~(O_CREAT | O_TRUNC);
  }
  const int fd = ::open(openName.c_str(), oflags, 0666);
  std::FILE* f = fd >= 0 ? ::fdopen(fd, mode) : nullptr;
  if (!f) {
    const int err = errno;
    if (fd >= 0) ::close(fd);
    return failed(err);
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    return failed(EISDIR);
  }
  m_file = f;
  m_bWriteFailed = false;

  if ((openFlags & (modeWrite | modeReadWrite)) && m_nWriteUtf16) {
    // Puts the byte-order mark at the start of the file.
    if (!WriteText("", 1)) m_bWriteFailed = true;
  }
  return 1;
}

bool CQzTextFile::ReadString(std::string& line) {
  if (!m_file) return false;
  return m_bReadUtf16 ? ReadUtf16Line(line) : ReadAnsiLine(line);
}

bool CQzTextFile::ReadAnsiLine(std::string& line) {
  std::string raw;
  int c;
  bool any = false;
  while ((c = std::getc(m_file)) != EOF) {
    any = true;
    raw.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  if (!any) return false;
  if (raw.size() >= 2 && raw.compare(raw.size() - 2, 2, "\r\n") == 0) {
    raw.resize(raw.size() - 2);
  } else if (!raw.empty() && (raw.back() == '\r' || raw.back() == '\n')) {
    raw.pop_back();
  }
  text::gbkToUtf8(raw, line, text::BadBytes::Replace);
  return true;
}

bool CQzTextFile::ReadUtf16Line(std::string& line) {
  if (std::ftell(m_file) == 0) {
    unsigned char bom[2];
    if (std::fread(bom, 1, 2, m_file) != 2) return false;
  }
  std::u16string raw;
  for (;;) {
    const int lo = std::getc(m_file);
    if (lo == EOF) break;
    const int hi = std::getc(m_file);
    if (hi == EOF) break;  // a final odd byte is no character
    const char16_t unit = static_cast<char16_t>(lo | (hi << 8));
    raw.push_back(unit);
    if (unit == u'\n') break;
  }
  if (raw.empty()) return false;
  if (raw.size() >= 2 && raw[raw.size() - 2] == u'\r' && raw.back() == u'\n') {
    raw.resize(raw.size() - 2);
  } else if (raw.back() == u'\r' || raw.back() == u'\n') {
    raw.pop_back();
  }
  // Lines reach the program as the code page has them: what it cannot hold
  // reads as "#", as WideToAnsi gives it.
  line = utf16ToUtf8(raw, U'#', true);
  return true;
}

std::string CQzTextFile::ReadAll() {
  std::string all, line;
  while (ReadString(line)) {
    all += line;
    all += '\n';
  }
  return all;
}

bool CQzTextFile::WriteText(std::string_view textIn, int normalise) {
  if (!m_file || !(m_nOpenFlags & (modeWrite | modeReadWrite))) return false;
  std::string s(textIn);
  if (normalise) {
    replaceAll(s, "\r\n", "\n");
    replaceAll(s, "\r", "\n");
    if (m_nWriteUtf16) replaceAll(s, "\n", "\r\n");
  }
  // A stream that was read from must be positioned before it is written.
  std::fseek(m_file, 0, SEEK_CUR);
  bool ok = true;
  if (m_nWriteUtf16) {
    // UTF-16 is always written as it stands: translating the byte 0x0A of
    // a character would corrupt it.
    std::u16string wide;
    if (std::ftell(m_file) == 0) wide.push_back(kByteOrderMark);
    wide += utf8ToUtf16(s);
    std::string bytes;
    bytes.reserve(wide.size() * 2);
    for (char16_t u : wide) {
      bytes.push_back(static_cast<char>(u & 0xFF));
      bytes.push_back(static_cast<char>(u >> 8));
    }
    ok = writeAll(m_file, bytes.data(), bytes.size());
  } else {
    std::string bytes;
    text::utf8ToGbk(s, bytes, text::BadBytes::Replace);
    if (!(m_nOpenFlags & typeBinary)) replaceAll(bytes, "\n", "\r\n");
    ok = writeAll(m_file, bytes.data(), bytes.size());
  }
  ok = ok && std::fflush(m_file) == 0;
  if (!ok) m_bWriteFailed = true;
  return ok;
}

bool AnsiToWide(std::string_view multiByte, std::u16string& wide, int bufferLength, int codePage) {
  wide.clear();
  std::string utf8;
  if (isGbkCodePage(codePage)) {
    if (!text::gbkToUtf8(multiByte, utf8, text::BadBytes::Fail)) return false;
  } else if (codePage == kQzUtf8CodePage) {
    if (!text::isValidUtf8(multiByte)) return false;
    utf8.assign(multiByte);
  } else {
    return false;
  }
  std::u16string out = utf8ToUtf16(utf8);
  if (bufferLength >= 0 && out.size() > static_cast<std::size_t>(bufferLength)) return false;
  wide.swap(out);
  return true;
}

int WideToAnsi(std::u16string_view wide, std::string& multiByte, int bufferLength, int codePage) {
  multiByte.clear();
  if (!isGbkCodePage(codePage) && codePage != kQzUtf8CodePage) return 0;
  std::string out = utf16ToUtf8(wide, U'#', isGbkCodePage(codePage));
  if (isGbkCodePage(codePage)) {
    std::string gbk;
    text::utf8ToGbk(out, gbk, text::BadBytes::Replace);
    out.swap(gbk);
  }
  if (bufferLength >= 0 && out.size() > static_cast<std::size_t>(bufferLength)) return 0;
  multiByte.swap(out);
  return static_cast<int>(multiByte.size());
}
