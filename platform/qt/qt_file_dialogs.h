#pragma once
// The texts of Qt's own file dialogs in the program's language. Qt's
// Chinese translation covers the dialog's captions and commands, but the
// file list takes its sizes ("14.65 KiB"), types ("Folder") and dates
// ("15 Dec 2024") from the system locale and from texts the translation
// lacks, and a label of the dialog whose mnemonic the program sets
// ("保存类型(&T)：") has no buddy, so it shows its "&".
//
// FitFileDialog gives one dialog a file list with Chinese sizes, types and
// dates and buddies for its labels; InstallFileDialogFitter does it for
// every widget-based file dialog of the application (the program's own and
// those Qt opens itself, such as the print dialog's), before it is shown.

#include <QIdentityProxyModel>
#include <QString>

class QApplication;
class QFileDialog;

namespace platform::qt {

// The file list of a file dialog (over its QFileSystemModel) with the size,
// type and date columns in Chinese.
class ChineseFileListModel : public QIdentityProxyModel {
  Q_OBJECT

 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
};

// "0 字节", "512 字节", "1.5 KB", "15 KB", "2 MB": one decimal below 10.
QString fileSizeText(qint64 bytes);

// Gives a widget-based file dialog the Chinese file list (when it has no
// proxy model of its own) and buddies for its labels.
void fitFileDialog(QFileDialog* dialog);

// Fits every file dialog of the application as it is first shown.
void installFileDialogFitter(QApplication& app);

}  // namespace platform::qt
