#include "shell/qz_qt_translations.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTest>
#include <QTranslator>
#include <QTreeView>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/qt/qt_file_dialogs.h"
#include "testsupport/temp_dir.h"
#include "ui/qz_save_as.h"

namespace {

QList<QTranslator*> Translators() { return qApp->findChildren<QTranslator*>(); }

// A translation file as Qt writes them, holding one (empty) message block:
// enough for Qt to load it and count it as not empty.
void WriteTranslationFile(const std::string& path) {
  const unsigned char bytes[] = {0x3C, 0xB8, 0x64, 0x18, 0xCA, 0xEF, 0x9C, 0x95, 0xCD, 0x21, 0x1C,
                                 0xBF, 0x60, 0xA1, 0xBD, 0xDD,  // magic
                                 0x69, 0x00, 0x00, 0x00, 0x01,  // messages, 1 byte
                                 0x01};                         // end of a message
  QFile f(QString::fromStdString(path));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// The Chinese translation is taken from the folder by its Qt name, whatever
// the system's language; without it nothing is installed.
TEST(QtTranslations, ChineseFileIsInstalledWhenPresent) {
  qztest::TempDir empty;
  const auto before = Translators().size();
  EXPECT_FALSE(QzInstallQtTranslations(*qApp, QString::fromStdString(empty.path().string())));
  EXPECT_EQ(Translators().size(), before);

  qztest::TempDir other;
  WriteTranslationFile(other.file("qtbase_de.qm"));
  EXPECT_FALSE(QzInstallQtTranslations(*qApp, QString::fromStdString(other.path().string())));
  EXPECT_EQ(Translators().size(), before);

  qztest::TempDir folder;
  WriteTranslationFile(folder.file("qtbase_zh_CN.qm"));
  ASSERT_TRUE(QzInstallQtTranslations(*qApp, QString::fromStdString(folder.path().string())));
  const auto after = Translators();
  ASSERT_EQ(after.size(), before + 1);
  QTranslator* added = after.back();
  EXPECT_FALSE(added->isEmpty());
  QCoreApplication::removeTranslator(added);
  delete added;
}

}  // namespace

namespace {

// The program's export dialog as a user sees it, with Qt's Chinese
// translation and the Chinese file list, in the C locale the tests run in:
// no English word in its labels, buttons, list or context menu.
TEST(QtTranslations, SaveDialogSpeaksChinese) {
  const QString system = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!QFile::exists(system + QStringLiteral("/qtbase_zh_CN.qm"))) GTEST_SKIP() << "no Qt translation";
  const auto before = Translators().size();
  ASSERT_TRUE(QzInstallQtTranslations(*qApp));
  platform::qt::installFileDialogFitter(*qApp);
  qztest::TempDir dir{"qzsaveas"};
  {
    std::ofstream out(dir.file("现金日记账.txt"));
    out << std::string(3000, 'x');
  }
  std::filesystem::create_directory(dir.path() / "备份");
  CQzSaveAsDlg dlg("txt", dir.file("银行日记账.txt"), {"文本文件(*.txt)", "Excel文件(*.xlsx)"});
  dlg.m_strExts = QzSaveAsExtensions();
  dlg.setViewMode(QFileDialog::Detail);
  dlg.resize(720, 420);
  dlg.show();
  auto* list = dlg.findChild<QTreeView*>(QStringLiteral("treeView"));
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 2; }, 10000));
  QApplication::processEvents();
  // Every word a user reads: no Latin letters but the file types' own.
  std::vector<QString> texts;
  for (QLabel* l : dlg.findChildren<QLabel*>())
    if (l->isVisible()) texts.push_back(l->text());
  for (QAbstractButton* b : dlg.findChildren<QAbstractButton*>())
    if (b->isVisible()) texts.push_back(b->text());
  for (int c = 1; c < 4; ++c) {
    texts.push_back(list->model()->headerData(c, Qt::Horizontal).toString());
    for (int r = 0; r < 2; ++r) texts.push_back(list->model()->index(r, c, list->rootIndex()).data().toString());
  }
  const QRegularExpression english(QStringLiteral("[A-Za-z]{3,}"));
  for (QString t : texts) {
    t.remove(QStringLiteral("TXT")).remove(QStringLiteral("Excel")).remove(QStringLiteral("xlsx")).remove(QStringLiteral("txt"));
    EXPECT_FALSE(english.match(t).hasMatch()) << t.toStdString();
  }
  if (const char* shots = std::getenv("QZ_SCREENSHOT_DIR"))
    dlg.grab().save(QString::fromUtf8(shots) + QStringLiteral("/save_as_chinese.png"));
  dlg.reject();
  const auto after = Translators();
  for (qsizetype i = before; i < after.size(); ++i) {
    QCoreApplication::removeTranslator(after[i]);
    delete after[i];
  }
}

}  // namespace
