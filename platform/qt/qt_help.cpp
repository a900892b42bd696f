/*
 * Shows an HTML manual in its own window and turns topic strings into addresses within it. The
 * service resolves a topic through an index of the anchors found in the pages, creates the window
 * on demand and passes it the address. The window builds its contents tree from the same files
 * when it is constructed, and afterwards the browser's sourceChanged signal keeps the tree
 * selection and the title in step with the page. Scrolling within the current page bypasses that
 * signal, so openUrl then updates the selection itself.
 */
#include "platform/qt/qt_help.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace platform {

namespace {

// A file that cannot be opened reads as an empty page, which callers treat as one without title,
// headings or links.
QString readManualPage(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

// The address of a file of the manual's folder: qrc: for the embedded
// manual, file: for a folder on disk.
QUrl manualFileUrl(const QString& root, const QString& file) {
  const QString path = root + QLatin1Char('/') + file;
  // ":/qzhelp" and "index.html" give "qrc:/qzhelp/index.html".
  if (root.startsWith(QLatin1Char(':'))) return QUrl(QStringLiteral("qrc") + path);
  return QUrl::fromLocalFile(path);
}

// The page file and anchor of an address of the manual.
QString manualPageOf(const QUrl& url) { return url.path().section(QLatin1Char('/'), -1); }

// Headings of the contents: a page's title and its second-level headings
// that carry an anchor (<h2><a name="x"></a>Text</h2>).
struct ManualHeading {
  // Holds at least one name, since the heading pattern requires an anchor; buildContents relies on
  // this when it takes the first.
  QStringList anchors;
  QString text;
};

QString manualTitleOf(const QString& html) {
  static const QRegularExpression re(QStringLiteral("<title>([^<]*)</title>"));
  const auto m = re.match(html);
  return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// Matches headings that start with one or more empty named anchors followed by plain text. A
// heading with further markup inside its text is passed over.
std::vector<ManualHeading> manualHeadingsOf(const QString& html) {
  static const QRegularExpression re(
      QStringLiteral("<h2[^>]*>((?:\\s*<a name=\"[^\"]+\">\\s*</a>)+)([^<]*)</h2>"));
  // A repeated group keeps just its last repetition, so the whole run of anchors is captured and
  // split into names by this second pattern.
  static const QRegularExpression name(QStringLiteral("name=\"([^\"]+)\""));
  std::vector<ManualHeading> out;
  for (auto it = re.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    ManualHeading h{{}, m.captured(2).trimmed()};
    for (auto n = name.globalMatch(m.captured(1)); n.hasNext();) h.anchors << n.next().captured(1);
    out.push_back(h);
  }
  return out;
}

// The pages of the manual in the order of the contents page's links.
QStringList manualPages(const QString& root) {
  // The closing quote must follow ".html", so links with an anchor or into a subfolder do not
  // count as pages.
  static const QRegularExpression re(QStringLiteral("href=\"([A-Za-z0-9_-]+\\.html)\""));
  QStringList pages{QStringLiteral("index.html")};
  const QString index = readManualPage(root + QStringLiteral("/index.html"));
  for (auto it = re.globalMatch(index); it.hasNext();) {
    const QString page = it.next().captured(1);
    // A page linked twice keeps its first place, and links to files that do not exist are dropped.
    if (!pages.contains(page) && QFile::exists(root + QLatin1Char('/') + page)) pages << page;
  }
  return pages;
}

// The address an entry opens, set on page entries and heading entries alike.
constexpr int kManualUrlRole = Qt::UserRole + 1;
constexpr int kManualAnchorsRole = Qt::UserRole + 2;  // every anchor of a heading

}  // namespace

// ---- the window ---------------------------------------------------------

HelpWindow::HelpWindow(const QString& root, QWidget* parent) : QDialog(parent), root_(root) {
  setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  // The manual open does not keep the program running after its main window closed.
  setAttribute(Qt::WA_QuitOnClose, false);
  setObjectName(QStringLiteral("helpWindow"));

  back_ = new QToolButton(this);
  back_->setText(QStringLiteral("后退"));
  back_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
  // Both history buttons start disabled and follow the browser's availability signals connected
  // below.
  back_->setEnabled(false);
  forward_ = new QToolButton(this);
  forward_->setText(QStringLiteral("前进"));
  forward_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
  forward_->setEnabled(false);
  auto* home = new QToolButton(this);
  home->setText(QStringLiteral("目录"));
  auto* findLabel = new QLabel(QStringLiteral("查找(&F)："), this);
  find_ = new QLineEdit(this);
  find_->setObjectName(QStringLiteral("helpFind"));
  findLabel->setBuddy(find_);
  auto* findNextButton = new QToolButton(this);
  findNextButton->setText(QStringLiteral("查找下一个"));

  auto* bar = new QHBoxLayout;
  bar->addWidget(back_);
  bar->addWidget(forward_);
  bar->addWidget(home);
  bar->addSpacing(16);
  bar->addWidget(findLabel);
  bar->addWidget(find_, 1);
  bar->addWidget(findNextButton);

  contents_ = new QTreeWidget(this);
  contents_->setHeaderHidden(true);
  contents_->setObjectName(QStringLiteral("helpContents"));
  browser_ = new QTextBrowser(this);
  browser_->setObjectName(QStringLiteral("helpBrowser"));
  browser_->setOpenExternalLinks(true);
  // Lets the browser find images and pages that are named relative to the manual's folder.
  browser_->setSearchPaths({root_});
  auto* split = new QSplitter(this);
  split->addWidget(contents_);
  split->addWidget(browser_);
  split->setStretchFactor(1, 1);
  split->setSizes({220, 680});

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(split, 1);
  resize(940, 660);

  connect(back_, &QToolButton::clicked, browser_, &QTextBrowser::backward);
  connect(forward_, &QToolButton::clicked, browser_, &QTextBrowser::forward);
  connect(home, &QToolButton::clicked, this, [this] { openUrl(manualFileUrl(root_, QStringLiteral("index.html"))); });
  connect(browser_, &QTextBrowser::backwardAvailable, back_, &QToolButton::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QToolButton::setEnabled);
  // Links, history moves and setSource all arrive here, so the tree and title follow however the
  // page was reached.
  connect(browser_, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
    selectContentsEntry(url);
    updateTitle();
  });
  // Activation serves the keyboard and itemClicked the mouse; both lead to the stored address.
  connect(contents_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    openUrl(item->data(0, kManualUrlRole).toUrl());
  });
  connect(contents_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    openUrl(item->data(0, kManualUrlRole).toUrl());
  });
  connect(find_, &QLineEdit::returnPressed, this, [this] { findNext(); });
  connect(findNextButton, &QToolButton::clicked, this, [this] { findNext(); });
  buildContents();
}

