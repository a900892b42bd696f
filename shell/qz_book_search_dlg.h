#pragma once
// The account-set search dialog 808 ("建立新账套"): walks a chosen folder,
// or with an empty location the home folder and every mounted file system
// that is not a pseudo, optical or removable one, and lists each folder
// that holds a valid year data file; selecting a folder lists its years.
// Symbolic links are never followed. While the walk runs the location edit
// shows where it is and a three-picture animation turns below the year
// list; a long walk (all disks) shows the progress window, whose 取消 stops
// it: the folders found so far stay listed and a message says the search
// stopped. OK gives the chosen "<folder>/<year>.<ext>".

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ui/qz_dlg.h"

class CBookWalkProgress;
class CQzEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

class CQzBookSearchDlg : public CQzDlg {
 public:
  enum : int {
    IDD = 808,
    IDC_OPEN = 1009,
    IDC_BROWSE = 1048,
    IDC_LOCATION = 1105,
    IDC_FOLDERS = 1159,
    IDC_SEARCH = 1160,
    IDC_YEARS = 1162,
  };

  explicit CQzBookSearchDlg(bool allowOpen, QWidget* parent = nullptr);
  ~CQzBookSearchDlg() override;

  bool m_bAllowOpen;
  // After OK: the chosen year file.
  std::string m_strResult;
  int m_nFrame = 0;
  int m_nTick = 0;
  std::string m_strExt = "lvd";
  // The year file open in the program (empty when none): a search that
  // finds its folder selects that folder and its year.
  std::string m_strOpenFile;

  // Command 1160: searches the location (all disks when it is empty).
  void Search();
  // Searches one folder and its subfolders.
  void SearchFolder(const std::string& folder);
  // Lists the years of a folder in the year list, the last one selected.
  void ListYears(const std::string& folder);
  // A valid year file: "dddd.<ext>", writable, not a link, and a year file
  // the year-data environment opens silently as operator 101.
  bool IsValidYearFile(const std::string& path) const;

  // The places an empty location searches: the home folder first, then the
  // mount points of `mounts` (the text of /proc/self/mounts) that are not
  // pseudo, optical or removable (`removable` asks about a device).
  static std::vector<std::string> SearchRoots(const std::string& home, const std::string& mounts,
                                              const std::function<bool(const std::string&)>& removable);

  CQzEdit* Location() const { return m_pLocation; }
  QListWidget* Folders() const { return m_pFolders; }
  QListWidget* Years() const { return m_pYears; }
  // The picture of an animation frame (0, 1, 2), bitmaps 405 to 407, drawn
  // for a screen of the given scale (2 at 200%).
  static QPixmap AnimationFrame(int frame, qreal scale = 1.0);

  bool OnInitDialog() override;
  bool CheckData() override;
  bool OnCommand(int id) override;

 private:
  void Walk(const std::string& folder, int depth);
  // The folder the location names: a found folder chosen in the list as
  // the file system names it while the location shows it, else the text.
  std::string LocationPath() const;
  void Tick();
  void DrawAnimation();

  CQzEdit* m_pLocation = nullptr;
  // The folder last chosen in the folder list, as the file system names it.
  std::string m_strLocationName;
  QListWidget* m_pFolders = nullptr;
  QListWidget* m_pYears = nullptr;
  QLabel* m_pAnimation = nullptr;
  QTimer* m_pTimer = nullptr;
  bool m_bSearching = false;
  // The progress window of the running search.
  CBookWalkProgress* m_pWalk = nullptr;
  std::set<std::pair<unsigned long, unsigned long>> m_visited;
  qint64 m_lastPump = 0;
};
