/*
 * Exercises CQzApp at three stages: creating and filling a year's database, opening the per-user
 * parameter file, and answering questions about the year that is open. The year tests run
 * CreateTables and InsertDefaultRows on an empty database, in that order because the rows need the
 * tables, and read the result back with SQL. The parameter-file tests run under a temporary home
 * and judge OpenParameterFile by its return value, the file left on disk and the messages a
 * recording service has caught. Failure cases check as well that nothing half-made stays behind
 * and that a file already there is not overwritten.
 */
#include "shell/qz_app.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <thread>

#include "foundation/dao_query.h"
#include "foundation/qz_dbset.h"
#include "foundation/qz_sys_cs.h"
#include "foundation/tests/temp_home.h"
#include "forms/qz_data_type.h"
#include "platform/services/fakes.h"
#include "shell/qz_operator.h"
#include "shell/tests/year_file.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::db::Database;
using platform::db::FieldType;

// A ledger-like module whose rights are items 01, 02 and 05 of module 2.
class RightsModule : public CQzDataType {
 public:
  // The module number becomes the front half of a four-character right: item 05 of module 2 ends
  // up as 0205 in the PWR rows of a new year.
  RightsModule() { m_nSoft = 2; }
  void GetPowerItems(std::vector<std::string>* items, std::vector<std::string>* names) override {
    for (const char* item : {"01", "02", "05"}) {
      items->push_back(item);
      names->push_back("账户");
    }
  }
};

// An application with that module registered.
class AppWithModule : public CQzApp {
 public:
  // Members are built before the constructor body runs, so the pointer handed over refers to a
  // finished module.
  AppWithModule() { AddDataType(&rights, nullptr); }
  RightsModule rights;
};

// A module that keeps one table and one default row in it.
class FakeModule : public CQzDataType {
 public:
  // The expectation sits inside the callback because only there can the order of creation be seen.
  // The plain CREATE TABLE matters too: a second module of this type in the same database throws,
  // which the rollback test relies on.
  void UpgradeTables(platform::db::Database* db) override {
    calls += "upgrade;";
    EXPECT_TRUE(db->tableExists("QZFONT"));  // after the framework tables
    db->execute("CREATE TABLE XM(KNO CHAR(20),NA CHAR(40))");
  }
  // Thirteen rows of group 4 must be in place at the moment of the call; counting them after
  // InsertDefaultRows returns would not prove the order.
  void InsertDefaultRows(platform::db::Database* db, int year) override {
    calls += "rows " + std::to_string(year) + ";";
    EXPECT_EQ(DaoQueryInt(db, "Select Count(*) From SysCsTab Where CS=4"), 13);  // after the months
    db->execute("INSERT INTO XM(KNO,NA) VALUES('1001','现金')");
  }
  // Log of the callbacks in the order they came, for example "upgrade;rows 2005;".
  std::string calls;
};

class YearSchema : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateDaoDatabase(&db, dir.file("2005.lvd")));
  }
  // Renders the columns in table order as one string, such as "OPNO CHAR(3),PWR CHAR(4),", so a
  // single comparison covers names, types, sizes and order. A type other than Long or Text shows
  // as "?" and fails the comparison.
  std::string Fields(const std::string& table) {
    std::string out;
    for (const auto& f : db.fields(table)) {
      out += f.name + (f.type == FieldType::Long ? " LONG" : f.type == FieldType::Text ? " CHAR" : " ?");
      if (f.type == FieldType::Text) out += "(" + std::to_string(f.size) + ")";
      out += ",";
    }
    return out;
  }
  int Count(const std::string& sql) { return DaoQueryInt(&db, sql); }

  // Members are destroyed in reverse order, so the database goes before the folder that holds its
  // file, and the home goes last.
  TempHome home;
  qztest::TempDir dir{"qzschema"};
  Database db;
};