// Reads the pages once and makes a top entry for a page with its headings as children. The tree
// owns the items.
void HelpWindow::buildContents() {
  contents_->clear();
  for (const QString& page : manualPages(root_)) {
    const QString html = readManualPage(root_ + QLatin1Char('/') + page);
    auto* top = new QTreeWidgetItem(contents_, {manualTitleOf(html)});
    top->setData(0, kManualUrlRole, manualFileUrl(root_, page));
    for (const ManualHeading& h : manualHeadingsOf(html)) {
      QUrl url = manualFileUrl(root_, page);
      url.setFragment(h.anchors.front());
      auto* item = new QTreeWidgetItem(top, {h.text});
      item->setData(0, kManualUrlRole, url);
      // All names are kept, so an address using a heading's second anchor still selects that
      // heading.
      item->setData(0, kManualAnchorsRole, h.anchors);
    }
  }
}

void HelpWindow::openUrl(const QUrl& url) {
  if (!url.isValid()) return;
  // For an anchor on the page already shown, scrolling is enough. The source does not change, so
  // no signal arrives, the selection is set here, and currentUrl keeps its earlier value.
  if (browser_->source().adjusted(QUrl::RemoveFragment) == url.adjusted(QUrl::RemoveFragment) &&
      !url.fragment().isEmpty()) {
    browser_->scrollToAnchor(url.fragment());
    selectContentsEntry(url);
    return;
  }
  browser_->setSource(url);
  if (!url.fragment().isEmpty()) browser_->scrollToAnchor(url.fragment());
}

QUrl HelpWindow::currentUrl() const { return browser_->source(); }

void HelpWindow::selectContentsEntry(const QUrl& url) {
  // Pages are compared by file name alone, so "qrc:/qzhelp/a.html#x" and the entry for a.html
  // match.
  const QString page = manualPageOf(url);
  QTreeWidgetItem* best = nullptr;
  for (int i = 0; i < contents_->topLevelItemCount() && !best; ++i) {
    QTreeWidgetItem* top = contents_->topLevelItem(i);
    if (manualPageOf(top->data(0, kManualUrlRole).toUrl()) != page) continue;
    // The page entry stands unless a heading below it carries the fragment.
    best = top;
    for (int j = 0; j < top->childCount() && !url.fragment().isEmpty(); ++j)
      if (top->child(j)->data(0, kManualAnchorsRole).toStringList().contains(url.fragment()))
        best = top->child(j);
  }
  // A page outside the contents leaves the selection as it was.
  if (!best) return;
  // Keeps this programmatic selection from sending the tree's signals.
  const QSignalBlocker block(contents_);
  contents_->setCurrentItem(best);
  if (best->parent()) best->parent()->setExpanded(true);
}

void HelpWindow::updateTitle() {
  const QString title = browser_->documentTitle();
  setWindowTitle(title.isEmpty() ? QStringLiteral("帮助主题") : QStringLiteral("帮助主题 - ") + title);
}

