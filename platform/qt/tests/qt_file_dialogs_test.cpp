/*
 * Checks the size texts on their own and then a complete file dialog over a temporary folder
 * holding one file and one subfolder. The fitter is installed on the application before the dialog
 * is created, and the dialog is then inspected through its proxy model. The file system model
 * fills in the background, so the test waits for rows and sizes before it reads them.
 */
#include "platform/qt/qt_file_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "testsupport/temp_dir.h"

namespace {

using platform::qt::fileSizeText;

TEST(QtFileDialogs, SizesInChineseUnits) {
  // Units step at 1024, and a fraction shows only for some values: 1536 / 1024 gives 1.5 KB, while
  // 15000 / 1024 is about 14.6 and shows as 15 KB.
  const struct {
    qint64 bytes;
    const char* text;
  } cases[] = {{0, "0 字节"},   {1023, "1023 字节"},         {1024, "1 KB"},
               {1536, "1.5 KB"}, {15000, "15 KB"},            {204800, "200 KB"},
               {2 * 1024 * 1024, "2 MB"}, {1610612736, "1.5 GB"}};
  for (const auto& c : cases) EXPECT_EQ(fileSizeText(c.bytes).toStdString(), c.text) << c.bytes;
}

// A file dialog of the program shows its file list, whatever the system's
// locale (the tests run in the C locale), with Chinese sizes, types and
// dates, and its labels' mnemonics instead of "&".
TEST(QtFileDialogs, DialogsShowTheirFileListInChinese) {
  qztest::TempDir dir{"qzfiledlg"};
  std::filesystem::create_directory(dir.path() / "备份");
  {
    std::ofstream out(dir.file("现金日记账.txt"));
    out << std::string(15000, 'x');
  }
  platform::qt::installFileDialogFitter(*qApp);
  platform::qt::installFileDialogFitter(*qApp);  // once is enough: no second fitter

  QFileDialog dialog(nullptr, QStringLiteral("另存为"), QString::fromStdString(dir.path().string()));
  // Qt's own dialog is needed: a native one would not offer the models and child widgets examined
  // below.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setViewMode(QFileDialog::Detail);
  dialog.setLabelText(QFileDialog::FileType, QStringLiteral("保存类型(&T)："));
  dialog.setNameFilters({QStringLiteral("文本文件(*.txt)"), QStringLiteral("所有文件(*)")});
  dialog.resize(640, 360);
  dialog.show();
  // The Chinese texts are read from this proxy; the file system model beneath it is needed to find
  // entries by path.
  auto* list = qobject_cast<QIdentityProxyModel*>(dialog.proxyModel());
  ASSERT_NE(list, nullptr);
  auto* files = qobject_cast<QFileSystemModel*>(list->sourceModel());
  ASSERT_NE(files, nullptr);
  const QModelIndex root = files->index(QString::fromStdString(dir.path().string()));
  // Two rows are the folder and the text file; the wait gives up after 10 seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return files->rowCount(root) == 2; }, 10000));

  // An index belongs to one model, so the source index is mapped before the proxy is asked for its
  // columns.
  const QModelIndex txt = list->mapFromSource(files->index(QString::fromStdString(dir.file("现金日记账.txt"))));
  const QModelIndex folder = list->mapFromSource(files->index(QString::fromStdString(dir.file("备份"))));
  ASSERT_TRUE(txt.isValid());
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->index(txt.row(), 1, txt.parent()).data().toString() != ""; }, 10000));
  EXPECT_EQ(list->index(txt.row(), 1, txt.parent()).data().toString().toStdString(), "15 KB");
  EXPECT_EQ(list->index(txt.row(), 2, txt.parent()).data().toString().toStdString(), "TXT 文件");
  const QString date = list->index(txt.row(), 3, txt.parent()).data().toString();
  // Only the shape of the date is checked, since the file is written during the test and its time
  // differs with each run.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}$")).match(date).hasMatch())
      << date.toStdString();
  // A folder has a type but an empty size.
  EXPECT_EQ(list->index(folder.row(), 1, folder.parent()).data().toString().toStdString(), "");
  EXPECT_EQ(list->index(folder.row(), 2, folder.parent()).data().toString().toStdString(), "文件夹");
  EXPECT_EQ(list->headerData(1, Qt::Horizontal).toString().toStdString(), "大小");

  // These are the object names Qt gives to the widgets inside its file dialog.
  auto* typeLabel = dialog.findChild<QLabel*>(QStringLiteral("fileTypeLabel"));
  ASSERT_NE(typeLabel, nullptr);
  // The label's mnemonic moves the focus to its buddy, so the two must stay linked.
  EXPECT_EQ(typeLabel->buddy(), dialog.findChild<QWidget*>(QStringLiteral("fileTypeCombo")));
  // A picture is saved only when the environment names a directory for it.
  if (const char* shots = std::getenv("QZ_SCREENSHOT_DIR"))
    dialog.grab().save(QString::fromUtf8(shots) + QStringLiteral("/file_dialog_texts.png"));
  dialog.reject();
}

}  // namespace