TEST_F(YearSchema, FrameworkTablesColumnsAndIndexes) {
  AppWithModule app;
  app.CreateTables(&db);
  EXPECT_EQ(Fields("SYSTAB"), "NA CHAR(40),KJ CHAR(8),AN CHAR(10),PY LONG,MM LONG,JT CHAR(3),T1 CHAR(8),T13 CHAR(8),");
  EXPECT_EQ(Fields("SysCsTab"), "CS LONG,CSN LONG,CSNA CHAR(200),CSVAL CHAR(200),");
  EXPECT_EQ(Fields("OPR"), "OPNO CHAR(3),NA CHAR(8),PSD CHAR(98),");
  EXPECT_EQ(Fields("PWR"), "OPNO CHAR(3),PWR CHAR(4),");
  EXPECT_EQ(Fields("QzFormList"), "nFlag LONG,nForm LONG,sFna CHAR(200),nOpen LONG,nTopNum LONG,");
  EXPECT_EQ(Fields("QzFormFormula"),
            "nFlag LONG,nForm LONG,nCol LONG,nType LONG,nFact LONG,nLess LONG,nMore LONG,sFormula CHAR(200),");
  EXPECT_EQ(Fields("QzFormTopWord"),
            "nFlag LONG,nForm LONG,nCol1 LONG,nRow1 LONG,nCol2 LONG,nRow2 LONG,sWords CHAR(100),");
  EXPECT_EQ(Fields("QzFormHeadNote"),
            "nFlag LONG,nForm LONG,bIsTail LONG,nRow LONG,nColPecent LONG,bIsUse LONG,bIsSystem LONG,"
            "sNote CHAR(20),sWords CHAR(200),");
  EXPECT_EQ(Fields("QZVAR"), "nSoft LONG,nNo LONG,SVAR CHAR(10),SEXP CHAR(200),SNOTE CHAR(60),NTYPE LONG,");
  // The page-setup record's tables.
  for (const char* table : {"QZPAGESET", "FIELDWIDTH", "QZFONT"}) EXPECT_TRUE(db.tableExists(table)) << table;

  // Joins the SQL of a table's indexes, so the checks below look for the indexed columns and do
  // not depend on index names.
  auto indexOn = [&](const std::string& table) {
    std::string all;
    for (const std::string& sql : qzshell_test::IndexSql(db, table)) all += sql + ";";
    return all;
  };
  EXPECT_NE(indexOn("SYSCSTAB").find("(CS)"), std::string::npos) << indexOn("SYSCSTAB");
  EXPECT_NE(indexOn("PWR").find("(OPNO)"), std::string::npos) << indexOn("PWR");
  EXPECT_NE(indexOn("QZVAR").find("(nSoft,nNo)"), std::string::npos) << indexOn("QZVAR");

  // The data-version row: the version in 4 characters, then the revision.
  EXPECT_EQ(DaoQueryString(&db, "Select RTrim(CsVal) From SysCsTab Where Cs=9133 And CsN=1"), "7   18");
  EXPECT_EQ(DaoQueryString(&db, "Select RTrim(CsNa) From SysCsTab Where Cs=9133 And CsN=1"), "0");
}

// The failed attempt and the good one share one database. The second CreateTables can succeed only
// if the first left no framework table and no XM behind.
TEST_F(YearSchema, EveryModuleAddsItsTablesAndRowsAfterTheFramework) {
  CQzApp app;
  FakeModule ledger, report;
  app.m_arDataType = {&ledger, &report};
  report.calls = "second:";
  EXPECT_THROW(app.CreateTables(&db), platform::db::Error);  // both make XM: the second fails
  EXPECT_FALSE(db.tableExists("SYSTAB"));
  EXPECT_FALSE(db.tableExists("XM"));

  app.m_arDataType = {&ledger};
  // The failed attempt already logged an "upgrade;", which would otherwise stand in front of the
  // expected text.
  ledger.calls.clear();
  app.CreateTables(&db);
  app.InsertDefaultRows(&db, 2005);
  EXPECT_EQ(ledger.calls, "upgrade;rows 2005;");
  EXPECT_EQ(Count("Select Count(*) From XM Where KNO='1001'"), 1);
}

// A QZVAR made beforehand collides with the framework's own, so creation fails at that table. The
// absence of SYSTAB and OPR shows that the whole step was undone.
TEST_F(YearSchema, CreationIsOneTransaction) {
  db.execute("CREATE TABLE QZVAR(X LONG)");
  CQzApp app;
  EXPECT_THROW(app.CreateTables(&db), platform::db::Error);
  EXPECT_FALSE(db.tableExists("SYSTAB"));
  EXPECT_FALSE(db.tableExists("OPR"));
}

