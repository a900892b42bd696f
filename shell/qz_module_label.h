#pragma once
// A module's label as the caption of a tab (the template box, the rights
// tabs of the operator dialog).

#include <QString>

#include <string>

// Qt reads "&" in a tab caption as the mark of a shortcut key: a label
// typed as "收&支" would show as "收支" with "支" underlined. Each "&" is
// doubled so that the caption shows the label as written.
inline QString QzModuleTabCaption(const std::string& label) {
  QString caption = QString::fromStdString(label);
  caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return caption;
}
