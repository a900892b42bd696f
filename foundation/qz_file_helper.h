#pragma once
// Report files and report references. A report is kept in a ".RVN" file; its
// child tables are ".QDX" files in a folder named after the report, next to
// it. A report kept in a year data file is referred to by a path through the
// data file: "<data file>\<report number>\<child table levels>", for example
// "C:\Ravonel数据\单位\2024.LVD\12\一月". References are written with "\" and
// may come from Windows; functions that touch files read them through
// QzLocalPath, and the paths of files they find are local paths.

#include <string>

#include "foundation/qz_logfont.h"

// The face of the default font as data and files name it. Faces are kept as
// they are named (宋体, 黑体, or whatever the user chose); only drawing and
// printing map a name to an installed family (platform::fontFamiliesFor).
inline constexpr const char* kQzDefaultFontFace = "宋体";

class CQzFileHelper {
 public:
  CQzFileHelper() = default;
  virtual ~CQzFileHelper() = default;

  // The report file that owns `path` (a child-table file or a folder inside
  // a report's folder, at any depth): walking up from the path, the first
  // "<folder>/<name>.RVN" that exists. Empty when there is none or the path
  // has no folder part.
  std::string FindReportFile(const std::string& path);

  // 1 when the report file `reportPath` has a child-table file: the ".QDX"
  // file of the same name beside it, or any ".QDX" file in the report's
  // folder or below; else 0.
  int FindSubTableFile(const std::string& reportPath);

  // Searches `folder` and its subfolders (in the order the file system lists
  // them, never through symbolic links, at most 32 levels deep) for a file
  // matching `pattern` ("*" and "?" wildcards, case ignored). On success
  // `folder` holds the file's full path; on failure it is left unchanged. A
  // pattern with a blank or any of # % ; / \ gives false.
  bool FindFileRecursive(const std::string& pattern, std::string& folder);

  // Removes the ESC codes of a rich cell text and keeps at most `width`
  // visible columns (1 for an ASCII character, 2 for any other; a character
  // that straddles the limit is kept whole, so width may come out one more).
  // Codes: ESC + a byte up to 'I' or any non-ASCII character is a two-part
  // code; ESC + 'O', 'P' or 'Q' runs to the next FS (28), or is the ESC alone
  // when there is none; ESC + another byte is the ESC alone. Codes before the
  // first kept character are passed, codes after the last are not; with a
  // width of 0 or less only the leading codes are passed.
  // On return `text` holds the visible text kept, `width` its width, and the
  // result is the byte offset in the input where the kept part ends.
  int CutEscText(std::string& text, int& width);

  // The default cell font: height 14, weight 400, character set 134, pitch
  // and family 32, face kQzDefaultFontFace, everything else 0.
  LOGFONT GetDefaultFont(LOGFONT& out);

  // Splits a report reference ("/" read as "\"): 2 for a ".RVN" path, 3 for a
  // ".QDX" path, -2 for another extension (root is then the whole path);
  // 1 otherwise, with root the data file (or whatever stands before the
  // number part), year the number part (0 when it is not a number) and rel
  // the child-table levels below it. The path is upper-cased first; with
  // keepCase it is not, so that root can be opened as written.
  // "2024\REPORTS\R1" gives 1, "", 2024, "REPORTS\R1".
  int ParseReportPath(const std::string& path, std::string& root, int& year, std::string& rel,
                      bool keepCase = false);

  // Rewrites the reference `ref` as "<root>\<number>\<levels>". A reference
  // without a root is taken relative to `base` (the referring report): each
  // of its "\"-separated parts (double quotes protect separators) climbs one
  // level from the base's "<number>\<levels>". A reference to a ".RVN" or
  // ".QDX" file (or another extension) is kept as given. Case is kept.
  void ResolveReportPath(std::string& ref, const std::string& base);
};
