/*
 * Loads Qt's own catalogue for a fixed zh_CN locale and installs it in the application.
 */
#include "shell/qz_qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool QzInstallQtTranslations(QCoreApplication& app, const QString& folder) {
  const QString from =
      folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
  // The application is the parent and so frees it; installTranslator takes no ownership.
  auto* translator = new QTranslator(&app);
  if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                        QStringLiteral("_"), from) ||
      translator->isEmpty()) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}
