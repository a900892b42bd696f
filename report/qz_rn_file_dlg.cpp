/*
 * Shows Qt's own file dialog for report files and hands back the chosen paths with the state of
 * the read-only box. QzrnChooseFiles builds the dialog from a request, runs it and fills the
 * answer once the user confirms. The constructor turns the '|' filter string into Qt name filters
 * and adds the box under the dialog's grid. m_bReadOnly carries the box's state: showEvent copies
 * it into the box and accept copies it back.
 */
#include "report/qz_rn_file_dlg.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QRegularExpression>
#include <QShowEvent>

#include "platform/framework/application.h"
#include "platform/framework/main_frame.h"
#include "platform/qt/qt_text.h"

namespace {

using platform::qt::qs;

QWidget* MainWindow() {
  platform::Application* app = platform::Application::instance();
  return app ? app->mainFrame() : nullptr;
}

}  // namespace

// Takes the parts in pairs of description and patterns; an unpaired last part is ignored. "Report
// (*.RNX)|*.RNX|" is cut at its '(' to "Report " and gives "Report (*.RNX *.rnx)".
QStringList CQzrnFileDialog::NameFilters(const std::string& filter) {
  const QStringList parts = qs(filter).split('|');
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString desc = parts[i];
    // An empty description ends the list, as in a filter closed by "||".
    if (desc.isEmpty()) break;
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
      patterns << p.trimmed();
      if (p.toLower() != p) patterns << p.trimmed().toLower();
    }
    // The description's own pattern list is replaced by the blank-separated
    // list the dialog reads.
    QString name = desc;
    const qsizetype open = name.lastIndexOf('(');
    if (open > 0 && name.endsWith(')')) name = name.left(open);
    out << name + "(" + patterns.join(' ') + ")";
  }
  return out;
}

CQzrnFileDialog::CQzrnFileDialog(bool bOpen, const std::string& defaultExt, const std::string& fileName,
                                 bool bMultiple, const std::string& filter, QWidget* parent)
    : QFileDialog(parent ? parent : MainWindow()) {
  // Has to precede the use of layout() below: a native dialog offers no Qt grid to which the box
  // could be added.
  setOption(QFileDialog::DontUseNativeDialog, true);
  setAcceptMode(bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  setFileMode(bOpen ? (bMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile)
                    : QFileDialog::AnyFile);
  setLabelText(QFileDialog::LookIn, bOpen ? QStringLiteral("查找范围：") : QStringLiteral("保存在："));
  setLabelText(QFileDialog::FileName, QStringLiteral("文件名(&N)："));
  setLabelText(QFileDialog::FileType, bOpen ? QStringLiteral("文件类型(&T)：") : QStringLiteral("保存类型(&T)："));
  setLabelText(QFileDialog::Accept, bOpen ? QStringLiteral("打开(&O)") : QStringLiteral("保存(&S)"));
  setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
  setNameFilters(NameFilters(filter));
  setDefaultSuffix(qs(defaultExt));
  if (!fileName.empty()) {
    const QFileInfo info(qs(fileName));
    // A bare name has the path "." and leaves the directory alone; "a/b.x" opens directory "a"
    // with "b.x" selected.
    if (!info.path().isEmpty() && info.path() != ".") setDirectory(info.path());
    selectFile(info.fileName());
  }
  // Template 846: a separator line and the read-only box below the
  // dialog's own controls.
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    const int row = grid->rowCount();
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, row, 0, 1, grid->columnCount());
    m_pReadOnly = new QCheckBox(QStringLiteral("以只读方式打开"), this);
    m_pReadOnly->setProperty("qzId", IDC_READONLY);
    m_pReadOnly->setObjectName(QStringLiteral("readOnly1089"));
    grid->addWidget(m_pReadOnly, row + 1, 0, 1, grid->columnCount());
  }
}

void CQzrnFileDialog::showEvent(QShowEvent* event) {
  if (m_pReadOnly) m_pReadOnly->setChecked(m_bReadOnly);
  QFileDialog::showEvent(event);
}

void CQzrnFileDialog::accept() {
  // Read before the base call, which may close the dialog. If that call keeps it open, the next
  // confirmation reads the box again.
  if (m_pReadOnly) m_bReadOnly = m_pReadOnly->isChecked();
  QFileDialog::accept();
}

std::vector<std::string> CQzrnFileDialog::GetPathNames() const {
  std::vector<std::string> out;
  for (const QString& f : selectedFiles()) out.push_back(f.toStdString());
  return out;
}

bool QzrnChooseFiles(const QzrnFileRequest& request, QzrnFileAnswer& answer) {
  CQzrnFileDialog dlg(!request.save, request.defaultExt, request.fileName, request.multiple, request.filter);
  if (!request.title.empty()) dlg.setWindowTitle(qs(request.title));
  // A hidden box stays unchecked, because showEvent sets it from the initial false of m_bReadOnly,
  // so answer.readOnly comes out false.
  if (!request.readOnlyBox && dlg.ReadOnlyBox()) dlg.ReadOnlyBox()->hide();
  // On cancel the caller's answer keeps what it held.
  if (dlg.exec() != QDialog::Accepted) return false;
  answer.paths = dlg.GetPathNames();
  answer.readOnly = dlg.m_bReadOnly;
  return !answer.paths.empty();
}
