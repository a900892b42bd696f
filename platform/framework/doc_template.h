#pragma once
// A document template: one kind of document with the factories of its
// document, frame and view, its resource id (shared menu, tool bar and
// accelerators of the kind) and the list of its open documents.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/command.h"
#include "platform/framework/resources.h"

namespace platform {

class ChildFrame;
class Document;
class ScrollView;

class DocTemplate : public CommandTarget {
 public:
  using DocumentFactory = std::function<Document*()>;
  using FrameFactory = std::function<ChildFrame*()>;
  using ViewFactory = std::function<ScrollView*()>;

  DocTemplate(int resourceId, DocumentFactory newDocument, FrameFactory newFrame,
              ViewFactory newView);
  ~DocTemplate() override;
  DocTemplate(const DocTemplate&) = delete;
  DocTemplate& operator=(const DocTemplate&) = delete;

  int resourceId() const { return resourceId_; }
  // The menu bar shown while a document of this kind is active; a copy of
  // the menu resource of the template's id, changed in place by frames that
  // rebuild it. Empty when the resource has no menu.
  Menu& sharedMenu() { return sharedMenu_; }

  const std::vector<Document*>& documents() const { return documents_; }
  void addDocument(Document* doc);
  void removeDocument(Document* doc);

  // Creates a document (null when the factory fails) and adds it to the list.
  virtual Document* createNewDocument();
  // Creates the frame of a document in the main frame, with the template's
  // view in it; null on failure. `other` is an existing frame of the document.
  virtual ChildFrame* createNewFrame(Document* doc, ChildFrame* other);
  // Sends the initial update to the frame's views and shows it when visible.
  virtual void initialUpdateFrame(ChildFrame* frame, Document* doc, bool makeVisible = true);
  // A new document (empty path) or one opened from a file, shown in a new
  // frame unless makeVisible is false (an invisible document). Null on failure;
  // nothing is left behind.
  virtual Document* openDocumentFile(const std::string& path, bool makeVisible = true);
  // The title of a new document.
  virtual void setDefaultTitle(Document* doc);

  int untitledCount() const { return untitledCount_; }
  void countUntitled() { ++untitledCount_; }

  // Asks every modified document; false when one refuses to close.
  bool saveAllModified();
  // Closes every document without asking.
  void closeAllDocuments();

  ViewFactory viewFactory() const { return newView_; }

 private:
  int resourceId_;
  DocumentFactory newDocument_;
  FrameFactory newFrame_;
  ViewFactory newView_;
  Menu sharedMenu_;
  std::vector<Document*> documents_;
  int untitledCount_ = 0;
};

// The message shown when a document or its frame cannot be made.
inline constexpr const char* kCannotCreateDocument = "无法建立空文档。";

}  // namespace platform