TEST_F(YearSchema, DefaultRowsOfANewYear) {
  AppWithModule app;
  app.CreateTables(&db);
  app.InsertDefaultRows(&db, 2005);

  EXPECT_EQ(Count("Select Count(*) From SYSTAB"), 1);
  // AN has to be null while T13 has to be an empty string; SQL tells the two apart, so each needs
  // its own test.
  EXPECT_EQ(Count("Select Count(*) From SYSTAB Where PY=2005 And MM=0 And JT='031' And AN Is Null "
                  "And NA='××单位' And KJ='×××' And T1='×××' And T13=''"),
            1);
  EXPECT_EQ(Count("Select Count(*) From OPR"), 2);
  EXPECT_EQ(Count("Select Count(*) From OPR Where OPNO='101' And NA='管理员'"), 1);
  EXPECT_EQ(Count("Select Count(*) From OPR Where OPNO='102' And NA='×××'"), 1);
  // Both get the stored form of the initial password (empty by default),
  // each with its own salt.
  QzOperatorRec a, b;
  ASSERT_TRUE(a.Read("101", &db));
  ASSERT_TRUE(b.Read("102", &db));
  EXPECT_TRUE(QzIsCurrentPasswordForm(a.strPassword));
  EXPECT_TRUE(QzComparePassword("", a.strPassword));
  EXPECT_TRUE(QzComparePassword("", b.strPassword));
  EXPECT_FALSE(QzComparePassword("x", a.strPassword));
  // The same password must give two different stored forms, so equality of the stored text cannot
  // stand in for QzComparePassword.
  EXPECT_NE(a.strPassword, b.strPassword);

  QZ_Dbset rs(0, 0, 2, &db);
  // The columns are named before Open, and each value is read back at the position of its name.
  rs.m_strTextName[0] = "OPNO";
  rs.m_strTextName[1] = "PWR";
  rs.Open("Select OPNO,PWR From PWR Order By OPNO,PWR");
  std::string rights;
  for (; !rs.IsEOF(); rs.MoveNext()) rights += rs.m_strValue[0] + ":" + rs.m_strValue[1] + " ";
  // Operator 101 starts with 0001 alone. Operator 102 gets the framework's rights and then the
  // module's three, 0201, 0202 and 0205; without a registered module those three would be missing.
  EXPECT_EQ(rights, "101:0001 102:0003 102:0004 102:0005 102:0006 102:0007 102:0012 102:0201 102:0202 102:0205 ");

  EXPECT_EQ(Count("Select Count(*) From SysCsTab Where CS=4"), 13);
  EXPECT_EQ(DaoQueryString(&db, "Select RTrim(CsVal) From SysCsTab Where CS=4 And CsN=13"), "20051231");
}

// The machine-wide value counts while the user has none. Once the user's own setting exists it
// wins, although the machine value is still there, and InsertDefaultRows stores that one.
TEST_F(YearSchema, InitialPasswordComesFromTheSettings) {
  CQzApp app;
  home.machine().preset(CQzApp::kInitialPasswordKey, CQzApp::kInitialPasswordName, "machine");
  EXPECT_EQ(CQzApp::GetInitialPassword(), "machine");
  ASSERT_TRUE(home.settings().setValue(CQzApp::kInitialPasswordKey, CQzApp::kInitialPasswordName, "起始"));
  app.CreateTables(&db);
  app.InsertDefaultRows(&db, 2005);
  QzOperatorRec rec;
  ASSERT_TRUE(rec.Read("102", &db));
  EXPECT_TRUE(QzComparePassword("起始", rec.strPassword));
  EXPECT_FALSE(QzComparePassword("", rec.strPassword));
}

TEST_F(YearSchema, DefaultRowsFailingLeaveNothing) {
  CQzApp app;
  app.CreateTables(&db);
  // The trigger lets operator 101 through and refuses 102, so the failure comes partway.
  // RAISE(ABORT) undoes only the statement that failed and leaves the transaction open; earlier
  // rows disappear only if InsertDefaultRows rolls back.
  db.execute("CREATE TRIGGER refuse BEFORE INSERT ON PWR WHEN NEW.OPNO='102' BEGIN SELECT RAISE(ABORT,'no'); END");
  EXPECT_THROW(app.InsertDefaultRows(&db, 2005), platform::db::Error);
  EXPECT_EQ(Count("Select Count(*) From SYSTAB"), 0);
  EXPECT_EQ(Count("Select Count(*) From OPR"), 0);
  EXPECT_EQ(Count("Select Count(*) From SysCsTab Where CS=4"), 0);
}

