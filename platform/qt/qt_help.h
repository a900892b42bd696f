#pragma once
// The manual in a help window of our own: HTML pages shown in a text
// browser, a contents tree built from the pages' headings, back and
// forward, and a find box. The pages live in one folder (the embedded
// manual ":/qzhelp", or any folder given); topics are resolved through the
// anchors the pages carry:
//   "dlg-<id>"  the place where a dialog is described;
//   "form-<kind>" the place where a kind of ledger document is described;
//   "fn-<name>" a formula function (lower case; "fn-xm" the ledger's xm
//               functions);
//   "var-<name>" and "variables" the formula variables.
// index.html is the contents page; its links give the order of the pages.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <map>
#include <string>

#include "platform/services/help.h"

class QLineEdit;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;

namespace platform {

// The folder of the manual that is built into the program.
inline constexpr const char* kManualRoot = ":/qzhelp";

class HelpWindow : public QDialog {
  Q_OBJECT

 public:
  explicit HelpWindow(const QString& root, QWidget* parent = nullptr);

  // Shows a page (with its anchor) and selects its entry in the contents.
  void openUrl(const QUrl& url);
  QUrl currentUrl() const;

  QTextBrowser* browser() const { return browser_; }
  QTreeWidget* contents() const { return contents_; }
  QLineEdit* findBox() const { return find_; }
  // Finds the find box's text after the cursor, from the top again at the
  // end; false when the page does not hold it.
  bool findNext();

 private:
  void buildContents();
  void selectContentsEntry(const QUrl& url);
  void updateTitle();

  QString root_;
  QTextBrowser* browser_;
  QTreeWidget* contents_;
  QLineEdit* find_;
  QToolButton* back_;
  QToolButton* forward_;
};

class QtHelpService : public HelpService {
 public:
  explicit QtHelpService(QString root = QString::fromLatin1(kManualRoot));
  ~QtHelpService() override;
  QtHelpService(const QtHelpService&) = delete;
  QtHelpService& operator=(const QtHelpService&) = delete;

  // Opens the window at the topic. Over a modal dialog the window is modal
  // too, so that it can be read and scrolled while the dialog waits.
  void showHelp(const std::string& topic) override;

  // The page (and anchor) a topic opens; the contents page when the manual
  // has no such topic.
  QUrl resolve(const std::string& topic) const;
  // The address of a page of the manual, with an optional anchor.
  QUrl pageUrl(const QString& page, const QString& anchor = {}) const;
  // Whether the manual has the anchor.
  bool hasAnchor(const QString& anchor) const;

  // The window, null until the first request.
  HelpWindow* window() const { return window_; }

 private:
  void indexAnchors() const;

  QString root_;
  mutable std::map<QString, QString> anchors_;  // anchor -> page file
  mutable bool indexed_ = false;
  QPointer<HelpWindow> window_;
};

}  // namespace platform
