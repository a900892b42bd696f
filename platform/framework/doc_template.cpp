/*
 * Creates, opens and tracks the documents of one kind. Opening follows a fixed order: make the
 * document and list it, build its frame, let the document start empty or load the path, then send
 * the views their initial update and show the frame. When a step fails, what the earlier steps
 * made is taken down again. The list and each document's template_ pointer are kept in agreement,
 * so either side can be destroyed first.
 */
#include "platform/framework/doc_template.h"

#include <algorithm>

#include <QApplication>
#include <QCursor>

#include "platform/framework/application.h"
#include "platform/framework/child_frame.h"
#include "platform/framework/document.h"
#include "platform/framework/main_frame.h"
#include "platform/framework/scroll_view.h"
#include "platform/services/services.h"

namespace platform {

namespace {

void cannotCreate() {
  const std::string caption = Application::instance() ? Application::instance()->title() : std::string();
  messageBox(kCannotCreateDocument, caption, MsgButtons::Ok, MsgIcon::Error);
}

// Shows the wait cursor for a scope.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

DocTemplate::DocTemplate(int resourceId, DocumentFactory newDocument, FrameFactory newFrame,
                         ViewFactory newView)
    : resourceId_(resourceId),
      newDocument_(std::move(newDocument)),
      newFrame_(std::move(newFrame)),
      newView_(std::move(newView)) {
  if (const Menu* m = resources().menu(resourceId)) sharedMenu_ = *m;
}

DocTemplate::~DocTemplate() {
  // Documents still open lose their template; their frames go with the main
  // frame.
  const std::vector<Document*> docs = documents_;
  // ~Document calls removeDocument() on the template it still points to, so the pointer must be
  // cleared before this object is gone.
  for (Document* d : docs) d->template_ = nullptr;
}

void DocTemplate::addDocument(Document* doc) {
  if (!doc || std::find(documents_.begin(), documents_.end(), doc) != documents_.end()) return;
  documents_.push_back(doc);
  doc->template_ = this;
}

void DocTemplate::removeDocument(Document* doc) {
  auto it = std::find(documents_.begin(), documents_.end(), doc);
  if (it == documents_.end()) return;
  documents_.erase(it);
  if (doc->template_ == this) doc->template_ = nullptr;
}

Document* DocTemplate::createNewDocument() {
  Document* doc = newDocument_ ? newDocument_() : nullptr;
  if (!doc) return nullptr;
  addDocument(doc);
  return doc;
}

ChildFrame* DocTemplate::createNewFrame(Document* doc, ChildFrame* other) {
  Application* app = Application::instance();
  MainFrame* main = app ? app->mainFrame() : nullptr;
  ChildFrame* frame = newFrame_ ? newFrame_() : new ChildFrame;
  if (!frame) return nullptr;
  CreateContext ctx{doc, this, other};
  if (!frame->create(main, resourceId_, ctx)) return nullptr;  // create() cleans up
  return frame;
}

void DocTemplate::initialUpdateFrame(ChildFrame* frame, Document* doc, bool makeVisible) {
  for (ScrollView* v : frame->views()) v->onInitialUpdate();
  (void)doc;
  frame->onUpdateFrameTitle();
  if (makeVisible) frame->activateFrame(true);
}

void DocTemplate::setDefaultTitle(Document* doc) {
  // The count rises only after onNewDocument() succeeds, so a failed attempt leaves its number
  // free: with a count of 2 the title is "文档3", and it stays "文档3" on the next try.
  doc->setTitle("文档" + std::to_string(untitledCount_ + 1));
}

Document* DocTemplate::openDocumentFile(const std::string& path, bool makeVisible) {
  Document* doc = createNewDocument();
  if (!doc) {
    cannotCreate();
    return nullptr;
  }
  // The failure paths below call release(); this Use holds back the deletion until the function
  // returns.
  Document::Use use(doc);
  const bool autoDelete = doc->autoDelete();
  doc->setAutoDelete(false);  // a failing frame must not delete it under us
  ChildFrame* frame = createNewFrame(doc, nullptr);
  doc->setAutoDelete(autoDelete);
  if (!frame) {
    cannotCreate();
    doc->release();
    return nullptr;
  }
  if (path.empty()) {
    setDefaultTitle(doc);
    if (!makeVisible) doc->setEmbedded(true);
    if (!doc->onNewDocument()) {
      // Auto-delete is on again here, so losing the views may already have closed the document;
      // release() then returns at once.
      frame->destroyFrame();
      doc->release();
      return nullptr;
    }
    countUntitled();
  } else {
    bool opened;
    {
      // The inner scope puts the normal cursor back as soon as loading ends, before the frame is
      // destroyed or shown.
      WaitCursor wait;
      opened = doc->onOpenDocument(path);
    }
    if (!opened) {
      frame->destroyFrame();
      doc->release();
      return nullptr;
    }
    // Set only after a successful load, so a file that fails to open does not enter the recent
    // file list.
    doc->setPathName(path, true);
  }
  initialUpdateFrame(frame, doc, makeVisible);
  return doc;
}

bool DocTemplate::saveAllModified() {
  const std::vector<Document*> docs = documents_;
  for (Document* d : docs)
    if (!d->saveModified()) return false;
  return true;
}

void DocTemplate::closeAllDocuments() {
  // Closing ends in release(), which erases the document from documents_; looping over the member
  // itself would invalidate the iterator.
  const std::vector<Document*> docs = documents_;
  for (Document* d : docs) d->onCloseDocument();
}

}  // namespace platform