class ParameterFile : public ::testing::Test {
 protected:
  // The service is installed for the whole process by address, so TearDown has to take it out
  // before the fixture's member is destroyed.
  void SetUp() override { platform::setMessageService(&messages); }
  void TearDown() override { platform::setMessageService(nullptr); }
  // Spelled out here and not asked of the application, so that GetParameterFilePath is checked
  // against an independent value.
  std::string Path() const { return home.home() + "/.local/share/qzlv/qzlv.PST"; }
  // Writes one row straight into the file, which an earlier OpenParameterFile must have made. A
  // failing ASSERT here leaves only this helper; the calling test goes on.
  void SetRow(int cs, int csN, const std::string& value) {
    Database db;
    ASSERT_TRUE(OpenDaoDatabase(&db, Path()));
    CQzSysCs row;
    row.Set(cs, csN, "", value);
    row.Replace(row, &db);
  }

  TempHome home;
  platform::RecordingMessageService messages;
};

TEST_F(ParameterFile, IsCreatedPerUserAndReopened) {
  {
    // The inner scope ends this application before rows are written behind its back. The second
    // one below must therefore take its values from the file.
    CQzApp app;
    EXPECT_EQ(app.GetParameterFilePath(), Path());
    ASSERT_TRUE(app.OpenParameterFile());
    EXPECT_TRUE(fs::exists(Path()));
    ASSERT_NE(app.GetParamDatabase(), nullptr);
    EXPECT_FALSE(app.GetParamDatabase()->isExclusive());
    EXPECT_TRUE(app.GetParamDatabase()->tableExists("SYSCSTAB"));
    EXPECT_EQ(app.m_nLogSwitch, 1);
    EXPECT_EQ(app.m_nUpdaterOptions, 3);
  }
  // The first of the four numbers is the left edge, hence the 10 expected below.
  SetRow(qz_syscs::kGroupWindowRects, 814, "10 20 300 400");
  SetRow(qz_syscs::kGroupUpdateCheck, qz_syscs::kUpdateCheckRow, "5");
  CQzApp app;
  ASSERT_TRUE(app.OpenParameterFile());
  platform::ScreenRect rect{};
  EXPECT_GE(app.m_wndRects.Find(814, rect), 0);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(app.m_nUpdaterOptions, 5);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ParameterFile, LogSwitchAndUpdaterOptions) {
  { CQzApp app; ASSERT_TRUE(app.OpenParameterFile()); }
  // Only the exact text "0" switches the log off. "00" and "  0" would also be zero as numbers,
  // yet they leave it on, as a blank does.
  const std::pair<std::string, int> cases[] = {{"0", 0}, {"00", 1}, {"1", 1}, {"", 1}, {"  0", 1}};
  for (const auto& [value, on] : cases) {
    SetRow(0, 0, value);
    // A blank row differs from a newly made file, where the options come out as 3.
    SetRow(qz_syscs::kGroupUpdateCheck, qz_syscs::kUpdateCheckRow, "");
    CQzApp app;
    ASSERT_TRUE(app.OpenParameterFile());
    EXPECT_EQ(app.m_nLogSwitch, on) << "'" << value << "'";
    EXPECT_EQ(app.m_nUpdaterOptions, 0);  // a blank value reads as 0
  }
}

// Two copies of the program started at the same moment on a new home: the
// one that makes the parameter file holds it until its table is in; the
// other waits for it instead of ending with the reinstall message.
TEST_F(ParameterFile, ASecondCopyStartingMeanwhileWaitsForTheFileTheFirstIsMaking) {
  fs::create_directories(fs::path(Path()).parent_path());
  Database first;
  // Made before the thread starts, so the application is sure to meet a file that exists but has
  // no table yet.
  ASSERT_TRUE(CreateDaoDatabase(&first, Path()));
  std::thread making([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    first.execute(qz_syscs::kCreateTable);
    first.execute(qz_syscs::kCreateIndex);
    first.close();
  });
  CQzApp app;
  const bool opened = app.OpenParameterFile();
  // The join has to come before the ASSERT below: returning from the test with a joinable thread
  // would terminate the process.
  making.join();
  EXPECT_TRUE(opened);
  EXPECT_TRUE(messages.shown.empty());
  ASSERT_NE(app.GetParamDatabase(), nullptr);
  EXPECT_TRUE(app.GetParamDatabase()->tableExists("SYSCSTAB"));
}

