#include "forms/qz_doc_template.h"

#include "forms/qz_doc.h"
#include "forms/form_child_frm.h"
#include "forms/qz_public_sheet.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_format.h"
#include "platform/db/error.h"
#include "platform/framework/application.h"
#include "platform/framework/child_frame.h"
#include "platform/framework/main_frame.h"
#include "platform/services/services.h"

namespace {

void CannotCreate() {
  platform::Application* app = platform::Application::instance();
  platform::messageBox(platform::kCannotCreateDocument, app ? app->title() : std::string(),
                       platform::MsgButtons::Ok, platform::MsgIcon::Error);
}

// Owns a document (and its frame) until the opening hands them over: on
// every other way out, failures and exceptions included, the frame is
// destroyed and the document released without running its closing hooks.
class OpeningGuard {
 public:
  explicit OpeningGuard(CQzDoc* doc) : doc_(doc) {}
  ~OpeningGuard() {
    if (!doc_) return;
    doc_->setAutoDelete(false);  // no closing hooks for a document never shown
    if (frame_) frame_->destroyFrame();
    doc_->release();
  }
  OpeningGuard(const OpeningGuard&) = delete;
  OpeningGuard& operator=(const OpeningGuard&) = delete;

  CQzDoc* doc() const { return doc_; }
  void setFrame(platform::ChildFrame* frame) { frame_ = frame; }
  CQzDoc* handOver() {
    CQzDoc* d = doc_;
    doc_ = nullptr;
    return d;
  }

 private:
  CQzDoc* doc_;
  platform::ChildFrame* frame_ = nullptr;
};

// Runs an opening; when another program keeps the data file past the wait
// (an instance in the middle of a save), says so and opens nothing. The
// opening's guard has already let go of whatever it had made.
template <class Open>
CQzDoc* OpenUnlessBusy(const CQzTemplateEntry& entry, Open&& open) {
  try {
    return open();
  } catch (const platform::db::Error& e) {
    if (!platform::db::isBusy(e)) throw;
    platform::Application* app = platform::Application::instance();
    platform::messageBox(
        StrFormat("数据文件正被其他用户使用（可能正在存盘），暂时不能打开“%s”，请稍后再试。",
                  entry.sTitle),
        app ? app->title() : std::string(), platform::MsgButtons::Ok, platform::MsgIcon::Warning);
    return nullptr;
  }
}

}  // namespace

CQzDocTemplate::CQzDocTemplate(int resourceId, DocumentFactory newDocument, FrameFactory newFrame,
                               ViewFactory newView, int nFlag, bool bCopies)
    : platform::DocTemplate(resourceId, std::move(newDocument), std::move(newFrame),
                            std::move(newView)),
      m_nFlag(nFlag),
      m_bCopies(bCopies) {}

void CQzDocTemplate::AddEntry(int nForm, const std::string& title, const std::string& note,
                              int bOpenOnly, const std::string& power, int icon, int bDeletable) {
  CQzTemplateEntry e;
  e.nForm = nForm;
  e.sTitle = title;
  e.sNote = note.empty() ? title : note;
  e.bOpenOnly = bOpenOnly;
  e.sPower = power;
  e.nIcon = icon;
  e.bEnabled = 1;
  e.bDeletable = bDeletable;
  m_arEntries.push_back(e);
}

platform::ChildFrame* CQzDocTemplate::createNewFrame(platform::Document* doc,
                                                     platform::ChildFrame* other) {
  // The frame is created with the template's resource id (tool bar,
  // accelerators and shared menu of the kind).
  return platform::DocTemplate::createNewFrame(doc, other);
}

CQzDoc* CQzDocTemplate::MakeDocument(const CQzTemplateEntry& entry, bool bOpen) {
  platform::Document* made = createNewDocument();
  auto* doc = dynamic_cast<CQzDoc*>(made);
  if (!doc) {
    if (made) made->release();
    CannotCreate();
    return nullptr;
  }
  doc->m_nSoft = m_nSoft;
  doc->m_entry = entry;
  doc->m_nFlag = m_nFlag;
  doc->m_bOpen = bOpen ? 1 : 0;
  return doc;
}

