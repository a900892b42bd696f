#pragma once
// The export file dialog: QzSaveAs asks for the file an export writes and
// its type, and remembers the last folder and type of the program
// (SaveAsDir, SaveAsType under "Software\RoDadi\<type>\<name>").
//
// Types: 0 text "txt", 1 Excel "xlsx" (a typed ".xls" is taken as Excel and
// becomes ".xlsx"), 2 Access "mdb" (offered by no export). Only the offered
// types are accepted.
//
//   std::string path = "现金日记账";  // the proposed title
//   int type = 0, exportType = 0;
//   if (QzSaveAs(path, type, exportType, 2, 0, 1) == 1) write(path, exportType);
//
// QzSaveAs deletes nothing: a file of the chosen name is replaced only by
// the writer, once its new content is complete (QzAtomicFile). The dialog's
// overwrite question is the user's confirmation of that.

#include <QFileDialog>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;

// What the file chooser is asked: the default extension, the proposed path,
// the filter entries ("文本文件(*.txt)", ...), the extension list and the
// type to select.
struct QzSaveAsRequest {
  std::string defaultExt;
  std::string proposed;
  std::vector<std::string> filters;
  std::vector<std::string> extensions;
  int type = 0;
};
// Returns false when the user cancelled; else the chosen full path.
using QzSaveAsChooser = std::function<bool(const QzSaveAsRequest& request, std::string* chosen)>;
// Installs the chooser QzSaveAs runs (tests answer by themselves); null
// restores the dialog.
void QzSetSaveAsChooser(QzSaveAsChooser chooser);

// The extensions of the types, in type order.
const std::vector<std::string>& QzSaveAsExtensions();
// The settings key of the program's remembered choices.
std::string QzSaveAsKey();

// 1 when a file was chosen: path is then its full name, type the chosen
// type and exportType the type to write. 0 when cancelled or refused (a
// type outside 0..2 offered, a name without an offered extension, a blank
// name, a folder, an existing read-only file).
int QzSaveAs(std::string& path, int& type, int& exportType, const std::vector<int>& types);
template <class... T>
int QzSaveAs(std::string& path, int& type, int& exportType, int count, T... types) {
  std::vector<int> offered{static_cast<int>(types)...};
  offered.resize(static_cast<size_t>(count > 0 ? count : 0));
  return QzSaveAs(path, type, exportType, offered);
}

// The save dialog (not the platform's own): hide read-only, confirm
// overwriting, no parent. Selecting a type rewrites the extension of the
// typed name.
class CQzSaveAsDlg : public QFileDialog {
  Q_OBJECT

 public:
  static constexpr int kTypeCombo = 1136;
  static constexpr int kNameEdit = 1152;

  CQzSaveAsDlg(const std::string& defaultExt, const std::string& fileName,
               const std::vector<std::string>& filters, QWidget* parent = nullptr);

  // Selects the filter of the type (m_nType).
  void OnInitDone();
  // The type of the selected filter becomes current; a typed name whose
  // extension differs gets the type's extension.
  void OnTypeChange(const QString& filter);
  std::string GetPathName() const;
  // The type whose extension (m_strExts) a filter entry names; -1 for none.
  int FilterType(const QString& filter) const;

  // The file-type combo (1136) and the name box (1152) of the dialog.
  QComboBox* TypeCombo() const;
  QLineEdit* NameEdit() const;

  std::vector<std::string> m_strExts;
  int m_nType = 0;
};
