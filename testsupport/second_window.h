#pragma once
// A second window of a document, opened as 窗口 → 新建窗口 opens it: its
// view, or null when none of the kind was made.

#include <QApplication>

#include "platform/framework/child_frame.h"
#include "platform/framework/doc_template.h"
#include "platform/framework/document.h"
#include "platform/framework/scroll_view.h"

namespace testsupport {

template <class View>
View* OpenSecondWindow(platform::Document* doc) {
  platform::DocTemplate* t = doc->docTemplate();
  if (!t) return nullptr;
  platform::ChildFrame* frame = t->createNewFrame(doc, nullptr);
  if (!frame) return nullptr;
  t->initialUpdateFrame(frame, doc, true);
  QApplication::processEvents();
  for (platform::ScrollView* v : doc->views())
    if (v != doc->firstView()) return dynamic_cast<View*>(v);
  return nullptr;
}

}  // namespace testsupport
