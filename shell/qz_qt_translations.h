#pragma once
// Qt's own texts (the file and print dialogs' labels and columns, the
// standard context menus of edits) in Chinese, as the rest of the interface,
// whatever the system's language.

#include <QString>

class QCoreApplication;

// Loads Qt's Chinese translation ("qtbase_zh_CN.qm") from `folder` (empty:
// the folder Qt keeps its translations in) and installs it in `app`. False,
// with nothing installed, when the file is not there: Qt's texts then stay
// English.
bool QzInstallQtTranslations(QCoreApplication& app, const QString& folder = QString());
