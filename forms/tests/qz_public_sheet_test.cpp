// The template properties sheet, its pages and the edit dialogs.

#include "forms/qz_public_sheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <cstdlib>

#include "form_demo.h"
#include "forms/qz_property_dlgs.h"
#include "forms/qz_property_pages.h"
#include "forms/qz_template_list.h"
#include "foundation/qz_clipboard.h"
#include "other_writer.h"
#include "platform/services/fakes.h"
#include "ui/qz_edit.h"
#include "ui/qz_page_setup.h"

namespace {

using namespace formtest;
using Strings = std::vector<std::string>;

// Drives the template properties sheet, its four pages and the edit dialogs with the modal run
// replaced by a hook. Sheet stores a template with page setup and a remembered text, runSheet
// opens the sheet on it, and the test's own function types into the pages and confirms or cancels;
// the tables are then read back with storedTemplate and count. Dialogs works one level lower, on a
// template in memory that the dialogs change directly. shot saves a picture of a widget into
// QZ_SCREENSHOT_DIR or /tmp.
void shot(QWidget* w, const char* name) {
  const char* dirEnv = std::getenv("QZ_SCREENSHOT_DIR");
  const std::string folder = dirEnv ? dirEnv : "/tmp";
  w->grab().save(QString::fromStdString(folder + "/" + name));
}

// The change questions put to the document since calls was last cleared, in order. 18 characters
// are cut off, the 17 of the name and the separator, leaving the kind of change and its argument,
// as in "3 0".
Strings changeCalls() {
  Strings out;
  for (const std::string& c : calls())
    if (c.rfind("CanChangeTemplate", 0) == 0) out.push_back(c.substr(18));
  return out;
}

// Leaves template 3 in three places, the template tables, the page setup and the parameter file,
// so a renumbering can be followed in each.
class Sheet : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    replacePageSetupTables(year);
    ASSERT_TRUE(module->CreatePane(&host));
    // A user template 3 of kind A: two head rows over three shown columns.
    CQzFormTemplate t;
    t.Bind(&year, kKindA, 3);
    t.sFna = "用户表";
    t.nOpen = 1;
    t.nTopNum = 2;
    CQzFormFormula f;
    // Type 101 is a shown column with code 1, 100 a shown column without a code. In the texts,
    // 11/4 is total 1, kind 1 and scale 4; 22 is total 2 and kind 2, a computed column.
    f.Set(101, 1010, 0, 0, "编码/STRING/LEFT/00");
    t.arFormula.push_back(f);
    f.Set(100, 1212, 0, 2, "金额/NUMBER/RIGHT/11/4");
    t.arFormula.push_back(f);
    f.Set(100, 1212, 0, 2, "双倍/NUMBER/RIGHT/22/0/#c2*2");
    t.arFormula.push_back(f);
    // The three blocks cover the 3 by 2 head grid exactly: two cells in column 1, then two in each
    // row of columns 2 and 3.
    CQzFormTopWord w;
    w.Set(1, 1, 1, 2, "编码");
    t.arTopWord.push_back(w);
    w.Set(2, 1, 3, 1, "金额");
    t.arTopWord.push_back(w);
    w.Set(2, 2, 3, 2, "明细");
    t.arTopWord.push_back(w);
    CQzFormHeadNote n;
    // 2010 is a length of 20 and a position of 10 percent.
    n.Set(0, 0, 2010, 1, 1, "主体名", "");
    t.arHeadNote.push_back(n);
    n.Set(1, 1, 5, 1, 0, "制表", "张三");
    t.arHeadNote.push_back(n);
    t.StoreWhole();
    CQzPageSetup ps;
    ps.PageRow = 33;
    ps.Save(&year, kKindA, "3");
    CQzSysCs row;
    // The three characters before the text are not part of it: ReadList gives back only 备注.
    row.Set(9000, kKindA, "3", "  0备注");
    CQzSysCs(&param).Insert(row, &param);
    // Refreshed after the store, so the box lists template 3 and FindEntry can find it.
    module->RefreshPane();
    list = qobject_cast<CQzTemplateList*>(module->GetPane());
  }

  // Runs the properties sheet of an entry with `drive` as its modal run.
  void runSheet(int nFlag, int nForm, const std::function<int(CQzPublicSheet&)>& drive) {
    // The hook stands in for the modal loop: the sheet is really shown, then drive acts on it and
    // returns the dialog result, 1 for OK and 2 for cancel.
    CQzPublicSheet::SetRunHook([drive](CQzPublicSheet& s) {
      s.show();
      QApplication::processEvents();
      const int r = drive(s);
      return r;
    });
    CQzTemplateEntry e;
    CQzDocTemplate* t = module->FindEntry(&e, nFlag, nForm);
    ASSERT_NE(t, nullptr);
    // Cleared just before opening, so changeCalls sees only this run.
    calls().clear();
    EXPECT_EQ(t->OpenEntry(e, true, true, true), nullptr);
  }
  // Read from the year file into a fresh object, so it shows what was stored and not what the
  // sheet holds in memory.
  CQzFormTemplate storedTemplate(int form) {
    CQzFormTemplate t;
    t.Bind(&year, kKindA, form);
    t.LoadListRow();
    t.LoadFormulas();
    t.LoadTopWords();
    t.LoadHeadNotes();
    return t;
  }

  QWidget host;
  CQzTemplateList* list = nullptr;
};

TEST_F(Sheet, OkWithoutChangeWritesNothing) {
  // With the page setup gone, a row in QZPAGESET afterwards can only come from a rewrite.
  year.execute("DELETE FROM QZPAGESET");
  bool accepted = false;
  runSheet(kKindA, 3, [&](CQzPublicSheet& s) {
    EXPECT_EQ(s.windowTitle().toStdString(), "文档属性");
    EXPECT_EQ(s.m_pTabs->tabText(1).toStdString(), "栏 属 性  ");
    shot(&s, "qz_public_sheet.png");
    const char* names[] = {"qz_public_page2.png", "qz_public_page3.png", "qz_public_page4.png"};
    // Walking through the pages must not count as a change. names starts at the second page, hence
    // i - 1.
    for (int i = 1; i <= 3; ++i) {
      s.m_pTabs->setCurrentIndex(i);
      QApplication::processEvents();
      shot(&s, names[i - 1]);
    }
    s.m_pTabs->setCurrentIndex(0);
    s.OnOK();
    accepted = s.result() == QDialog::Accepted;
    return 1;
  });
  EXPECT_TRUE(accepted);
  EXPECT_TRUE(changeCalls().empty());
  EXPECT_EQ(count("SELECT Count(*) FROM QZPAGESET"), 0);  // no rewrite
}

