/*
 * Puts Chinese texts into Qt's widget-based file dialogs by slipping a proxy model between a
 * dialog's file system model and its view. An event filter on the application catches the Polish
 * event of a QFileDialog and hands the dialog to fitFileDialog, which installs the proxy and ties
 * labels to their input widgets. Cell texts are built when the view asks for them. A dialog can be
 * fitted more than once, since an existing proxy or buddy is left as it is.
 */
#include "platform/qt/qt_file_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>

namespace platform::qt {

namespace {

// The columns of QFileSystemModel.
enum FileColumn { kNameColumn = 0, kSizeColumn = 1, kTypeColumn = 2, kDateColumn = 3 };

// One number with at most one decimal, a trailing ".0" dropped.
QString oneDecimal(double value) {
  // The limit is tested before rounding: 1.46 gives "1.5", 14.65 gives "15", and 2.0 gives "2.0",
  // which is cut to "2".
  QString text = QString::number(value, 'f', value < 10 ? 1 : 0);
  if (text.endsWith(QStringLiteral(".0"))) text.chop(2);
  return text;
}

// Fits dialogs as they are polished, before their first showing.
class FileDialogFitter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Polish)
      if (auto* dialog = qobject_cast<QFileDialog*>(watched)) fitFileDialog(dialog);
    // The base class returns false, so the dialog still receives its Polish event.
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

QString fileSizeText(qint64 bytes) {
  if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" 字节");
  const char* units[] = {"KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1024;
  int unit = 0;
  // Stops at TB, the last entry of units; larger values stay in that unit.
  while (value >= 1024 && unit < 3) {
    value /= 1024;
    ++unit;
  }
  return oneDecimal(value) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QVariant ChineseFileListModel::data(const QModelIndex& index, int role) const {
  auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
  // Icons, edit values and other roles must stay those of the source model.
  if (role != Qt::DisplayRole || !files || !index.isValid())
    return QIdentityProxyModel::data(index, role);
  // The file system model accepts its own indexes, not those of the proxy.
  const QModelIndex source = mapToSource(index);
  switch (index.column()) {
    case kSizeColumn:
      return files->isDir(source) ? QString() : fileSizeText(files->size(source));
    case kTypeColumn: {
      if (files->isDir(source)) return QStringLiteral("文件夹");
      // The part after the last dot: "a.tar.gz" is shown as "GZ 文件".
      const QString suffix = files->fileInfo(source).suffix();
      return suffix.isEmpty() ? QStringLiteral("文件") : suffix.toUpper() + QStringLiteral(" 文件");
    }
    case kDateColumn:
      return files->lastModified(source).toString(QStringLiteral("yyyy/MM/dd HH:mm"));
    default:
      return QIdentityProxyModel::data(index, role);
  }
}

QVariant ChineseFileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
    switch (section) {
      case kNameColumn: return QStringLiteral("名称");
      case kSizeColumn: return QStringLiteral("大小");
      case kTypeColumn: return QStringLiteral("类型");
      case kDateColumn: return QStringLiteral("修改日期");
      default: break;
    }
  }
  return QIdentityProxyModel::headerData(section, orientation, role);
}

void fitFileDialog(QFileDialog* dialog) {
  if (!dialog) return;
  // A native dialog has no widgets of its own to fit.
  if (!dialog->findChild<QFileSystemModel*>()) return;
  // The dialog is the proxy's parent and deletes it.
  if (!dialog->proxyModel()) dialog->setProxyModel(new ChineseFileListModel(dialog));
  const struct {
    const char* label;
    const char* buddy;
  } pairs[] = {{"lookInLabel", "lookInCombo"},
               {"fileNameLabel", "fileNameEdit"},
               {"fileTypeLabel", "fileTypeCombo"}};
  for (const auto& p : pairs) {
    auto* label = dialog->findChild<QLabel*>(QLatin1String(p.label));
    auto* buddy = dialog->findChild<QWidget*>(QLatin1String(p.buddy));
    if (label && buddy && !label->buddy()) label->setBuddy(buddy);
  }
}

void installFileDialogFitter(QApplication& app) {
  static const char* kName = "qzFileDialogFitter";
  // The object name marks an application that already has the filter, so a second call adds
  // nothing.
  if (app.findChild<QObject*>(QLatin1String(kName), Qt::FindDirectChildrenOnly)) return;
  auto* fitter = new FileDialogFitter(&app);
  fitter->setObjectName(QLatin1String(kName));
  app.installEventFilter(fitter);
}

}  // namespace platform::qt
