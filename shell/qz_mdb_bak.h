#pragma once
// The backup archive: a whole database of the program's schema saved into one
// file and rebuilt from it. Backups, restores and the exchange of report data
// and template structures between installations use it.
//
// File layout (all integers 32-bit little-endian, doubles IEEE 754
// little-endian, texts in GBK with a 1, 3 or 7 byte length prefix):
//   header: marker "/" identity code, data-file name, program type, year,
//           unit name, person, time of writing, number of tables N;
//   N table records: "name(col,...)" with the integer, then the double, then
//           the text columns; column count; the three group counts; row
//           count R; R rows of integers, doubles and texts.
// The tables come as SysTab, SysCsTab, QzReportSQL, then the rest by name
// without case. NULLs are written as the null markers (kNullLong,
// kNullDouble) and restore as 0; a stored value a restore would take for
// one of them (the integer marker itself, a double beyond 1e18 or none at
// all) stops the backup with its table, column and value, and so does a
// text with a character that GBK has no form for.
//
// Reading trusts nothing: every length is checked against the bytes left,
// table and column names are checked against the freshly made schema, and
// rows go in through prepared inserts with bound values. A
// restore holds the bound file exclusively from start to end (no other
// open can write rows into the file that is about to go), builds the new
// database in a temporary file beside it and only when that is complete
// puts it in place (a rename while the old file is still held); any
// failure leaves the bound file as it was. That file is built without a
// journal and synced once at the end; a table's plain indexes are made after
// its rows are in (their keys sorted by the engine's worker threads), except
// one whose order the rows come in, and CHAR(n) widths are checked row by row
// here instead of by the engine where those are the table's only checks.
// The rows are decoded on a second thread while the ones before them go in,
// many to a statement where the engine can refuse none of them.
//
// Messages go through platform::messageBox; nothing here needs Qt.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::db {
class Database;
}

class CQzArchiveWriter;
class CQzArchiveReader;
class QzAtomicFile;

// The refusal of a restore while another open holds the year file.
inline constexpr const char* kQzFileInUseText =
    "当前数据文件正在被使用（其他程序或其他窗口打开了它），不能恢复！\n请在那里退出该年度文件后再恢复数据。";

class CQzMDBBak {
 public:
  static constexpr std::int32_t kNullLong = 1246576928;
  static constexpr double kNullDouble = -9.123e19;
  static constexpr int kProgramType = 3;
  // The 9 bytes that mark an archive of this program.
  static const std::string& KindMarker();

  // Load modes.
  enum : int { kRecognise = 0, kHeader = 1, kRestore = 2, kImport = 3 };

  CQzMDBBak();
  // Binds `db` (not owned) and fills the header fields from the application
  // (year, operator, and the unit name of the open year file), the bound
  // database (identity code) and the clock.
  explicit CQzMDBBak(platform::db::Database* db);
  ~CQzMDBBak();
  CQzMDBBak(const CQzMDBBak&) = delete;
  CQzMDBBak& operator=(const CQzMDBBak&) = delete;

  // Writes the whole bound database to `path` (through a temporary file
  // beside it that is renamed into place when complete). Reports failures.
  bool SaveArchive(const std::string& path);
  // Reads `path` in one of the load modes. An empty file gives false in every
  // mode. Modes 0 and 1 show nothing (they sort files); modes 2 and more
  // report every failure.
  bool LoadArchive(const std::string& path, int mode);

  bool WriteArchive(CQzArchiveWriter& out);
  bool WriteTable(const std::string& name, CQzArchiveWriter& out);
  bool ReadArchive(int mode, CQzArchiveReader& in);
  // Reads one table record into the database being rebuilt.
  bool ReadTable(CQzArchiveReader& in);
  // The tables to archive in archive order. Always true.
  bool GetTableList(std::vector<std::string>& out);

  // Header fields: own values after construction, the archive's after a
  // header was read (mode 1 and more).
  std::string m_strOwnMarker;
  std::string m_strMarker;
  std::string m_strFileName;
  int m_nProgramType = kProgramType;
  int m_nYear = 0;
  std::string m_strUnitName;
  std::string m_strPerson;
  std::string m_strTime;
  std::string m_strOwnIdent;
  std::string m_strIdent;
  // Number of table records of the archive last read (mode 2 and more).
  int m_nTables = 0;
  // When set, failures are gathered here, one a line, in place of being
  // shown, so that the caller can say them together with what follows.
  std::string* m_pFailures = nullptr;

 private:
  bool RestoreInto(int mode, CQzArchiveReader& in);
  bool Ask(const std::string& text);
  void Fail(const std::string& text);
  // The failure of a backup at a stored value the archive cannot give back.
  void CannotHold(const std::string& table, const std::string& column, const std::string& text);