TEST_F(Sheet, F1OpensTheManualAtTheSheetOrAtTheFocusedButton) {
  platform::RecordingHelpService help;
  platform::ScopedHelpService scopedHelp(&help);
  runSheet(kKindA, 3, [&](CQzPublicSheet& s) {
    QTest::keyClick(&s, Qt::Key_F1);
    const auto buttons = s.findChildren<QPushButton*>();
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    for (QPushButton* b : buttons) {
      if (b->text() == QStringLiteral("确定")) ok = b;
      if (b->text() == QStringLiteral("取消")) cancel = b;
    }
    // A fatal check would return without a value from a function that has to return int, so the
    // pointers are tested again below.
    EXPECT_FALSE(ok == nullptr || cancel == nullptr);
    if (ok && cancel) {
      ok->setFocus();
      QTest::keyClick(&s, Qt::Key_F1);
      cancel->setFocus();
      QTest::keyClick(&s, Qt::Key_F1);
      EXPECT_FALSE(ok->whatsThis().isEmpty());
    }
    // The help item of a page's list opens the sheet's place too.
    s.m_pTabs->setCurrentIndex(1);
    s.m_pPage2->m_pList->OnCommand(qz_list_cmd::kHelp);
    return 2;
  });
  // In call order: F1 on the sheet, on OK, on Cancel, and the list's help command.
  EXPECT_EQ(help.topics, (Strings{"anchor:form-props", "anchor:ctx-333900", "anchor:ctx-333901",
                                  "anchor:form-props"}));
}

TEST_F(Sheet, TitleChangeAsksAndRewritesUnderTheSameNumber) {
  runSheet(kKindA, 3, [&](CQzPublicSheet& s) {
    s.m_pPage1->m_pTitle->SetWindowText("新标题  ");
    s.OnOK();
    EXPECT_EQ(s.result(), QDialog::Accepted);
    return 1;
  });
  // First the general question -1, then the one for a changed title, 3.
  EXPECT_EQ(changeCalls(), (Strings{"-1 0", "3 0"}));
  const CQzFormTemplate t = storedTemplate(3);
  EXPECT_EQ(t.sFna, "新标题");
  EXPECT_EQ(t.arFormula.size(), 3u);
  CQzPageSetup ps;
  // The template is rewritten under 3, yet its page setup has to come through with its PageRow of
  // 33.
  ps.Load(&year, kKindA, "3");
  EXPECT_EQ(ps.PageRow, 33);
  const int row = list->FindRow(kKindA, 3);
  EXPECT_EQ(list->GetItemText(row, 0), "新标题");
  EXPECT_TRUE(list->IsItemSelected(row));
}

TEST_F(Sheet, GeneralPageRefusals) {
  CQzFormTemplate hidden;
  hidden.Bind(&year, kKindA, 7);
  hidden.sFna = "未列出";
  // Stored without refreshing the box, so the number check has to ask the file: the list knows
  // nothing of 7.
  hidden.StoreWhole();
  runSheet(kKindA, 3, [&](CQzPublicSheet& s) {
    // Registered numbers cannot be typed for a user template either.
    EXPECT_TRUE(s.m_pPage1->m_pNumber->isEnabled());
    s.m_pPage1->m_pTitle->SetWindowText("   ");
    s.OnOK();
    EXPECT_EQ(messages.shown.back().text, "标题名称不能为空，返回修改。");
    s.m_pPage1->m_pTitle->SetWindowText("用户表");
    s.m_pPage1->m_pTopNum->setText("1");  // the blocks use two rows
    s.OnOK();
    EXPECT_EQ(messages.shown.back().text, "栏头行数不合适，返回修改。");
    s.m_pPage1->m_pTopNum->setText("2");
    for (const char* used : {"0", "7"}) {  // registered, and stored unlisted
      s.m_pPage1->m_pNumber->setText(used);
      s.OnOK();
      EXPECT_EQ(messages.shown.back().text, "文档模板的序号已被使用，返回修改！");
      EXPECT_EQ(s.focusWidget(), s.m_pPage1->m_pNumber);
    }
    EXPECT_NE(s.result(), QDialog::Accepted);
    s.reject();
    return 2;
  });
  EXPECT_EQ(storedTemplate(3).sFna, "用户表");
}

TEST_F(Sheet, FreeNumberMovesPageSetupAndRememberedTexts) {
  // Texts left under the new number (by a template of that number in
  // another year file) give way to the moved ones.
  CQzSysCs(&param).ReplaceList(kQzRememberedTextsGroup, kKindA, 12, {"旧的", "旧的二"}, &param);
  runSheet(kKindA, 3, [&](CQzPublicSheet& s) {
    s.m_pPage1->m_pNumber->setText("12");
    s.OnOK();
    return 1;
  });
  EXPECT_EQ(changeCalls(), (Strings{"-1 0", "5 0"}));
  EXPECT_EQ(count("SELECT Count(*) FROM QzFormList WHERE nFlag=501 AND nForm=3"), 0);
  EXPECT_EQ(count("SELECT Count(*) FROM QzFormFormula WHERE nFlag=501 AND nForm=3"), 0);
  EXPECT_EQ(storedTemplate(12).arFormula.size(), 3u);
  EXPECT_EQ(count("SELECT Count(*) FROM QZPAGESET WHERE nFlag=501 AND SFIELDMODE='3'"), 0);
  CQzPageSetup ps;
  ps.Load(&year, kKindA, "12");
  EXPECT_EQ(ps.PageRow, 33);
  // One row means that the two old texts under 12 were replaced and not added to.
  EXPECT_EQ(DaoQueryInt(&param, "SELECT Count(*) FROM SysCsTab WHERE Cs=9000 AND CsN=501 AND CsNa='12'"), 1);
  EXPECT_EQ(
      DaoQueryInt(&param, "SELECT Count(*) FROM SysCsTab WHERE Cs=9000 AND CsN=501 AND CsNa='3'"),
      0);
  Strings texts;
  CQzSysCs(&param).ReadList(kQzRememberedTextsGroup, kKindA, 12, texts, &param);
  EXPECT_EQ(texts, Strings{"备注"});
  EXPECT_GE(list->FindRow(kKindA, 12), 0);
}