// Searches onward from the cursor, which the browser leaves on the last match, so repeated calls
// step through the page. After a miss the cursor goes to the top for one more try; if that fails
// too, it stays there.
bool HelpWindow::findNext() {
  const QString text = find_->text();
  if (text.isEmpty()) return false;
  if (browser_->find(text)) return true;
  QTextCursor start(browser_->document());
  browser_->setTextCursor(start);
  return browser_->find(text);
}

// ---- the service --------------------------------------------------------

QtHelpService::QtHelpService(QString root) : root_(std::move(root)) {}

// The window is created without a parent, so the service deletes it. The QPointer is null if it
// was never made or is already gone.
QtHelpService::~QtHelpService() { delete window_.data(); }

QUrl QtHelpService::pageUrl(const QString& page, const QString& anchor) const {
  QUrl url = manualFileUrl(root_, page);
  if (!anchor.isEmpty()) url.setFragment(anchor);
  return url;
}

// Scans the folder on first use and keeps the result; the members are mutable because const
// lookups trigger this. The flag is set before the scan, so an empty or unreadable folder is not
// scanned again.
void QtHelpService::indexAnchors() const {
  if (indexed_) return;
  indexed_ = true;
  static const QRegularExpression re(QStringLiteral("<a name=\"([^\"]+)\""));
  // Covers all HTML files of the folder, linked from the contents page or not. Name order settles
  // duplicates: emplace keeps the first, so an anchor in both a.html and b.html leads to a.html.
  const QStringList pages = QDir(root_).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
  for (const QString& page : pages) {
    const QString html = readManualPage(root_ + QLatin1Char('/') + page);
    for (auto it = re.globalMatch(html); it.hasNext();) anchors_.emplace(it.next().captured(1), page);
  }
}

bool QtHelpService::hasAnchor(const QString& anchor) const {
  indexAnchors();
  return anchors_.count(anchor) > 0;
}

// Tries the topic's prefix first and otherwise reads it as a page file with an optional anchor. An
// empty QUrl means nothing was found and becomes the contents page at the end, so callers need not
// handle a miss.
QUrl QtHelpService::resolve(const std::string& topic) const {
  indexAnchors();
  const QUrl contents = pageUrl(QStringLiteral("index.html"));
  const QString t = QString::fromStdString(topic).trimmed();
  auto anchored = [this](const QString& anchor) -> QUrl {
    auto it = anchors_.find(anchor);
    return it == anchors_.end() ? QUrl() : pageUrl(it->second, anchor);
  };
  QUrl found;
  if (t.startsWith(QStringLiteral("dialog:"))) {
    found = anchored(QStringLiteral("dlg-") + t.mid(7).trimmed());
  } else if (t.startsWith(QStringLiteral("anchor:"))) {
    found = anchored(t.mid(7).trimmed());
  } else if (t.startsWith(QStringLiteral("keyword:"))) {
    // Lower case matches the manual's "fn-" and "var-" anchors, as index lookups are
    // case-sensitive. "keyword:#Abc" looks for "var-abc", then "variables"; "keyword:XmAbc" looks
    // for "fn-xmabc", then "fn-xm".
    const QString word = t.mid(8).trimmed().toLower();
    if (word.startsWith(QLatin1Char('#'))) {
      found = anchored(QStringLiteral("var-") + word.mid(1));
      if (found.isEmpty()) found = anchored(QStringLiteral("variables"));
    } else if (!word.isEmpty()) {
      found = anchored(QStringLiteral("fn-") + word);
      if (found.isEmpty() && word.startsWith(QStringLiteral("xm"))) found = anchored(QStringLiteral("fn-xm"));
    }
  } else if (!t.isEmpty()) {
    const QString page = t.section(QLatin1Char('#'), 0, 0);
    const QString anchor = t.section(QLatin1Char('#'), 1);
    // The page must exist, but its anchor is not checked against the index.
    if (QFile::exists(root_ + QLatin1Char('/') + page)) found = pageUrl(page, anchor);
  }
  return found.isEmpty() ? contents : found;
}

void QtHelpService::showHelp(const std::string& topic) {
  // Closing merely hides the window, so later requests reuse it with its history.
  if (!window_) window_ = new HelpWindow(root_);
  QWidget* modal = QApplication::activeModalWidget();
  // A modal dialog blocks input to other windows, so help opened over one must be modal itself to
  // be usable.
  const Qt::WindowModality wanted = modal && modal != window_ ? Qt::ApplicationModal : Qt::NonModal;
  if (window_->windowModality() != wanted) {
    // Qt applies a changed modality when a window is next shown, so a visible one is hidden first.
    window_->hide();
    window_->setWindowModality(wanted);
  }
  window_->openUrl(resolve(topic));
  window_->show();
  // The window may already be open behind others, where show alone would not bring it forward.
  window_->raise();
  window_->activateWindow();
}

}  // namespace platform
