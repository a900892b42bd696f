#pragma once
// Report aggregation, windowless: the settings and source-report program
// kept in a report's note text, the program that generates source report
// names from account-set folders, years and child tables, the source list,
// and the summing of source reports into the target's value texts.

#include <string>
#include <vector>

#include "formula/qz_report_ref.h"
#include "report/qz_rn_data.h"

// Scale, decimals, clear flag and program of a report's note text.
struct BbSumSettings {
  int nScale = 0;     // source values are divided by 10 to this power (0-6)
  int nDecimals = 2;  // decimals of the sums (0-6)
  bool bClearTarget = true;
  std::string program;
};

// The default program: one block with the keys and their comments.
std::string BbDefaultSumProgram(const std::string& ext = "lvd");
// Reads the note text: the optional prefix "<scale><decimals><clear>ESC"
// (digits clamped to 0-6), then the program.
BbSumSettings BbReadSumNote(const std::string& note);
// The note text to store: the prefix only when a setting differs from its
// default; empty when the program is the default program (case and line
// endings ignored).
std::string BbWriteSumNote(const BbSumSettings& settings, const std::string& ext = "lvd");
// Whether two note texts hold the same settings and program, their lines
// ended alike or not.
bool BbSameSumNote(const std::string& a, const std::string& b);
// How long a source's data file is waited for while another program writes
// it, per attempt (an open makes a few), before it counts as busy.
constexpr int kBbSourceBusyWaitMs = 500;
// Whether another program's write keeps the data file (a local path) from
// being read right now.
bool BbDataFileBusy(const std::string& path);
// The message naming a data file that is busy.
std::string BbBusyFileMessage(const std::string& path);

// Reads reports through another loader, waiting only briefly for a data
// file that another program is writing. A file found busy is refused at
// once for the rest of this loader's life, so that many references to it
// do not each wait; m_strBusy names it after a load it failed.
class CBbBusyAwareLoader : public QzReportLoader {
 public:
  explicit CBbBusyAwareLoader(QzReportLoader& inner) : m_inner(inner) {}
  bool LoadFile(const std::string& path, QzReportCells& out) override {
    return m_inner.LoadFile(path, out);
  }
  bool LoadFromSpec(const std::string& ref, platform::db::Database* db,
                    QzReportCells& out) override;

  // Forgets the files found busy: the next load of each waits again.
  void ForgetBusyFiles() { m_busyFiles.clear(); }

  // The local path of the busy data file the last failed load met; empty
  // after a load that succeeded or failed for another reason.
  std::string m_strBusy;

 private:
  QzReportLoader& m_inner;
  std::vector<std::string> m_busyFiles;
};

// The names of a source list, one per line, duplicates (case ignored) removed.
std::vector<std::string> BbSplitSourceList(const std::string& text);
void BbRemoveDuplicates(std::vector<std::string>& names);

// The source-report program.
class CBbSumProgram {
 public:
  // The context the program's defaults come from.
  std::string m_strYearFile;  // path of the open year file
  int m_nNo = 0;              // the open report's number
  std::string m_sSubNo;       // the open child table's path
  std::string m_strExt = "lvd";
  // Subfolders below a 账套位置 folder are searched at most this deep.
  int m_nMaxDepth = 16;

  // Runs the program; the names found (also those before an error). False
  // with m_strError set (already worded for the user) on an error.
  bool Parse(const std::string& program, std::vector<std::string>& list);
  std::string m_strError;
  // Year files that could not be opened, as messages ("打开数据库%s失败！",
  // or that the file is in use while another program writes it).
  std::vector<std::string> m_openFailures;

 private:
  enum { kFile, kPlace, kYear, kMother, kChild, kKeys };
  bool RunBlock(const std::string (&values)[kKeys], const int (&lines)[kKeys], std::vector<std::string>& list);
  void AddFolderTree(const std::string& folder, int depth, std::vector<std::string>& folders);
  bool Fail(int line, const char* what);
};

// One aggregation run into a target.
class CBbSumRun {
 public:
  // The target: name, size and value texts; flags are its number formats.
  CBbSumRun(const std::string& name, int rows, int cols, const std::vector<std::string>& values,
            const std::vector<QzCellPair>& formats);
  // Empties every target cell with a number format whose text is a number.
  void ClearTarget();
  // Opens a source; false when it cannot be opened, with `busy` (when
  // given) set when its data file is held by another program's write. Such
  // a file is waited for only briefly, so that a run does not hang on it.
  bool Open(const std::string& name, CQzReportRef& source, bool* busy = nullptr) const;
  // Adds an opened source into the target.
  void Add(const CQzReportRef& source, int scale, int decimals);

  CQzReportRef m_target;
  std::vector<QzCellFlag> m_flags;
  // The target's captions (display texts), when it shows them apart from
  // its values, as a child table does.
  std::vector<std::string> m_captions;
  // Source cells the target sums that were skipped because their text is
  // not a number. A source's own copy of a target caption is not one.
  int m_nSkipped = 0;

 private:
  // The unrounded total of each target cell summed so far.
  std::vector<double> m_sums;
  std::vector<bool> m_summed;
};