TEST_F(Sheet, NumberTakenByAnotherProgramMeanwhileIsRefused) {
  year.lockShared();  // the year file as a second program finds it
  platform::db::Database other;
  other.open(year.name());
  runSheet(kKindA, 3, [&](CQzPublicSheet& s) {
    s.m_pPage1->m_pNumber->setText("12");
    // The other program stores its template 12 and commits while this
    // one waits to write.
    other.beginTrans();
    CQzFormTemplate theirs;
    theirs.Bind(&other, kKindA, 12);
    theirs.sFna = "另一程序的表";
    theirs.nOpen = 1;
    theirs.StoreWhole();
    {
      // Scoped to OnOK, so the normal busy timeout is back for the reads after it.
      OtherWriter writer(year, other);
      s.OnOK();
      // Without a wait the conflict would not have been played out and the refusal would prove
      // nothing.
      EXPECT_GT(writer.waits, 0);
    }
    EXPECT_EQ(messages.shown.empty() ? "" : messages.shown.back().text,
              "文档模板的序号已被使用，返回修改！");
    EXPECT_EQ(s.focusWidget(), s.m_pPage1->m_pNumber);
    EXPECT_NE(s.result(), QDialog::Accepted);
    s.reject();
    return 2;
  });
  // Neither side lost anything: 12 is the other program's, and 3 keeps its columns, page setup and
  // remembered text.
  EXPECT_EQ(storedTemplate(12).sFna, "另一程序的表");
  EXPECT_EQ(storedTemplate(3).arFormula.size(), 3u);
  CQzPageSetup ps;
  ps.Load(&year, kKindA, "3");
  EXPECT_EQ(ps.PageRow, 33);
  EXPECT_EQ(
      DaoQueryInt(&param, "SELECT Count(*) FROM SysCsTab WHERE Cs=9000 AND CsN=501 AND CsNa='3'"),
      1);
}

