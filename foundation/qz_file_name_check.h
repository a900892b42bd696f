#pragma once
// Checks a file or folder name typed by the user, tells whether a file of
// that name exists, and creates a folder with its missing parents. Paths
// follow this system's rules ("/" separates folders; "\" is read as "/");
// a leading drive "X:" stands for the folder the drive is mapped to
// (QzDriveFolder, the home folder by default). The class shows no message:
// the caller shows GetMessage's text.

#include <string>

class CQzFileNameCheck {
 public:
  CQzFileNameCheck() = default;
  explicit CQzFileNameCheck(const std::string& path) { Analyse(path); }
  virtual ~CQzFileNameCheck() = default;

  // Fills the fields and the state from `path`.
  void Analyse(const std::string& path);

  // State 1 and the stored path names an existing entry that is not a
  // folder: the state becomes 2.
  void CheckFileExists();

  // Creates the folder `path` (stored as the path) with all its missing
  // parents. The state tells the outcome: 1 done (or already there), 2 the
  // path is an existing file, -21 a folder could not be created, or a state
  // of the name check.
  void CreateFolder(const std::string& path);

  // out receives the message of the state; the state is returned.
  int GetMessage(std::string& out) const;

  // Splits `path` into its root (with its trailing "/") and the rest below
  // it, setting the state for a bad root or bad characters:
  //   "/a/b" -> "/" + "a/b";  "./a", "../a", "." and ".." keep their dots in
  //   the root; "D:\a" -> QzDriveFolder('D') + "/" + "a";  "//server/share/a"
  //   -> "//server/share/" + "a";  any other path -> "./" + the path.
  void SplitRoot(const std::string& path, std::string& root, std::string& rest);

  std::string m_strPath;    // the whole path analysed
  std::string m_strExt;     // the file part after its last "."
  std::string m_strTitle;   // the file name without folder and extension
  std::string m_strDrive;   // the drive letter (before ":") or the share of a network path
  std::string m_strServer;  // the server of a network path
  int m_nState = 0;         // 1 means valid; see GetMessage
};
