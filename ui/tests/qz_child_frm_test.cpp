#include "ui/qz_child_frm.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWhatsThis>

#include "platform/framework/application.h"
#include "platform/framework/main_frame.h"
#include "platform/services/fakes.h"

namespace {

using namespace platform;

// A child frame with a plain widget as its client (no document or view).
class PlainFrame : public CQzChildFrm {
 protected:
  bool onCreateClient(CreateContext&) override {
    setCentralWidget(new QLabel("内容"));
    return true;
  }
};

PlainFrame* openFrame(MainFrame& main) {
  auto* frame = new PlainFrame;
  CreateContext ctx;
  EXPECT_TRUE(frame->create(&main, 0, ctx));
  frame->activateFrame();
  return frame;
}

TEST(CQzChildFrm, OpensMaximisedEvenWhenOthersAreRestored) {
  MainFrame main;
  main.resize(800, 600);
  main.show();
  PlainFrame* first = openFrame(main);
  ASSERT_NE(first->subWindow(), nullptr);
  EXPECT_TRUE(first->subWindow()->isMaximized());
  EXPECT_EQ(first->m_nResourceID, 0);

  // The user restores the first; the next one still opens maximised.
  first->subWindow()->showNormal();
  first->subWindow()->resize(200, 150);
  EXPECT_FALSE(first->subWindow()->isMaximized());
  PlainFrame* second = openFrame(main);
  EXPECT_TRUE(second->subWindow()->isMaximized());
  EXPECT_EQ(main.mdiArea()->activeSubWindow(), second->subWindow());

  // Even a caller that asks for a restored frame gets a maximised one.
  auto* third = new PlainFrame;
  CreateContext ctx;
  ASSERT_TRUE(third->create(&main, 0, ctx));
  third->setOpensMaximized(false);
  third->activateFrame();
  EXPECT_TRUE(third->subWindow()->isMaximized());
}

TEST(CQzChildFrm, HelpCommandsOpenTheManualAtTheFramesTopic) {
  RecordingMessageService messages;
  ScopedMessageService scoped(&messages);
  RecordingHelpService help;
  ScopedHelpService scopedHelp(&help);
  MainFrame main;
  PlainFrame* frame = openFrame(main);
  for (int id : {cmd::Help, cmd::HelpFinder, cmd::HelpIndex}) {
    EXPECT_TRUE(frame->onCommand(id)) << id;
  }
  // A frame without a page of its own opens the contents.
  EXPECT_EQ(help.topics, (std::vector<std::string>{"", "", ""}));

  EXPECT_TRUE(frame->onCommand(cmd::ContextHelp));
  EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
  QWhatsThis::leaveWhatsThisMode();
  EXPECT_EQ(help.topics.size(), 3u);
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
