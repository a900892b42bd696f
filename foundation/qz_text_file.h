#pragma once
// Text files in the double-byte code page (GBK on disk) or in UTF-16
// little-endian with a byte-order mark (bytes FF FE at the start).
//
//   CQzTextFile f;
//   CQzTextFile::OpenError err;
//   if (!f.OpenText(path, CQzTextFile::modeRead | CQzTextFile::typeText, 0, &err)) ...
//   std::string line;
//   while (f.ReadString(line)) use(line);
//
// Reading finds a UTF-16 file by its byte-order mark; writing produces the
// form asked for when the file was opened. Callers see UTF-8 texts only:
// the file's bytes are converted when read and written. Lines are read
// whole, however long; a line loses its line break (CR LF, or a final CR or
// LF). In text mode a code-page file is written with every "\n" as CR LF,
// as such files are on the systems that exchange them with this program.
// Lines of a UTF-16 file come as the code page holds them: a character
// outside GBK reads as "#". A code-page file is written in GBK, where a
// character without GBK form becomes "?" (platform/text/gbk.h).
//
// A file created for writing only (create without no-truncate) is written
// under a temporary name beside it and takes its name at Close: a failed
// write or a program stopped midway leaves an earlier file of that name as
// it was.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/qz_atomic_file.h"

class CQzTextFile {
 public:
  // Open flags; combine one access mode with the others.
  enum : unsigned {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    modeCreate = 0x1000,      // create the file, emptying an existing one...
    modeNoTruncate = 0x2000,  // ...unless this is given too
    typeText = 0x4000,        // line breaks translated (CR LF on disk)
    typeBinary = 0x8000,      // bytes as they stand
  };

  // Why an open failed.
  struct OpenError {
    int osError = 0;        // errno of the failing call
    std::string fileName;   // the name given
    std::string message;    // a text for the user
  };

  CQzTextFile() = default;
  virtual ~CQzTextFile();
  CQzTextFile(const CQzTextFile&) = delete;
  CQzTextFile& operator=(const CQzTextFile&) = delete;

  // Opens the file; 1 when opened, else 0 with `error` (when given) filled.
  // With the UTF-16 flag, texts are written as UTF-16 and a file opened for
  // writing starts with the byte-order mark. A file opened in text mode for
  // reading only that starts with the byte-order mark is read as UTF-16.
  virtual int OpenText(const std::string& fileName, unsigned openFlags, int utf16,
                       OpenError* error = nullptr);

  // The next line without its line break; false at the end of the file.
  virtual bool ReadString(std::string& line);

  // All remaining lines, each followed by "\n".
  virtual std::string ReadAll();

  // Writes the text. With `normalise`, every CR LF and lone CR becomes a
  // line feed first, and a UTF-16 file gets CR LF for each line feed (a
  // text-mode file translates them itself). A UTF-16 file gets the
  // byte-order mark when written at its start. False when the file is not
  // open for writing or the write fails (for example a full disk): the
  // caller must report it.
  [[nodiscard]] virtual bool WriteText(std::string_view text, int normalise);

  // Writes what is buffered and closes; false when that write failed. A
  // file created for writing gets its name here, unless a write failed.
  bool Close();
  bool IsOpen() const { return m_file != nullptr; }
  bool IsWriteUtf16() const { return m_nWriteUtf16 != 0; }
  bool IsReadUtf16() const { return m_bReadUtf16 != 0; }
  unsigned GetOpenFlags() const { return m_nOpenFlags; }

 private:
  bool ReadAnsiLine(std::string& line);
  bool ReadUtf16Line(std::string& line);

  std::FILE* m_file = nullptr;
  std::unique_ptr<QzAtomicFile> m_pAtomic;  // a file being created whole
  int m_nWriteUtf16 = 0;
  unsigned char m_bReadUtf16 = 0;
  unsigned m_nOpenFlags = 0;
  bool m_bWriteFailed = false;
};

// Code pages of the two conversions: -1 (or 0, 936, 54936) the double-byte
// code page of the files (GBK), 65001 UTF-8.
inline constexpr int kQzAnsiCodePage = -1;
inline constexpr int kQzUtf8CodePage = 65001;

// Multi-byte text of the code page -> UTF-16. False (and `wide` empty) when
// the code page is unknown, the text holds bytes that are not of the code
// page, or the result is longer than `bufferLength` characters (a negative
// length means no limit).
bool AnsiToWide(std::string_view multiByte, std::u16string& wide, int bufferLength, int codePage = -1);

// UTF-16 -> multi-byte text of the code page; a unit that has no equivalent
// (an unpaired surrogate, or for the GBK code page a character outside GBK)
// becomes "#". Returns the bytes written; 0 (and
// `multiByte` empty) for an empty text, an unknown code page, or a result
// longer than `bufferLength` bytes (a negative length means no limit).
int WideToAnsi(std::u16string_view wide, std::string& multiByte, int bufferLength, int codePage = -1);
