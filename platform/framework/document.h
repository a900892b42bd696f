#pragma once
// The document base: title, path, modified flag, its views, the question
// before closing, and closing. A closed document is never deleted under code
// that still uses it: deletion waits for the event loop and for every
// Document::Use that holds it.

#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "platform/framework/command.h"

namespace platform {

class ChildFrame;
class DocTemplate;
class ScrollView;

class Document : public QObject, public CommandTarget {
  Q_OBJECT

 public:
  Document();
  ~Document() override;

  // Keeps a document alive while code works on it; a document closed in the
  // meantime is deleted when the last Use ends (at the next event loop pass).
  class Use {
   public:
    explicit Use(Document* doc);
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

   private:
    QPointer<Document> doc_;
  };

  const std::string& title() const { return title_; }
  virtual void setTitle(const std::string& title);
  const std::string& pathName() const { return pathName_; }
  virtual void setPathName(const std::string& path, bool addToRecent = true);

  virtual bool isModified() const { return modified_; }
  virtual void setModifiedFlag(bool modified = true) { modified_ = modified; }

  DocTemplate* docTemplate() const { return template_; }
  const std::vector<ScrollView*>& views() const { return views_; }
  ScrollView* firstView() const { return views_.empty() ? nullptr : views_.front(); }
  void addView(ScrollView* view);
  void removeView(ScrollView* view);
  // Calls onUpdate of every view but the sender.
  void updateAllViews(ScrollView* sender, long hint = 0);

  // Deleted when closed (the normal case); off while a frame is being built.
  bool autoDelete() const { return autoDelete_; }
  void setAutoDelete(bool on) { autoDelete_ = on; }
  // An invisible document: opened without showing its frame.
  bool isEmbedded() const { return embedded_; }
  void setEmbedded(bool on) { embedded_ = on; }
  bool isClosing() const { return closing_; }

  // Hooks of opening, saving and closing.
  virtual bool onNewDocument();
  virtual bool onOpenDocument(const std::string& path);
  virtual bool onSaveDocument(const std::string& path);
  virtual void deleteContents() {}
  // Closes every frame of the document, then deletes it (when auto-delete).
  virtual void onCloseDocument();
  // Asks before a modified document closes: Yes saves, No discards, Cancel
  // keeps it open (false).
  virtual bool saveModified();
  // Saves under the current path; false keeps the document unsaved.
  virtual bool doFileSave();
  // Whether the frame may close: only the last frame of the document asks.
  virtual bool canCloseFrame(ChildFrame* frame);
  // Called after the view list changed; with no view left an auto-delete
  // document closes.
  virtual void onChangedViewList();

  // Ends the document's life: it is deleted at the next pass of the event
  // loop once no Use holds it.
  void release();

 protected:
  // Brings a window of the document to the front unless one already is:
  // called before the save question, which closing the program asks of
  // every modified document in turn, so that the answer goes to the window
  // in view.
  void showBeforeAsking();

 private:
  friend class DocTemplate;
  void onFileClose();

  std::string title_;
  std::string pathName_;
  bool modified_ = false;
  bool autoDelete_ = true;
  bool embedded_ = false;
  bool closing_ = false;
  bool released_ = false;
  int uses_ = 0;
  DocTemplate* template_ = nullptr;
  std::vector<ScrollView*> views_;
};

}  // namespace platform
