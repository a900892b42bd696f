// Loading document structures when the year file refuses one of the
// templates halfway: the templates loaded before it stay, and the template
// box shows them.

#include <QByteArray>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "form_demo.h"
#include "forms/qz_template_list.h"
#include "platform/db/error.h"

namespace template_import_failure_test {

using namespace formtest;

class FailingImportList : public CQzTemplateList {
 public:
  using CQzTemplateList::CQzTemplateList;
  std::string ChooseStructureFile(bool, const std::string&) override { return "结构.lvdtempl"; }
};

void storeTemplate(platform::db::Database& db, int flag, int form, const std::string& title) {
  CQzFormTemplate t;
  t.Bind(&db, flag, form);
  t.sFna = title;
  t.nOpen = 1;
  t.nTopNum = 1;
  CQzFormFormula f;
  f.Set(101, 1010, 0, 0, "编码/STRING/LEFT/00");
  t.arFormula.push_back(f);
  t.StoreWhole();
}

class TemplateImportFailure : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    replacePageSetupTables(year);
    shell.createTables = [](platform::db::Database* db) {
      createYearTables(*db);
      replacePageSetupTables(*db);
    };
    shell.loadArchive = [](platform::db::Database* db, const std::string&, int) {
      storeTemplate(*db, kKindA, 0, "外来表");
      storeTemplate(*db, kKindB, 0, "外来汇总");
      return true;
    };
    storeTemplate(year, kKindA, 0, "示例表");
    storeTemplate(year, kKindB, 0, "只读汇总");
    list = new FailingImportList(kDemoSoft, &host);
    list->Refresh();
  }

  QWidget host;
  FailingImportList* list = nullptr;
};

TEST_F(TemplateImportFailure, TheBoxShowsTheTemplatesLoadedBeforeTheFailure) {
  year.execute(
      "CREATE TRIGGER refuse BEFORE INSERT ON QzFormList WHEN NEW.sFna='外来汇总' "
      "BEGIN SELECT RAISE(ABORT, '磁盘已满'); END");
  messages.queueAnswer(platform::MsgAnswer::No);   // 示例表: stored as a copy
  messages.queueAnswer(platform::MsgAnswer::Yes);  // 只读汇总: overwritten, refused
  EXPECT_THROW(list->ImportStructures(), platform::db::Error);
  EXPECT_EQ(count("SELECT Count(*) FROM QzFormList WHERE nFlag=501 AND nForm=1"), 1);
  EXPECT_GE(list->FindRow(kKindA, 1), 0);
  EXPECT_EQ(count("SELECT Count(*) FROM QzFormList WHERE nFlag=502 AND sFna='只读汇总'"), 1);
}

// A temporary data file for the structures that cannot be made says why
// after its message: a temporary folder whose name a file has taken, a
// table the full disk refuses. Nothing is loaded.
TEST_F(TemplateImportFailure, ATemporaryFileThatCannotBeMadeSaysWhy) {
  const std::string taken = dir.file("临时");
  { std::ofstream(taken) << "x"; }
  const QByteArray oldTemp = qgetenv("TMPDIR");
  struct Case {
    const char* what;
    std::string temp;  // TMPDIR
    bool tablesFail;
    std::string said;  // the message's start, then its reason
  } cases[] = {
      {"folder taken by a file", taken, false, "建立临时数据库“FormTemplMDB.lvdtmp”失败！\n"},
      {"tables refused", oldTemp.toStdString(), true, "建立临时数据库“"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qputenv("TMPDIR", QByteArray::fromStdString(c.temp));
    shell.createTables = [&c](platform::db::Database* db) {
      if (c.tablesFail) throw platform::db::Error(13, "磁盘已满，不能写入。");  // a full disk
      createYearTables(*db);
      replacePageSetupTables(*db);
    };
    messages.shown.clear();
    list->ImportStructures();
    ASSERT_EQ(messages.shown.size(), 1u);
    const std::string& text = messages.shown[0].text;
    EXPECT_EQ(text.rfind(c.said, 0), 0u) << text;
    const std::string reason = text.substr(text.find("失败！\n") + std::string("失败！\n").size());
    EXPECT_EQ(reason, c.tablesFail ? "磁盘已满，不能写入。" : std::strerror(ENOTDIR)) << text;
  }
  if (oldTemp.isNull())
    qunsetenv("TMPDIR");
  else
    qputenv("TMPDIR", oldTemp);
  EXPECT_EQ(count("SELECT Count(*) FROM QzFormList WHERE sFna='外来表'"), 0);
}

}  // namespace template_import_failure_test