TEST_F(Sheet, WindowLeftOpenOnATemplateDeletedOrRenumberedDoesNotBringItBack) {
  struct Case {
    const char* name;
    std::function<void()> meanwhile;  // done from the template box
    int templates;                    // stored templates of the kind afterwards
  };
  const Case cases[] = {
      {"renumbered",
       [&] {
         runSheet(kKindA, 3, [&](CQzPublicSheet& s) {
           s.m_pPage1->m_pNumber->setText("12");
           s.OnOK();
           return 1;
         });
       },
       1},
      {"deleted",
       [&] {
         list->ClearSelection();
         list->SetItemSelected(list->FindRow(kKindA, 3), true);
         messages.queueAnswer(platform::MsgAnswer::Yes);
         list->OnDeleteItem();
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows were put back by plain SQL at the end of the case before, which the box has not
    // seen.
    module->RefreshPane();
    // The window is opened on template 3 now, before the template goes away under it.
    DemoDoc* doc = open(kKindA, 3);
    ASSERT_NE(doc, nullptr);
    c.meanwhile();
    ASSERT_EQ(count("SELECT Count(*) FROM QzFormList WHERE nFlag=501 AND nForm=3"), 0);
    // The window's own properties sheet: a changed title cannot be stored.
    bool accepted = true;
    // Set after meanwhile, because the renumbering case installs a hook of its own through
    // runSheet.
    CQzPublicSheet::SetRunHook([&](CQzPublicSheet& s) {
      s.m_pPage1->m_pTitle->SetWindowText("改名");
      s.OnOK();
      accepted = s.result() == QDialog::Accepted;
      s.reject();
      return 2;
    });
    doc->OnDocProperties();
    EXPECT_FALSE(accepted);
    EXPECT_EQ(messages.shown.empty() ? "" : messages.shown.back().text,
              "文档模板已被删除或改号，所作修改不能存盘！");
    EXPECT_EQ(count("SELECT Count(*) FROM QzFormList WHERE nFlag=501 AND nForm=3"), 0);
    // Template 0 is left out of the count: the renumbered case has 12, the deleted one nothing.
    EXPECT_EQ(count("SELECT Count(*) FROM QzFormList WHERE nFlag=501 AND nForm<>0"), c.templates);
    EXPECT_EQ(list->FindRow(kKindA, 3), -1);
    app->closeAllDocuments();
    processDeletes();
    // The template as it was, back under 3 for the next case.
    for (const char* table : {"QzFormList", "QzFormFormula", "QzFormTopWord", "QzFormHeadNote"})
      year.execute(std::string("UPDATE ") + table + " SET nForm=3 WHERE nFlag=501 AND nForm=12");
  }
}

// Another program stores a change of the template while a window's
// properties sheet is open on it; the user changes something else and
// confirms. The sheet stores the template whole, so writing it would set
// the other change back: nothing is written, the sheet stays open with the
// user's edit and says why once the year file is free again. A change
// typed the same as the one stored elsewhere goes through.
TEST_F(Sheet, AChangeStoredElsewhereWhileTheSheetIsOpenIsNotSetBack) {
  year.lockShared();  // the year file as a second program finds it
  platform::db::Database other;
  other.open(year.name());
  const CQzFormTemplate original = storedTemplate(3);
  const std::string refusal =
      "没有存盘：您打开文档属性之后，它已在别处（另一个窗口或另一个程序）被修改并存了盘。"
      "为免覆盖那些修改，本次什么也没有写。\n请取消后重新打开文档属性，再修改。";
  struct Case {
    const char* name;
    const char* change;  // what the other program stores meanwhile
    const char* typed;   // the title typed here ("" ticks the per-page sum instead)
    bool refused;
    // title | first column | second head block | foot field, stored afterwards
    const char* stored;
  };
  // In the first row the title and the tab mark meet in one stored field, the mark being a tab
  // before the title, so ticking the box clashes with a title changed elsewhere. In the last but
  // one, both sides arrive at the same title, so there is nothing to set back.
  const Case cases[] = {
      {"title", "UPDATE QzFormList SET sFna='别处的表' WHERE nFlag=501 AND nForm=3", "", true,
       "别处的表|编码/STRING/LEFT/00|金额|张三"},
      {"column",
       "UPDATE QzFormFormula SET sFormula='代码/STRING/LEFT/00' WHERE nFlag=501 AND nCol=0",
       "新标题", true, "用户表|代码/STRING/LEFT/00|金额|张三"},
      {"head block",
       "UPDATE QzFormTopWord SET sWords='金额合计' WHERE nFlag=501 AND nCol1=2 AND nRow1=1",
       "新标题", true, "用户表|编码/STRING/LEFT/00|金额合计|张三"},
      {"foot field", "UPDATE QzFormHeadNote SET sWords='李四' WHERE nFlag=501 AND bIsTail=1",
       "新标题", true, "用户表|编码/STRING/LEFT/00|金额|李四"},
      {"title, differently", "UPDATE QzFormList SET sFna='别处的表' WHERE nFlag=501 AND nForm=3",
       "新标题", true, "别处的表|编码/STRING/LEFT/00|金额|张三"},
      {"title, the same", "UPDATE QzFormList SET sFna='新标题' WHERE nFlag=501 AND nForm=3",
       "新标题", false, "新标题|编码/STRING/LEFT/00|金额|张三"},
      // Not edited in the sheet: kept as stored.
      {"current mark", "UPDATE QzFormList SET nOpen=0 WHERE nFlag=501 AND nForm=3", "新标题", false,
       "新标题|编码/STRING/LEFT/00|金额|张三"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stored whole again for each case, undoing what the case before left in the file.
    CQzFormTemplate restored = original;
    restored.StoreWhole();
    messages.shown.clear();
    bool freeWhenSaid = false;
    // Tries a write from the other connection at the moment the message is shown: it succeeds only
    // if the sheet has ended its transaction before speaking.
    messages.onShow = [&](const platform::MessageRequest&) { freeWhenSaid = CanWriteNow(other); };
    DemoDoc* doc = open(kKindA, 3);
    ASSERT_NE(doc, nullptr);
    bool ran = false;
    CQzPublicSheet::SetRunHook([&](CQzPublicSheet& s) {
      ran = true;
      s.show();
      QApplication::processEvents();
      // Changed only after the sheet has opened, so the sheet still holds the earlier state to
      // compare with.
      other.execute(c.change);
      if (*c.typed) {
        // Chinese text comes through the input method.
        CQzEdit* title = s.m_pPage1->m_pTitle;
        title->setFocus();
        title->selectAll();
        title->del();
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromStdString(c.typed));
        QApplication::sendEvent(title, &commit);
      } else {
        s.m_pPage1->m_pTabMark->setFocus();
        QTest::keyClick(s.m_pPage1->m_pTabMark, Qt::Key_Space);
      }
      QPushButton* ok = nullptr;
      for (QPushButton* b : s.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("确定")) ok = b;
      EXPECT_NE(ok, nullptr);
      if (ok) QTest::mouseClick(ok, Qt::LeftButton);
      EXPECT_EQ(s.result() != QDialog::Accepted, c.refused);
      if (c.refused) {
        EXPECT_TRUE(s.isVisible());
        EXPECT_EQ(messages.texts(), Strings{refusal});
        EXPECT_TRUE(freeWhenSaid);
        // The user's edit stays in the sheet.
        if (*c.typed)
          EXPECT_EQ(s.m_pPage1->m_pTitle->text().toStdString(), c.typed);
        else
          EXPECT_TRUE(s.m_pPage1->m_pTabMark->isChecked());
        s.reject();
      }
      return s.result() == QDialog::Accepted ? 1 : 2;
    });
    doc->OnDocProperties();
    ASSERT_TRUE(ran);
    const CQzFormTemplate t = storedTemplate(3);
    ASSERT_EQ(t.arFormula.size(), 3u);
    ASSERT_EQ(t.arTopWord.size(), 3u);
    ASSERT_EQ(t.arHeadNote.size(), 2u);
    EXPECT_EQ(t.sFna + "|" + t.arFormula[0].sFormula + "|" + t.arTopWord[1].sWords + "|" +
                  t.arHeadNote[1].sWords,
              c.stored);
    // The mark would be stored only by an accepted case that ticked the box; the one case that
    // ticks it is refused, so it stays off throughout.
    EXPECT_EQ(t.bTabMark, !c.refused && !*c.typed);
    // The template was restored with the mark at 1 before the sheet opened, so 0 shows that the
    // value stored meanwhile was kept on writing.
    EXPECT_EQ(t.nOpen, std::string(c.name) == "current mark" ? 0 : 1);
    EXPECT_EQ(count("SELECT Count(*) FROM QZPAGESET WHERE nFlag=501 AND SFIELDMODE='3'"), 1);
    // The handler refers to a local of this turn and must not outlive it.
    messages.onShow = nullptr;
    app->closeAllDocuments();
    processDeletes();
  }
}

TEST_F(Sheet, RefusedChangesAndFailingRewriteKeepTheOldTemplate) {
  // The document refuses change kind 3, the title, so the first OK must not go through.
  script().refuseChangeKind = 3;
  runSheet(kKindA, 3, [&](CQzPublicSheet& s) {
    s.m_pPage1->m_pTitle->SetWindowText("改名");
    s.OnOK();
    EXPECT_NE(s.result(), QDialog::Accepted);
    // A kind that none of these questions uses: the document refuses nothing from here on.
    script().refuseChangeKind = -99;
    // A column added: kind -1, then kind 0 with -1.
    calls().clear();
    s.m_pPage1->m_pTitle->SetWindowText("用户表");
    s.m_template.arFormula.push_back(s.m_template.arFormula.back());
    // Reading still works, but the insert of any column now aborts, so the rewrite breaks midway
    // and has to be undone.
    year.execute("CREATE TRIGGER nocol BEFORE INSERT ON QzFormFormula BEGIN SELECT RAISE(ABORT, 'refused'); END");
    s.OnOK();
    EXPECT_EQ(changeCalls(), (Strings{"-1 0", "0 -1"}));
    EXPECT_EQ(messages.shown.back().icon, platform::MsgIcon::Error);
    EXPECT_NE(s.result(), QDialog::Accepted);
    s.reject();
    return 2;
  });
  // Title, columns and page setup are those from before the first OK.
  const CQzFormTemplate t = storedTemplate(3);
  EXPECT_EQ(t.sFna, "用户表");
  EXPECT_EQ(t.arFormula.size(), 3u);
  EXPECT_EQ(count("SELECT Count(*) FROM QZPAGESET WHERE nFlag=501 AND SFIELDMODE='3'"), 1);
}

TEST_F(Sheet, CheckHeadBlocksTable) {
  auto make = [](std::vector<std::array<int, 4>> blocks) {
    CQzFormTemplate t;
    t.nTopNum = 2;
    CQzFormFormula f;
    for (int i = 0; i < 3; ++i) {
      f.Set(100, 1010, 0, 0, "栏/STRING");
      t.arFormula.push_back(f);
    }
    // If this hidden column counted, the grid would be four wide and the complete first case below
    // would fail.
    f.Set(5, 1010, 0, 0, "隐藏/STRING");  // not shown
    t.arFormula.push_back(f);
    for (const auto& b : blocks) {
      CQzFormTopWord w;
      w.Set(b[0], b[1], b[2], b[3], "块");
      t.arTopWord.push_back(w);
    }
    return t;
  };
  // The grid is 3 shown columns by 2 rows, 6 cells. The first set covers 2 + 2 + 2; the second
  // leaves (2,2) and (3,2) open; the third runs from column 3 back to 2; in the fourth (2,2) lies
  // in both blocks. The last two reach far outside the grid and have to end with a plain answer,
  // whatever the size of the column number.
  struct Case {
    std::vector<std::array<int, 4>> blocks;
    int result;
    std::string message;
  } cases[] = {
      {{{1, 1, 1, 2}, {2, 1, 3, 1}, {2, 2, 3, 2}}, 1, ""},
      {{{1, 1, 1, 2}, {2, 1, 3, 1}}, 0, "警告：栏头单元块未定义完备！ 存盘吗？"},
      {{{1, 1, 1, 2}, {3, 1, 2, 2}}, 0,
       "警告：栏头单元格定义存在不合适的矩形块\n左上角(3,1)，右下角(2,2)！！\n存盘吗？"},
      {{{1, 1, 3, 2}, {2, 2, 2, 2}}, 0, "警告：栏头单元格定义存在重复矩形块！！ 存盘吗？"},
      {{{1, 1, 2147483647, 10}}, 0, "警告：栏头单元块未定义完备！ 存盘吗？"},
      {{{-5, -5, 3, 2}}, 0, "警告：栏头单元块未定义完备！ 存盘吗？"},
  };
  for (const Case& c : cases) {
    // A complete head has to clear the message, so it starts with some text.
    std::string message = "old";
    EXPECT_EQ(CQzPublicSheet::CheckHeadBlocks(make(c.blocks), &message), c.result);
    EXPECT_EQ(message, c.message);
  }
}

TEST_F(Sheet, PagesShowTheTemplateAndRefuseWhatTheDocumentForbids) {
  script().columnVisibility = 1;
  runSheet(kKindA, 3, [&](CQzPublicSheet& s) {
    CQzColumnList* cols = s.m_pPage2->m_pList;
    EXPECT_EQ(cols->GetItemCount(), 3);
    // From the text 11/4: scale 4 is shown as 万倍, ten thousand, and total 1 as an arrow down the
    // column. Total 2 of the computed column below points across the row.
    EXPECT_EQ(cols->GetItemText(1, 10), "万倍");
    EXPECT_EQ(cols->GetItemText(1, 11), "√↓");
    EXPECT_EQ(cols->GetItemText(2, 3), "运算栏");
    EXPECT_EQ(cols->GetItemText(2, 11), "√→");
    EXPECT_EQ(cols->GetItemText(0, 4), "文字");
    // The coded column stays shown; a column without a code can be hidden.
    EXPECT_FALSE(cols->SetItemImageState(0, 0));
    EXPECT_TRUE(cols->IsItemChecked(0));
    EXPECT_TRUE(cols->SetItemImageState(1, 0));
    // Hiding takes 100 off the type: 100 becomes 0.
    EXPECT_EQ(s.m_template.arFormula[1].nType, 0);
    cols->SetItemSelected(0, true);
    // 43007 is refused as long as the coded column is selected and allowed for the computed one.
    EXPECT_FALSE(cols->IsCommandAllowed(43007));
    cols->ClearSelection();
    cols->SetItemSelected(2, true);
    EXPECT_TRUE(cols->IsCommandAllowed(43007));
    EXPECT_TRUE(cols->SetItemImageState(1, 1));
    EXPECT_EQ(s.m_pPage4->m_pList->GetItemText(1, 4), "5％");

    // The head-row spin goes no lower than the blocks reach.
    s.m_template.arTopWord[0].nRow2 = 3;
    s.m_pTabs->setCurrentIndex(2);
    s.m_pTabs->setCurrentIndex(0);
    EXPECT_EQ(s.m_pPage1->m_pSpin->Lower(), 3);

    // Blocks and fields round-trip through their clipboard formats.
    CQzTopWordList* words = s.m_pPage3->m_pList;
    // Each block is two lines, its caption and then left column, top row, right column, bottom
    // row. Pasting appends both: 3 + 2 = 5.
    words->SetItemSelected(1, true);
    words->SetItemSelected(2, true);
    words->CopyToClipboard(false);
    std::string text;
    GetClipboardText(text, 541);
    EXPECT_EQ(text, "金额\n2,1,3,1\n明细\n2,2,3,2\n");
    words->OnPaste();
    EXPECT_EQ(s.m_template.arTopWord.size(), 5u);
    if (s.m_template.arTopWord.size() == 5u) {
      EXPECT_EQ(s.m_template.arTopWord[4], s.m_template.arTopWord[2]);
    }
    // A right column of 2147483647 cannot fit the template; the paste has to be refused with
    // nothing added.
    SetClipboardText("越界\n1,1,2147483647,10\n", 541);
    words->OnPaste();
    EXPECT_EQ(s.m_template.arTopWord.size(), 5u);
    EXPECT_EQ(messages.shown.back().icon, platform::MsgIcon::Error);

    CQzHeadNoteList* notes = s.m_pPage4->m_pList;
    notes->SetItemSelected(0, true);
    notes->CopyToClipboard(false);
    GetClipboardText(text, 542);
    // Seven lines: prompt, content, foot flag, row, length and position as one number, in use,
    // system. The content of this field is empty, hence the blank line.
    EXPECT_EQ(text, "主体名\n\n0\n0\n2010\n1\n1\n");
    EXPECT_FALSE(notes->IsCommandAllowed(43007));  // a system field
    notes->OnPaste();
    EXPECT_EQ(s.m_template.arHeadNote.size(), 3u);
    if (s.m_template.arHeadNote.size() == 3u) {
      EXPECT_EQ(s.m_template.arHeadNote[2], s.m_template.arHeadNote[0]);
    }
    // Row 99 lies beyond what a field may have, so nothing is added.
    SetClipboardText("远处\n\n0\n99\n5\n1\n0\n", 542);
    notes->OnPaste();
    EXPECT_EQ(s.m_template.arHeadNote.size(), 3u);
    s.reject();
    return 2;
  });
  // Registered templates cannot be renumbered.
  runSheet(kKindA, 0, [&](CQzPublicSheet& s) {
    EXPECT_FALSE(s.m_pPage1->m_pNumber->isEnabled());
    s.reject();
    return 2;
  });
}

// ---- the edit dialogs ----

class Dialogs : public Sheet {
 protected:
  // The stored template 3 as the sheet would edit it.
  void SetUp() override {
    Sheet::SetUp();
    t = storedTemplate(3);
  }
  template <class Dlg>
  void open(Dlg& dlg, int index, bool isNew) {
    // The dialog changes t itself, so the tests look at t and not at the tables. The fields have
    // to be set before the dialog is shown, as it proposes its values from them.
    dlg.m_pTemplate = &t;
    dlg.m_nIndex = index;
    dlg.m_bNew = isNew;
    dlg.show();
    QApplication::processEvents();
  }
  CQzFormTemplate t;
};

TEST_F(Dialogs, ColumnDialogChecksAndMovesTheColumn) {
  struct Case {
    int control;
    const char* text;
    const char* message;
    int focus;
  } cases[] = {
      {1014, " ", "栏名不能为空，重输！", 1014},   {1010, "9", "栏顺序号超界！", 1010},
      {1020, "61", "显示宽度超界！", 1020},         {1022, "0", "编辑宽度超界！", 1022},
      {1024, "5", "至少保留小数位数不合适！", 1024}, {1026, "1", "最多保留小数位数不合适！", 1026},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    CQzColumnDlg dlg;
    open(dlg, 1, true);
    // A valid caption first, so the one control set next is the only thing wrong.
    dlg.SetDlgItemText(1014, "新栏");
    dlg.SetDlgItemText(c.control, c.text);
    dlg.OnOK();
    EXPECT_EQ(messages.shown.back().text, c.message);
    EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(c.focus));
    EXPECT_EQ(t.arFormula.size(), 3u);
    dlg.reject();
  }
  // The selections and the length of the whole column text.
  struct Combo {
    int kind, scale;
    std::string caption, formula;
    const char* message;
    int focus;
  } combos[] = {
      {-1, 6, "新栏", "", "未选择栏类型！", 1019},
      {0, -1, "新栏", "", "未选择放缩因子！", 1028},
      {0, 6, std::string(50, 'a'), std::string(180, 'b'), "公式长度超界！", 1018},
  };
  for (const Combo& c : combos) {
    SCOPED_TRACE(c.message);
    CQzColumnDlg dlg;
    open(dlg, 1, true);
    dlg.SetDlgItemText(1014, c.caption);
    dlg.SetDlgItemText(1018, c.formula);
    dlg.Item<QComboBox>(1019)->setCurrentIndex(c.kind);
    dlg.Item<QComboBox>(1028)->setCurrentIndex(c.scale);
    dlg.OnOK();
    EXPECT_EQ(messages.shown.back().text, c.message);
    EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(c.focus));
    EXPECT_EQ(t.arFormula.size(), 3u);
    dlg.reject();
  }
  // A new column at index 1 with order 1: inserted, then moved to the front.
  CQzColumnDlg dlg;
  open(dlg, 1, true);
  shot(&dlg, "qz_column_dlg.png");
  dlg.SetDlgItemText(1014, "新栏");
  dlg.SetDlgItemText(1010, "1");
  dlg.Item<QComboBox>(1019)->setCurrentIndex(0);  // formula column
  dlg.Item<QComboBox>(1030)->setCurrentIndex(2);  // across the row
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // The new column is arFormula[0] and the index 1, one past it; the empty template at the end
  // gives the same.
  EXPECT_EQ(dlg.m_nIndex, 1);
  ASSERT_EQ(t.arFormula.size(), 4u);
  std::string caption, type, align, formula;
  int kind = 0, scale = 0, total = 0;
  t.arFormula[0].ParseSpec(caption, type, align, kind, formula, scale, total);
  EXPECT_EQ(caption, "新栏");
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(total, 1);  // only computed columns total across the row
  EXPECT_EQ(t.arFormula[0].nType, 100);
  // Display width times 100 plus edit width: 10 and 10.
  EXPECT_EQ(t.arFormula[0].nFact, 1010);

  // A text column has no total, and the total box is off.
  CQzColumnDlg text;
  open(text, 2, false);
  text.Item<QRadioButton>(1013)->click();
  EXPECT_FALSE(text.GetDlgItem(1030)->isEnabled());
  // Set from code even though the box is off, so OnOK itself has to drop the total of a text
  // column.
  text.Item<QComboBox>(1030)->setCurrentIndex(1);
  text.OnOK();
  t.arFormula[2].ParseSpec(caption, type, align, kind, formula, scale, total);
  EXPECT_EQ(type, "MDBSTRING");
  EXPECT_EQ(total, 0);

  // A template without columns starts from a default column.
  CQzFormTemplate empty;
  empty.nFlag = kKindA;
  CQzColumnDlg first;
  first.m_pTemplate = &empty;
  first.m_bNew = true;
  first.show();
  first.SetDlgItemText(1014, "第一栏");
  first.OnOK();
  ASSERT_EQ(empty.arFormula.size(), 1u);
  EXPECT_EQ(first.m_nIndex, 1);
}

