#include "shell/qz_qt_translations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTranslator>

#include "testsupport/temp_dir.h"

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