  platform::db::Database* m_pDB = nullptr;
  platform::db::Database* m_pTarget = nullptr;  // the database being rebuilt
  int m_nOwnProgramType = kProgramType;
  int m_nOwnYear = 0;
  bool m_bShow = true;  // messages of file-level failures
};

// A buffered little-endian writer of archive items, into an atomic file
// (handed over every megabyte to a thread of its own that writes it while
// the next megabyte is made) or, without one, into memory (Bytes()).
class CQzArchiveWriter {
 public:
  explicit CQzArchiveWriter(QzAtomicFile* file = nullptr);
  ~CQzArchiveWriter();
  void WriteInt(std::int32_t v);
  void WriteDouble(double v);
  // A text given in UTF-8, written in GBK (a character without GBK form as
  // "?", platform/text/gbk.h). False when such a character (or a byte that
  // is no character) was written as "?": the text will not read back as it
  // was given.
  bool WriteText(std::string_view utf8);
  // Raw bytes with the length prefix.
  void WriteBytes(std::string_view bytes);
  // Empties the buffer into the file and waits until everything given is
  // written; false after any write error.
  bool Flush();
  // False once a write has failed (known at the latest one megabyte later,
  // and at Flush).
  bool Ok() const { return m_ok; }
  const std::string& Error() const { return m_error; }
  // What was written, without a file.
  std::string_view Bytes() const { return {m_data.get(), m_len}; }

 private:
  // Space for n more bytes at the end of the buffer (flushing or growing
  // it), then Done(k) for the k bytes written there.
  char* Room(std::size_t n) { return m_len + n <= m_cap ? m_data.get() + m_len : Grow(n); }
  void Done(std::size_t n) {
    m_len += n;
    if (m_file && m_len >= kFlushAt) Send();
  }
  char* Grow(std::size_t n);
  // Hands the buffer to the file's thread and goes on in another.
  void Send();
  class FileThread;
  static constexpr std::size_t kFlushAt = 1024 * 1024;
  // A file buffer: a megabyte and room for the item that crosses it.
  static constexpr std::size_t kFileBuffer = kFlushAt + 64 * 1024;
  void Put(const void* p, std::size_t n);
  QzAtomicFile* m_file = nullptr;
  std::unique_ptr<FileThread> m_thread;  // from the first hand-over
  std::unique_ptr<char[]> m_data;
  std::size_t m_len = 0;
  std::size_t m_cap = 0;
  std::string m_gbk;  // the GBK bytes of the text being written
  std::string m_error;
  bool m_ok = true;
};

// A reader over an archive file or bytes in memory that knows how many bytes
// are left and refuses any length beyond them. Errors are sticky.
class CQzArchiveReader {
 public:
  explicit CQzArchiveReader(std::FILE* file, std::uint64_t size);
  explicit CQzArchiveReader(std::string_view bytes);
  bool ReadInt(std::int32_t& v);
  bool ReadDouble(double& v);
  // A text; GBK bytes converted to UTF-8 (a last half character dropped).
  bool ReadText(std::string& utf8);
  // The same text appended to `utf8` (a restore gathers many rows' texts in
  // one buffer).
  bool AppendText(std::string& utf8);
  bool ReadBytes(std::string& bytes);
  // The same as a view, valid until the next read.
  bool ReadBytesView(std::string_view& bytes);
  // Up to n bytes (for recognising): fewer when the file is shorter.
  std::string Peek(std::size_t n);
  std::uint64_t Left() const { return m_left; }
  bool Ok() const { return m_ok; }
  // Marks the archive as damaged (a count that the bytes left cannot hold).
  void Invalidate() { m_ok = false; }

 private:
  bool Get(void* p, std::size_t n);
  // The next n bytes in place (in the buffer, or copied into m_text).
  bool View(std::size_t n, std::string_view& v);
  std::FILE* m_file = nullptr;
  std::string_view m_mem;
  std::uint64_t m_left = 0;
  std::vector<char> m_buf;
  std::string m_text;  // the bytes of a text longer than the buffer
  std::size_t m_bufPos = 0;
  bool m_ok = true;
};

// Removes what a unit name or other text must not bring into a file name:
// "/", "\", NUL and control characters become "_", and a name that is "." or
// ".." (or empty) becomes "_".
std::string QzSafeFileNamePart(std::string_view text);

// Copies the open database `db` to `path` (replacing it) while holding it
// still: a consistent copy through the database engine, written beside the
// target and renamed into place. False with *error set on failure.
bool QzCopyOpenDatabase(platform::db::Database* db, const std::string& path,
                        std::string* error = nullptr);
