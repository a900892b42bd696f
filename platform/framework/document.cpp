/*
 * Keeps a document's state and views, and decides when it closes and when it is deleted. The file
 * close command asks through saveModified() and then runs onCloseDocument(), which destroys the
 * frames, detaches the views, empties the document and, with auto-delete on, calls release().
 * Losing the last view leads to the same close through onChangedViewList(). Deletion is always
 * posted with deleteLater(), by release() or by the end of the last Use, whichever comes later.
 */
#include "platform/framework/document.h"

#include <algorithm>

#include <QMdiArea>
#include <QMdiSubWindow>

#include "platform/framework/application.h"
#include "platform/framework/child_frame.h"
#include "platform/framework/doc_template.h"
#include "platform/framework/main_frame.h"
#include "platform/framework/scroll_view.h"
#include "platform/services/services.h"

namespace platform {

Document::Document() {
  mapCommand(cmd::FileClose, [this] { onFileClose(); });
  mapCommand(cmd::FileSave, [this] { doFileSave(); });
}

Document::~Document() {
  if (template_) template_->removeDocument(this);
  for (ScrollView* v : views_) v->attachDocument(nullptr);
}

Document::Use::Use(Document* doc) : doc_(doc) {
  if (doc_) ++doc_->uses_;
}

Document::Use::~Use() {
  // The QPointer reads null if the document was destroyed in the meantime, so the count of a dead
  // object is not touched.
  if (!doc_) return;
  if (--doc_->uses_ == 0 && doc_->released_) doc_->deleteLater();
}

void Document::setTitle(const std::string& title) {
  title_ = title;
  for (ScrollView* v : views_)
    if (ChildFrame* f = v->parentFrame()) f->onUpdateFrameTitle();
}

void Document::setPathName(const std::string& path, bool addToRecent) {
  pathName_ = path;
  if (addToRecent && Application::instance()) Application::instance()->addToRecentFileList(path);
  // The title is the file name without its folder.
  const auto slash = path.find_last_of('/');
  // For "/data/a.txt" the last slash is at index 5, so the title is substr(6), "a.txt".
  setTitle(slash == std::string::npos ? path : path.substr(slash + 1));
}

void Document::addView(ScrollView* view) {
  if (!view || std::find(views_.begin(), views_.end(), view) != views_.end()) return;
  views_.push_back(view);
  view->attachDocument(this);
  onChangedViewList();
}

void Document::removeView(ScrollView* view) {
  auto it = std::find(views_.begin(), views_.end(), view);
  if (it == views_.end()) return;
  // Erased before the view is detached, so a nested removeView() for the same view finds nothing
  // and returns.
  views_.erase(it);
  if (view->document() == this) view->attachDocument(nullptr);
  onChangedViewList();
}

void Document::updateAllViews(ScrollView* sender, long hint) {
  // The copy keeps the loop valid if an onUpdate() adds or removes views.
  const std::vector<ScrollView*> views = views_;
  for (ScrollView* v : views)
    if (v != sender) v->onUpdate(sender, hint);
}

bool Document::onNewDocument() {
  deleteContents();
  setModifiedFlag(false);
  return true;
}

bool Document::onOpenDocument(const std::string&) {
  deleteContents();
  setModifiedFlag(false);
  return true;
}

bool Document::onSaveDocument(const std::string&) { return true; }

void Document::onCloseDocument() {
  // Destroying frames can empty the view list and lead back here through onChangedViewList(); the
  // flag stops that second close.
  if (closing_) return;
  closing_ = true;
  Use use(this);
  // Close every frame that shows the document; the views leave it at once.
  std::vector<ChildFrame*> frames;
  // Frames are gathered first, each once even when it holds several views, because destroying one
  // may change views_ during the loop.
  for (ScrollView* v : views_)
    if (ChildFrame* f = v->parentFrame())
      if (std::find(frames.begin(), frames.end(), f) == frames.end()) frames.push_back(f);
  for (ChildFrame* f : frames) f->destroyFrame();
  // Views outside frames let go as well.
  const std::vector<ScrollView*> rest = views_;
  for (ScrollView* v : rest) v->attachDocument(nullptr);
  views_.clear();
  deleteContents();
  if (autoDelete_) release();
}

void Document::showBeforeAsking() {
  ChildFrame* shown = nullptr;
  for (ScrollView* v : views_) {
    ChildFrame* f = v->parentFrame();
    if (!f) continue;
    MainFrame* main = f->mainFrame();
    // Returns without activating anything when a frame of this document is already active, or when
    // a frame has no main frame. Otherwise the first frame found is the one brought forward.
    if (!main || main->activeChildFrame() == f) return;
    if (!shown) shown = f;
  }
  // Activated only: a window the user made smaller is not maximised again.
  QMdiSubWindow* sub = shown ? shown->subWindow() : nullptr;
  if (sub && !sub->isHidden()) shown->mainFrame()->mdiArea()->setActiveSubWindow(sub);
}

bool Document::saveModified() {
  if (!isModified()) return true;
  showBeforeAsking();
  const std::string caption = Application::instance() ? Application::instance()->title() : std::string();
  const MsgAnswer a = messageBox("“" + title_ + "”已被修改，存盘吗？", caption,
                                 MsgButtons::YesNoCancel, MsgIcon::Question);
  if (a == MsgAnswer::Cancel) return false;
  // A failed save counts as a refusal to close, so the changes are not lost.
  if (a == MsgAnswer::Yes) return doFileSave();
  return true;
}

bool Document::doFileSave() {
  if (!onSaveDocument(pathName_)) return false;
  setModifiedFlag(false);
  return true;
}

bool Document::canCloseFrame(ChildFrame* frame) {
  // Another frame still shows the document: this one may go without asking.
  for (ScrollView* v : views_)
    if (v->parentFrame() && v->parentFrame() != frame) return true;
  return saveModified();
}

void Document::onChangedViewList() {
  // Without the closing_ test, views leaving during a close would start another one.
  if (views_.empty() && autoDelete_ && !closing_) onCloseDocument();
}

void Document::release() {
  if (released_) return;
  released_ = true;
  // The template forgets the document now, though deletion may come later, so its list holds no
  // released document.
  if (template_) {
    template_->removeDocument(this);
    template_ = nullptr;
  }
  if (uses_ == 0) deleteLater();
}

void Document::onFileClose() {
  if (!saveModified()) return;
  onCloseDocument();
}

}  // namespace platform