TEST_F(Dialogs, CodedColumnWidthsAreBoundByTheDefaultOfTheirCode) {
  // The document's defaults: 编码 (code 1) 10 wide, 名称 (code 2) 20, 金额
  // (code 3) 12. A column the user added stands before them.
  DemoDoc doc;
  CQzFormTemplate d;
  doc.InitDefaultColumns(&d);
  CQzFormFormula added;
  added.Set(100, 808, 0, 2, "备注/NUMBER/RIGHT/01/0/#c3");
  // The column in front moves each coded column up by one: 名称 is now index 2, where the defaults
  // have 金额 with 12. Looking up the limit by place would refuse 20; it has to go by the code.
  d.arFormula.insert(d.arFormula.begin(), added);
  t = d;
  struct Case {
    const char* display;
    bool accepted;
  } cases[] = {{"20", true}, {"15", true}, {"21", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display);
    CQzColumnDlg dlg;
    dlg.m_pDoc = &doc;
    open(dlg, 2, false);  // 名称, code 2
    EXPECT_EQ(dlg.GetDlgItemText(1020), std::to_string(t.arFormula[2].nFact / 100));
    dlg.SetDlgItemText(1020, c.display);
    dlg.OnOK();
    EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted);
    if (c.accepted) {
      EXPECT_EQ(t.arFormula[2].nFact / 100, std::atoi(c.display));
    } else {
      EXPECT_EQ(messages.shown.back().text, "显示宽度超界！");
      // Still the 15 of the accepted case before.
      EXPECT_EQ(t.arFormula[2].nFact / 100, 15);
    }
    dlg.reject();
  }
}