CQzDoc* CQzDocTemplate::OpenEntry(const CQzTemplateEntry& entry, bool bOpen, bool bMakeVisible,
                                  bool bProps) {
  return OpenUnlessBusy(entry, [&]() -> CQzDoc* {
    OpeningGuard guard(MakeDocument(entry, bOpen));
    CQzDoc* doc = guard.doc();
    if (!doc) return nullptr;
    doc->InitDocument();
    if (!bProps && !doc->QueryParameters(bOpen ? 1 : 0)) return nullptr;
    doc->LoadTemplate();
    if (!bProps) return OpenEntryDocument(bOpen, guard.handOver(), bMakeVisible);
    if (doc->CanEditTemplate()) {
      CQzPublicSheet sheet(doc, "文档属性");
      sheet.DoModal();
    }
    return nullptr;
  });
}

CQzDoc* CQzDocTemplate::OpenEntryWithParams(const CQzTemplateEntry& entry,
                                            const std::vector<std::string>& params,
                                            bool bMakeVisible) {
  return OpenUnlessBusy(entry, [&]() -> CQzDoc* {
    OpeningGuard guard(MakeDocument(entry, true));
    CQzDoc* doc = guard.doc();
    if (!doc) return nullptr;
    doc->InitDocument();
    if (!doc->SetParameters(params) && !doc->QueryParameters(1)) return nullptr;
    doc->LoadTemplate();
    return OpenEntryDocument(true, guard.handOver(), bMakeVisible);
  });
}

void CQzDocTemplate::LoadEntryTemplate(const CQzTemplateEntry& entry) {
  OpenUnlessBusy(entry, [&]() -> CQzDoc* {
    OpeningGuard guard(MakeDocument(entry, true));
    if (CQzDoc* doc = guard.doc()) {
      doc->InitDocument();
      doc->LoadTemplate();
    }
    return nullptr;
  });
}

CQzDoc* CQzDocTemplate::OpenEntryDocument(bool bOpen, CQzDoc* doc, bool bMakeVisible) {
  OpeningGuard guard(doc);
  if (!doc) return nullptr;
  platform::Document::Use use(doc);

  const bool autoDelete = doc->autoDelete();
  doc->setAutoDelete(false);
  platform::ChildFrame* frame = createNewFrame(doc, nullptr);
  doc->setAutoDelete(autoDelete);
  if (!frame) {
    CannotCreate();
    return nullptr;
  }
  guard.setFrame(frame);

  doc->SetTitle();
  if (!bMakeVisible) doc->setEmbedded(true);
  if (!doc->onNewDocument()) return nullptr;
  countUntitled();

  if (bOpen)
    doc->LoadRows();
  else
    doc->NewData();
  if (doc->m_arRows.empty()) doc->AppendBlankRow();
  if (bOpen) {
    doc->CalcFormulaColumns();
    doc->ApplyScaleFactors();
  }

  platform::Application* app = platform::Application::instance();
  platform::MainFrame* main = app ? app->mainFrame() : nullptr;
  if (!main || !main->activeChildFrame()) QzGetApp().ShowMainBars(false);

  guard.handOver();  // the frame owns the document from here on
  initialUpdateFrame(frame, doc, bMakeVisible);
  if (auto* form = dynamic_cast<CFormChildFrm*>(frame)) form->RebuildFrameMenu();

  // The document is shown from here on: a log that cannot be written is
  // said, and the document is still the caller's.
  if (bOpen)
    QzLogStored(14, "打开文档：" + doc->m_entry.sTitle);
  else
    QzLogStored(13, "新建文档：" + doc->m_entry.sTitle);
  return doc;
}
