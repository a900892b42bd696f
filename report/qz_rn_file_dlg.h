#pragma once
// The file dialog of report files: the program's own (not the platform's)
// file dialog with a separator line and the check box 1089 "以只读方式打开"
// below it. Filters are given in the "description|patterns|...|" form; the
// patterns of an entry are separated by ";".

#include <QFileDialog>

#include <string>
#include <vector>

class QCheckBox;

class CQzrnFileDialog : public QFileDialog {
  Q_OBJECT

 public:
  static constexpr int IDD = 846;
  static constexpr int IDC_READONLY = 1089;

  // bOpen: an open dialog (the files must exist), else a save dialog that
  // asks before replacing a file. bMultiple: several files may be chosen.
  CQzrnFileDialog(bool bOpen, const std::string& defaultExt, const std::string& fileName, bool bMultiple,
                  const std::string& filter, QWidget* parent = nullptr);

  // The chosen files, full paths.
  std::vector<std::string> GetPathNames() const;
  QCheckBox* ReadOnlyBox() const { return m_pReadOnly; }

  // The state of box 1089, read when the user confirms.
  bool m_bReadOnly = false;

  // "desc|pat1;pat2|desc2|pat|..." as the dialog's name filters: each
  // description, with the patterns in its parentheses separated by blanks
  // and also given in lower case (names on disk may be either).
  static QStringList NameFilters(const std::string& filter);

 protected:
  void showEvent(QShowEvent* event) override;

 public slots:
  void accept() override;

 private:
  QCheckBox* m_pReadOnly = nullptr;
};

// What QzrnChooseFiles asks.
struct QzrnFileRequest {
  bool save = false;
  bool multiple = false;
  bool readOnlyBox = false;  // show the box "以只读方式打开"
  std::string title;
  std::string filter;
  std::string defaultExt;
  std::string fileName;
};
struct QzrnFileAnswer {
  std::vector<std::string> paths;
  bool readOnly = false;
};
// Runs the dialog modally; false when cancelled.
bool QzrnChooseFiles(const QzrnFileRequest& request, QzrnFileAnswer& answer);