TEST_F(Dialogs, ColumnCaptionRefusesTheSlashThatSeparatesTheColumnFields) {
  // "/" joins the fields of the column text: in a caption it would turn the
  // computed column 双倍 into a fixed text column with a broken formula.
  CQzColumnDlg dlg;
  open(dlg, 2, false);
  auto* caption = dlg.Item<CQzEdit>(1014);
  EXPECT_EQ(caption->CheckText("收/支"), 0);
  EXPECT_EQ(caption->CheckText("收支"), 1);
  caption->setText(QString::fromUtf8("收/支"));  // a paste: put back
  EXPECT_EQ(dlg.GetDlgItemText(1014), "双倍");
  dlg.SetDlgItemText(1014, "收支");
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  std::string name, type, align, formula;
  int kind = 0, scale = 0, total = 0;
  t.arFormula[2].ParseSpec(name, type, align, kind, formula, scale, total);
  EXPECT_EQ(name, "收支");
  EXPECT_EQ(type, "NUMBER");
  EXPECT_EQ(kind, kQzColumnComputed);
  EXPECT_EQ(formula, "#c2*2");
}

// A column formula pasted (Ctrl+V) that would pass the field's 180 bytes is
// refused whole with a message giving the limit, as a formula cut short
// could compute another value; the column keeps its formula.
TEST_F(Dialogs, AColumnFormulaPastedOverTheFieldWidthIsRefusedWhole) {
  CQzColumnDlg dlg;
  open(dlg, 2, false);
  auto* formula = dlg.Item<CQzEdit>(1018);
  ASSERT_EQ(formula->GetWindowText(), "#c2*2");
  formula->setFocus();
  // The cursor goes to the end with nothing selected, so the paste adds to the five characters
  // instead of replacing them.
  formula->end(false);
  QApplication::clipboard()->setText(QStringLiteral("+1").repeated(88));  // 5 + 176 bytes
  QTest::keyClick(formula, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(formula->GetWindowText(), "#c2*2");
  EXPECT_EQ(messages.texts(),
            std::vector<std::string>{
                "文字太长，未能放入：最多180个字节（一个汉字占两个字节），放入后有181个字节！"});
  // OK after the refusal stores the old formula, which shows that no part of the paste stayed
  // behind.
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  std::string name, type, align, stored;
  int kind = 0, scale = 0, total = 0;
  t.arFormula[2].ParseSpec(name, type, align, kind, stored, scale, total);
  EXPECT_EQ(stored, "#c2*2");
}

TEST_F(Dialogs, HeadBlockDialogProposesAFreeCellAndRefusesOverlaps) {
  t.arTopWord.resize(1);  // (1,1,1,2) only
  // Column 1 is covered in both rows, so the first free cell is (2,1).
  int c = 0, r = 0;
  ASSERT_TRUE(CQzTopWordDlg::FindFreeCell(t, &c, &r));
  EXPECT_EQ(std::make_pair(c, r), std::make_pair(2, 1));
  CQzTopWordDlg dlg;
  open(dlg, 1, true);
  shot(&dlg, "qz_top_word_dlg.png");
  EXPECT_EQ(dlg.GetDlgItemText(1029), "2");
  EXPECT_EQ(dlg.GetDlgItemText(1031), "1");
  // Three columns and two rows are valid, so 0 and 4 miss the columns, and 3 and 0 the rows. The
  // fifth runs from column 3 back to 2; the last touches the existing block at (1,1). A refusal
  // leaves the dialog usable, so one dialog serves all rows.
  struct Case {
    int col1, row1, col2, row2;
    const char* caption;
    const char* message;
  } cases[] = {
      {0, 1, 2, 1, "甲", "左上角栏坐标超界！"}, {2, 3, 2, 1, "甲", "左上角行坐标超界！"},
      {2, 1, 4, 1, "甲", "右下角栏坐标超界！"}, {2, 1, 2, 0, "甲", "右下角行坐标超界！"},
      {3, 1, 2, 1, "甲", "单元块定义不合适！"}, {2, 1, 3, 1, "", "栏名不能为空！"},
      {1, 1, 2, 1, "甲", "当前定义的单元块与已定义的重叠！"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.message);
    dlg.SetDlgItemText(1029, std::to_string(k.col1));
    dlg.SetDlgItemText(1031, std::to_string(k.row1));
    dlg.SetDlgItemText(1033, std::to_string(k.col2));
    dlg.SetDlgItemText(1035, std::to_string(k.row2));
    dlg.SetDlgItemText(1028, k.caption);
    dlg.OnOK();
    EXPECT_EQ(messages.shown.back().text, k.message);
    EXPECT_EQ(t.arTopWord.size(), 1u);
  }
  // The top row keeps the 1 of the last case. The block then spans (2,1) to (3,2), four cells, and
  // with the first one the head is full.
  dlg.SetDlgItemText(1029, "2");
  dlg.SetDlgItemText(1033, "3");
  dlg.SetDlgItemText(1035, "2");
  dlg.SetDlgItemText(1028, "金额");
  dlg.OnOK();
  ASSERT_EQ(t.arTopWord.size(), 2u);
  EXPECT_EQ(t.arTopWord[1], ([] { CQzFormTopWord w; w.Set(2, 1, 3, 2, "金额"); return w; })());
  // Every cell covered: New says so and opens nothing.
  CQzTopWordDlg full;
  full.m_pTemplate = &t;
  full.m_bNew = true;
  EXPECT_EQ(full.Run(), IDCANCEL);
  EXPECT_EQ(messages.shown.back().text, "栏头单元块已被定义完毕！");
}

TEST_F(Dialogs, FieldDialogChecksPromptsAndPlaces) {
  struct Case {
    int control;
    const char* text;
    const char* message;
    int focus;
  } cases[] = {
      {1039, "16", "显示行次超界！", 1039},
      {1041, "100", "栏位置超界！", 1041},
      {1047, "", "字域提示不能为空，重输！", 1047},
      {1048, " ", "显示内容不能为空，重输！", 1048},
      {1047, "制表", "该字域提示已存在!", 1047},
      {1041, "5", "该字域的位置已存在!", 1042},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    CQzHeadNoteDlg dlg;
    open(dlg, 2, true);
    dlg.SetDlgItemText(1047, "日期");
    dlg.SetDlgItemText(1048, "今天");
    // To clash, the new field must stand where 制表 does: in the foot, at 5 percent, on stored row
    // 1, which is typed as 2. The focus goes to 1042 there though 1041 is what was typed into, so
    // the focus value marks this case.
    if (c.focus == 1042) {
      dlg.SetDlgItemText(1039, "2");
      dlg.Item<QRadioButton>(1038)->setChecked(true);
    }
    dlg.SetDlgItemText(c.control, c.text);
    dlg.OnOK();
    EXPECT_EQ(messages.shown.back().text, c.message);
    EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(c.focus));
    EXPECT_EQ(t.arHeadNote.size(), 2u);
    dlg.reject();
  }
  CQzHeadNoteDlg dlg;
  open(dlg, 2, true);
  shot(&dlg, "qz_head_note_dlg.png");
  dlg.SetDlgItemText(1047, "日期");
  dlg.SetDlgItemText(1048, "今天");
  // 99 is the highest position; 100 is refused above, as the position shares nColPecent with the
  // length and has two digits.
  dlg.SetDlgItemText(1041, "99");
  dlg.OnOK();
  ASSERT_EQ(t.arHeadNote.size(), 3u);
  EXPECT_EQ(t.arHeadNote[2].nColPecent, 99);
  EXPECT_EQ(t.arHeadNote[2].bIsSystem, 0);
  // A system field: prompt and content fixed, length up to the default.
  CQzHeadNoteDlg system;
  open(system, 0, false);
  EXPECT_FALSE(system.GetDlgItem(1047)->isEnabled());
  EXPECT_TRUE(system.GetDlgItem(1045)->isEnabled());
  // The field is stored as 2010, length 20, so 21 is one too many.
  system.SetDlgItemText(1045, "21");
  system.OnOK();
  EXPECT_EQ(messages.shown.back().text, "编辑框长度不合适！");
  system.SetDlgItemText(1045, "5");
  messages.shown.clear();
  system.OnOK();
  // Any message now is unexpected; reporting its text says why OK failed.
  for (const auto& m : messages.shown) ADD_FAILURE() << m.text;
  // 5 * 100 + 10: the length is new, the position stays.
  EXPECT_EQ(t.arHeadNote[0].nColPecent, 510);
  EXPECT_EQ(t.arHeadNote[0].bIsSystem, 1);
}

TEST_F(Sheet, TemplateBoxScreenshot) {
  host.resize(600, 300);
  list->SetViewStyle(1);
  host.show();
  list->resize(600, 300);
  QApplication::processEvents();
  shot(list, "qz_template_list.png");
  list->SetViewStyle(0);
  // Lets the new view lay itself out before the picture is taken.
  QApplication::processEvents();
  shot(list, "qz_template_list_icons.png");
  EXPECT_EQ(list->GetItemCount(), 3);
}

}  // namespace