// A home folder kept on another disk and linked back: the program's own
// files below it open.
TEST_F(ParameterFile, AHomeReachedThroughALinkOpens) {
  const std::string linked = home.root() + "/linked-home";
  fs::create_directory_symlink(home.home(), linked);
  ::setenv("HOME", linked.c_str(), 1);  // put back by the temporary home
  CQzApp app;
  EXPECT_EQ(app.GetParameterFilePath(), linked + "/.local/share/qzlv/qzlv.PST");
  EXPECT_TRUE(app.OpenParameterFile());
  EXPECT_TRUE(messages.shown.empty());
  // Path() goes through the real folder, so finding the file there shows that the linked path led
  // to the same place.
  EXPECT_TRUE(fs::exists(Path()));
}

TEST_F(ParameterFile, DamagedFileEndsStartUpWithTheMessageAndStays) {
  fs::create_directories(fs::path(Path()).parent_path());
  std::ofstream(Path()) << "this is not a database";
  CQzApp app;
  EXPECT_FALSE(app.OpenParameterFile());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "无法使用数据库，请重新安装软件！\n" + Path());
  EXPECT_EQ(messages.shown[0].icon, platform::MsgIcon::Error);
  EXPECT_EQ(app.GetParamDatabase(), nullptr);
  // Reading the text back proves that the refused file was neither replaced nor emptied.
  std::ifstream in(Path());
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "this is not a database");

  // A database without the parameter table is refused the same way.
  fs::remove(Path());
  {
    Database db;
    ASSERT_TRUE(CreateDaoDatabase(&db, Path()));
    db.execute("CREATE TABLE other(x LONG)");
  }
  messages.shown.clear();
  // The same application object is used again, so a failed opening must not prevent a later
  // attempt.
  EXPECT_FALSE(app.OpenParameterFile());
  EXPECT_EQ(messages.shown.size(), 1u);
}

