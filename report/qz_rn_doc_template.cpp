/*
 * Opens reports, from a file or the database, each in a window of its own. The file dialog calls
 * the free OpenReport once per chosen path; that finds the report template among the application's
 * templates and hands over to its member. The member creates document and frame, sets the report's
 * fields, then loads or starts the report and shows it. When a step fails after both exist, the
 * frame is destroyed before the document is released.
 */
#include "report/qz_rn_doc_template.h"

#include <QApplication>

#include "foundation/qz_app_services.h"
#include "platform/framework/application.h"
#include "platform/framework/child_frame.h"
#include "platform/services/services.h"
#include "report/qz_rn_doc.h"
#include "report/qz_rn_file_dlg.h"

namespace {

void CannotCreate() {
  const std::string caption =
      platform::Application::instance() ? platform::Application::instance()->title() : std::string();
  platform::messageBox(platform::kCannotCreateDocument, caption, platform::MsgButtons::Ok,
                       platform::MsgIcon::Error);
}

// Qt keeps override cursors on a stack, so each one set needs its restore; the destructor gives it
// on an exception too.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

CQzrnDoc* CQzrnDocTemplate::OpenReport(const char* path, bool bSaveToDb, int nNo, const std::string& sSubNo,
                                       bool bReadOnly, bool bMakeVisible) {
  auto* doc = dynamic_cast<CQzrnDoc*>(createNewDocument());
  if (!doc) {
    CannotCreate();
    return nullptr;
  }
  platform::Document::Use use(doc);
  const bool autoDelete = doc->autoDelete();
  // Automatic deletion is off only while the frame is made; the old setting is back before the
  // result is checked.
  doc->setAutoDelete(false);
  platform::ChildFrame* frame = createNewFrame(doc, nullptr);
  doc->setAutoDelete(autoDelete);
  if (!frame) {
    CannotCreate();
    doc->release();
    return nullptr;
  }
  // Set before onOpenDocument or onNewDocument runs, so that both find them in place.
  doc->m_nNo = nNo;
  doc->m_bSaveToDb = bSaveToDb;
  doc->m_sSubNo = sSubNo;
  doc->m_bReadOnly = bReadOnly;
  const std::string file = path ? path : "";
  // A database report exists when its number is 0 or more, a file report when it has a path;
  // otherwise a new one is started.
  const bool existing = bSaveToDb ? nNo >= 0 : !file.empty();
  if (existing) {
    bool opened;
    try {
      WaitCursor wait;
      opened = doc->onOpenDocument(file);
    } catch (...) {
      // A database error: nothing of the window stays; the caller shows it.
      frame->destroyFrame();
      doc->release();
      throw;
    }
    if (!opened) {
      frame->destroyFrame();
      doc->release();
      return nullptr;
    }
    doc->setPathName(file, true);
  } else {
    doc->setPathName(file, false);
    if (!bMakeVisible) doc->setEmbedded(true);
    if (!doc->onNewDocument()) {
      frame->destroyFrame();
      doc->release();
      return nullptr;
    }
    countUntitled();
  }
  QzAppServices& shell = QzGetApp();
  shell.ShowTemplateBox(false);
  shell.ShowMainBars(false);
  initialUpdateFrame(frame, doc, bMakeVisible);
  return doc;
}

CQzrnDoc* OpenReport(const char* path, bool bSaveToDb, int nNo, const std::string& sSubNo, bool bReadOnly) {
  if (platform::Application* app = platform::Application::instance())
    for (const auto& t : app->docTemplates())
      if (auto* report = dynamic_cast<CQzrnDocTemplate*>(t.get()))
        return report->OpenReport(path, bSaveToDb, nNo, sSubNo, bReadOnly, true);
  platform::messageBox("没有安装报表处理模块！", "", platform::MsgButtons::Ok, platform::MsgIcon::Error);
  return nullptr;
}

void OpenReportFileDialog() {
  QzrnFileRequest request;
  request.filter = std::string("Ravonel报表文件(*.QDX;*.RVN)|*.QDX;*.RVN|") +
                   "Ravonel报表子表文件(*.QDX)|*.QDX|" + "Ravonel报表文件(*.RVN)|*.RVN||";
  request.multiple = true;
  request.readOnlyBox = true;
  request.title = "打开报表文件";
  request.defaultExt = "QDX";
  QzrnFileAnswer answer;
  if (!QzrnChooseFiles(request, answer)) return;
  // A file that fails to open returns null and does not stop the ones after it.
  for (const std::string& p : answer.paths) OpenReport(p.c_str(), false, -1, "", answer.readOnly);
}