// A home or data folder the user cannot write: the message names the folder
// and says so; the reinstall message stays for a parameter file that is
// there but damaged, and a good one in such a folder still opens. Each case
// runs in a child process as the owner of the home, as a user who is not
// the superuser meets it: the superuser hands the home to "nobody" and
// becomes him there.
TEST_F(ParameterFile, AFolderThatCannotBeWrittenIsNamed) {
  // The fast style forks at the statement itself, so the child inherits the folders, modes and
  // captured variables as they stand at that point.
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string data = fs::path(Path()).parent_path().string();
  // Runs the body in a child and passes if it returns true. Messages recorded there stay in the
  // child's copy of the fixture, so the cases need no clearing between them.
  auto asOwner = [&](const std::function<bool()>& body) {
    EXPECT_EXIT(
        {
          bool ok = true;
          if (::geteuid() == 0) {
            constexpr uid_t kNobody = 65534;
            ::chmod(home.root().c_str(), 0755);
            ok = ::lchown(home.home().c_str(), kNobody, kNobody) == 0;
            // The whole tree is handed over at each call, because the parent adds files between
            // cases. lchown changes a link itself and not its target.
            for (const auto& entry : fs::recursive_directory_iterator(home.home()))
              ok = ok && ::lchown(entry.path().c_str(), kNobody, kNobody) == 0;
            // The order is fixed: groups and group id can be changed only while still superuser,
            // so the user id goes last.
            ok = ok && ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 &&
                 ::setuid(kNobody) == 0;
          }
          if (!ok) std::cerr << "cannot become the owner of the home\n";
          std::_Exit(ok && body() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  };
  // Start-up ends with one error message of this text.
  auto endsWith = [&](const std::string& text) {
    // The text is copied into the closure because the check runs later, inside the child. What it
    // prints to stderr appears in the failure report of the death test.
    return [&, text] {
      CQzApp app;
      const bool opened = app.OpenParameterFile();
      std::cerr << "opened: " << opened << "\n";
      for (const auto& m : messages.shown) std::cerr << "shown: " << m.text << "\n";
      return !opened && messages.shown.size() == 1 && messages.shown[0].text == text &&
             messages.shown[0].icon == platform::MsgIcon::Error;
    };
  };
  const std::string unwritable = "不能写入，无法建立参数文件！\n" + Path();

  ::chmod(home.home().c_str(), 0555);
  // Nothing exists below the home yet, so the home is the folder that refuses and the one named.
  // Mode 0555 denies writing even to its owner.
  asOwner(endsWith("文件夹“" + home.home() + "”" + unwritable));
  ::chmod(home.home().c_str(), 0755);
  EXPECT_FALSE(fs::exists(data));

  fs::create_directories(data);
  ::chmod(data.c_str(), 0555);
  // Now the data folder exists, so the message must name it and not the home.
  asOwner(endsWith("文件夹“" + data + "”" + unwritable));
  EXPECT_FALSE(fs::exists(Path()));

  ::chmod(data.c_str(), 0755);
  std::ofstream(Path()) << "this is not a database";
  ::chmod(data.c_str(), 0555);
  // The file is there, so its damage decides the message even though the folder is just as
  // unwritable as before.
  asOwner(endsWith("无法使用数据库，请重新安装软件！\n" + Path()));

  ::chmod(data.c_str(), 0755);
  fs::remove(Path());
  {
    // The good file is made while the folder is still writable; the child then has only to open
    // it.
    CQzApp app;
    ASSERT_TRUE(app.OpenParameterFile());
  }
  ::chmod(data.c_str(), 0555);
  asOwner([&] {
    CQzApp app;
    return app.OpenParameterFile() && messages.shown.empty();
  });
  ::chmod(data.c_str(), 0755);
}

// A data folder so deep that the parameter file's path, or that of the
// temporary file it is made as, passes what the data layer opens: start-up
// says the path is too long, not to reinstall.
TEST_F(ParameterFile, APathTooLongForTheDataLayerIsSaid) {
  const int most = Database::maxPathBytes();
  const std::string tail = "/qzlv/qzlv.PST";
  // At most - 100 both paths fit. At most the file's own path still fits, but the longer temporary
  // one does not. At most + 1 the file's path is itself too long.
  for (const int length : {most - 100, most, most + 1}) {
    SCOPED_TRACE(length);
    // Folders of at most 200 bytes each, under the home as it really is.
    std::string data = fs::canonical(home.home()).string() + "/深" + std::to_string(length);
    for (int i = 0; static_cast<int>(data.size() + tail.size()) < length; ++i) {
      // Bytes left for a folder name after its slash. With 250 bytes missing, the first round adds
      // 1 + 200 and the second 1 + 48, which lands exactly. A folder takes at least two bytes, so
      // a remainder of one would overshoot and stop at the length assertion below.
      const int room = length - static_cast<int>(data.size() + tail.size()) - 1;
      data += "/" + std::string(static_cast<std::size_t>(std::clamp(room, 1, 200)),
                                static_cast<char>('a' + i));
    }
    ASSERT_EQ(static_cast<int>((data + tail).size()), length);
    fs::create_directories(data);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    messages.shown.clear();
    CQzApp app;
    // The result is kept so that the variable can be cleared before any check: an ASSERT that
    // leaves early would otherwise hand this folder to later tests.
    const bool opened = app.OpenParameterFile();
    ::unsetenv("XDG_DATA_HOME");
    // The margin of 40 only separates the shortest case from the other two; the exact length of
    // the temporary name is not tested.
    if (length < most - 40) {
      EXPECT_TRUE(opened);
      EXPECT_TRUE(messages.shown.empty());
    } else {
      EXPECT_FALSE(opened);
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text, "路径太长，无法使用参数文件！\n" + data + tail);
    }
  }
}

TEST(AppServices, EnvironmentGettersAndRights) {
  TempHome home;
  const std::string folder = home.mkdir("Ravonel数据/乙");
  qzshell_test::MakeYearFile(folder + "/2006.lvd", 2006);
  CQzApp app;
  // Before a year is open the getter gives null and every right asked for here is refused, without
  // a failure.
  EXPECT_EQ(app.GetYearDatabase(), nullptr);
  EXPECT_FALSE(app.HasPower("0001"));
  // The path comes without its extension, which is passed separately: "/2006" and "lvd" lead to
  // the 2006.lvd made above.
  ASSERT_TRUE(app.m_env.Open(folder + "/2006", "101", false, "lvd"));
  ASSERT_TRUE(app.m_env.LoadRights());
  EXPECT_EQ(app.GetYearDatabase(), app.m_env.GetDatabase());
  EXPECT_EQ(app.GetOperatorNo(), "101");
  EXPECT_EQ(app.GetOperatorName(), "管理员");
  EXPECT_EQ(app.GetYear(), 2006);
  EXPECT_EQ(app.GetUnitName(), "××单位");
  EXPECT_TRUE(app.HasPower("0001"));
  EXPECT_FALSE(app.HasPower("0012"));  // no exception for operator 101
  EXPECT_FALSE(app.CanExport());
  EXPECT_EQ(app.GetDataVersionText(), "7   18");
}

}  // namespace
