#include "shell/qz_mdb_bak.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "foundation/dao_file.h"
#include "foundation/qz_app_fake.h"
#include "platform/db/database.h"
#include "platform/db/prepared_statement.h"
#include "platform/services/fakes.h"
#include "platform/services/services.h"
#include "platform/services/temp_files.h"
#include "platform/text/gbk.h"
#include "shell/qz_app.h"
#include "shell/tests/year_file.h"
#include "testsupport/db_integrity.h"
#include "testsupport/file_size_limit.h"
#include "testsupport/temp_dir.h"

namespace {

namespace db = platform::db;

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Archive items built by hand, the way the format describes them.
struct Bytes {
  std::string s;
  Bytes& I(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) s += static_cast<char>((u >> (8 * i)) & 0xFF);
    return *this;
  }
  Bytes& D(double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i) s += static_cast<char>((u >> (8 * i)) & 0xFF);
    return *this;
  }
  // Raw bytes (already GBK) with their length prefix.
  Bytes& T(const std::string& raw) {
    const std::size_t n = raw.size();
    if (n < 255) {
      s += static_cast<char>(n);
    } else if (n < 65534) {
      s += '\xFF';
      s += static_cast<char>(n & 0xFF);
      s += static_cast<char>(n >> 8);
    } else {
      s += "\xFF\xFF\xFF";
      I(static_cast<std::int32_t>(n));
    }
    s += raw;
    return *this;
  }
  Bytes& Raw(const std::string& raw) {
    s += raw;
    return *this;
  }
};

const std::string kMarker("\x02\x03\x06\x04\x08\x1B\x15\x10\x07", 9);

Bytes Header(int type, int year, const std::string& ident, int tables, const std::string& file = "C:\\X\\2006.lvd") {
  Bytes b;
  b.T(kMarker + "/" + ident).T(file).I(type).I(year).T("\xBC\xD7").T("\xD5\xC5(101)").T("2006\xC4\xEA");
  b.I(tables);
  return b;
}

class MdbBakTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.year = 2006;
    app_.operatorName = "张三";
    app_.operatorNo = "101";
    app_.createTables = [](db::Database* d) {
      CQzApp real;
      real.CreateTables(d);
    };
    QzSetApp(&app_);
    platform::setMessageService(&msgs_);
    platform::setClock(&clock_);
  }
  void TearDown() override {
    platform::setMessageService(nullptr);
    platform::setClock(nullptr);
    QzSetApp(nullptr);
  }

  // A year file of the real schema, open in `yearDb_`.
  std::string MakeYear(const std::string& name = "2006.lvd") {
    const std::string path = dir_.file(name);
    qzshell_test::MakeYearFile(path, 2006);
    EXPECT_TRUE(OpenDaoDatabase(&yearDb_, path));
    app_.yearDb = &yearDb_;
    return path;
  }

  std::vector<std::string> Files() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  qztest::TempDir dir_{"mdbbak"};
  FakeQzApp app_;
  platform::RecordingMessageService msgs_;
  platform::FixedClock clock_{{2006, 3, 15, 9, 5, 0, 3}};
  db::Database yearDb_;
};

// A small database of hand-made tables: the bytes of its archive are known.
TEST_F(MdbBakTest, ArchiveBytesMatchTheFormat) {
  db::Database d;
  ASSERT_TRUE(CreateDaoDatabase(&d, dir_.file("small.mdb")));
  d.execute("CREATE TABLE A(T CHAR(255),N LONG,X DOUBLE)");
  d.execute("CREATE TABLE QzReportSQL(K LONG)");
  d.execute("CREATE TABLE syscstab(Cs LONG,CsVal CHAR(20))");
  d.execute("CREATE TABLE SYSTAB(NA CHAR(40),AN CHAR(10),PY LONG)");
  d.execute("INSERT INTO SYSTAB(NA,AN,PY) VALUES('甲','K1',2006)");
  d.execute("INSERT INTO syscstab(Cs,CsVal) VALUES(9006,NULL)");
  std::string longText = "a", longGbk = "a";  // 255 bytes on disk: the three-byte prefix
  for (int i = 0; i < 127; ++i) longText += "中", longGbk += "\xD6\xD0";
  d.execute("INSERT INTO A(T,N,X) VALUES('" + longText + "',NULL,0.5)");
  d.execute("INSERT INTO A(T,N,X) VALUES('中 ',-2,NULL)");

  CQzMDBBak bak(&d);
  std::vector<std::string> order;
  bak.GetTableList(order);
  EXPECT_EQ(order, (std::vector<std::string>{"SysTab", "SysCsTab", "QzReportSQL", "A"}));
  ASSERT_TRUE(bak.SaveArchive(dir_.file("small.bak")));

  Bytes want;
  want.T(kMarker + "/K1").T(d.name()).I(3).I(2006).T("\xBC\xD7").T("\xD5\xC5\xC8\xFD(101)");
  want.T("2006\xC4\xEA" "03\xD4\xC2" "15\xC8\xD5" "09\xCA\xB1" "05\xB7\xD6").I(4);
  want.T("SysTab(PY,NA,AN)").I(3).I(1).I(0).I(2).I(1).I(2006).T("\xBC\xD7").T("K1");
  want.T("SysCsTab(Cs,CsVal)").I(2).I(1).I(0).I(1).I(1).I(9006).T("");
  want.T("QzReportSQL(K)").I(1).I(1).I(0).I(0).I(0);
  want.T("A(N,X,T)").I(3).I(1).I(1).I(1).I(2);
  want.I(1246576928).D(0.5).Raw(std::string("\xFF\xFF\x00", 3) + longGbk);
  want.I(-2).D(-9.123e19).T("\xD6\xD0");
  EXPECT_EQ(ReadAll(dir_.file("small.bak")), want.s);
  EXPECT_TRUE(msgs_.shown.empty());
}

// The unit of the header is the open year file's (SYSTAB.NA), whatever
// database is archived: an exchange database has no unit of its own.
TEST_F(MdbBakTest, TheHeaderNamesTheUnitOfTheOpenYearFile) {
  app_.unitName = "乙单位";
  db::Database d;
  ASSERT_TRUE(CreateDaoDatabase(&d, dir_.file("exchange.mdb")));
  d.execute("CREATE TABLE SYSTAB(NA CHAR(40),AN CHAR(10),PY LONG)");
  CQzMDBBak bak(&d);
  EXPECT_EQ(bak.m_strUnitName, "乙单位");
  ASSERT_TRUE(bak.SaveArchive(dir_.file("exchange.bak")));
  const std::string bytes = ReadAll(dir_.file("exchange.bak"));
  Bytes head;
  head.T(kMarker + "/").T(d.name()).I(3).I(2006).T(platform::text::toGbk("乙单位"));
  EXPECT_EQ(bytes.substr(0, head.s.size()), head.s);
}

TEST_F(MdbBakTest, InvalidColumnTypeFailsTheBackup) {
  db::Database d;
  ASSERT_TRUE(CreateDaoDatabase(&d, dir_.file("bad.mdb")));
  d.execute("CREATE TABLE B(D DATETIME)");
  CQzMDBBak bak(&d);
  EXPECT_FALSE(bak.SaveArchive(dir_.file("bad.bak")));
  ASSERT_EQ(msgs_.shown.size(), 1u);
  EXPECT_EQ(msgs_.shown[0].text, "B表中有无效的栏，备份失败！");
  EXPECT_FALSE(std::filesystem::exists(dir_.file("bad.bak")));
}

// A whole number another program stored beyond the archive's 32 bits (or
// with a fraction) would come back as another number: the backup stops and
// names it, and leaves no file. The range's own ends are kept.
TEST_F(MdbBakTest, AWholeNumberTheArchiveCannotHoldFailsTheBackup) {
  const struct {
    const char* stored;
    const char* shown;
  } cases[] = {{"4294967297", "4294967297"}, {"-2147483649", "-2147483649"}, {"2.5", "2.5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    db::Database d;
    const std::string file = dir_.file(std::string("wide") + std::to_string(&c - cases) + ".mdb");
    ASSERT_TRUE(CreateDaoDatabase(&d, file));
    d.execute("CREATE TABLE B(N LONG,T CHAR(10))");
    d.execute("INSERT INTO B(N,T) VALUES(2147483647,'a')");
    d.execute("INSERT INTO B(N,T) VALUES(-2147483647,'b')");
    d.execute(std::string("INSERT INTO B(N,T) VALUES(") + c.stored + ",'c')");
    msgs_.shown.clear();
    CQzMDBBak bak(&d);
    EXPECT_FALSE(bak.SaveArchive(dir_.file("wide.bak")));
    ASSERT_EQ(msgs_.shown.size(), 1u);
    EXPECT_EQ(msgs_.shown[0].text,
              std::string("B表的N栏中有数值“") + c.shown + "”超出了整数的范围，备份失败！");
    EXPECT_FALSE(std::filesystem::exists(dir_.file("wide.bak")));
  }
  db::Database d;
  ASSERT_TRUE(CreateDaoDatabase(&d, dir_.file("ends.mdb")));
  d.execute("CREATE TABLE B(N LONG)");
  d.execute("INSERT INTO B(N) VALUES(2147483647)");
  d.execute("INSERT INTO B(N) VALUES(-2147483647)");
  msgs_.shown.clear();
  CQzMDBBak bak(&d);
  EXPECT_TRUE(bak.SaveArchive(dir_.file("ends.bak")));
  EXPECT_TRUE(msgs_.shown.empty());
}

// A stored whole number equal to the archive's empty-number marker, and a
// double beyond what a restore takes back (or no number at all), would come
// back as 0: the backup stops and names the value instead. The nulls of
// both kinds and the largest doubles a restore keeps are written.
TEST_F(MdbBakTest, AValueTheArchiveWouldReadAsEmptyFailsTheBackup) {
  const struct {
    const char* column;
    const char* stored;
    const char* message;
  } cases[] = {
      {"N", "1246576928", "B表的N栏中有数值“1246576928”不能保存在备份件中，备份失败！"},
      {"D", "2e18", "B表的D栏中有数值“2.0e+18”不能保存在备份件中，备份失败！"},
      {"D", "-9.123e19", "B表的D栏中有数值“-9.123e+19”不能保存在备份件中，备份失败！"},
      {"D", "9e999", "B表的D栏中有数值“Inf”不能保存在备份件中，备份失败！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    db::Database d;
    const std::string file = dir_.file(std::string("marker") + std::to_string(&c - cases) + ".mdb");
    ASSERT_TRUE(CreateDaoDatabase(&d, file));
    d.execute("CREATE TABLE B(N LONG,D DOUBLE,T CHAR(10))");
    d.execute("INSERT INTO B(N,D,T) VALUES(1,1.5,'a')");
    d.execute(std::string("INSERT INTO B(") + c.column + ",T) VALUES(" + c.stored + ",'b')");
    msgs_.shown.clear();
    CQzMDBBak bak(&d);
    EXPECT_FALSE(bak.SaveArchive(dir_.file("marker.bak")));
    ASSERT_EQ(msgs_.shown.size(), 1u);
    EXPECT_EQ(msgs_.shown[0].text, c.message);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("marker.bak")));
  }
  // Nulls, the neighbours of the marker and the largest kept doubles round-trip.
  MakeYear();
  app_.createTables = [](db::Database* d) {
    CQzApp real;
    real.CreateTables(d);
    d->execute("CREATE TABLE ZN(N LONG,D DOUBLE)");
  };
  yearDb_.execute("CREATE TABLE ZN(N LONG,D DOUBLE)");
  yearDb_.execute("INSERT INTO ZN VALUES(1246576927,1e18)");
  yearDb_.execute("INSERT INTO ZN VALUES(1246576929,-1e18)");
  yearDb_.execute("INSERT INTO ZN VALUES(NULL,NULL)");
  msgs_.shown.clear();
  {
    CQzMDBBak bak(&yearDb_);
    ASSERT_TRUE(bak.SaveArchive(dir_.file("kept.bak")));
  }
  yearDb_.execute("DELETE FROM ZN");
  {
    CQzMDBBak bak(&yearDb_);
    ASSERT_TRUE(bak.LoadArchive(dir_.file("kept.bak"), CQzMDBBak::kRestore));
  }
  EXPECT_TRUE(msgs_.shown.empty());
  db::PreparedStatement q(yearDb_, "Select N,D From ZN Order By N");
  std::vector<std::pair<long long, double>> rows;
  while (q.step()) rows.emplace_back(q.getInt64(0), q.getDouble(1));
  EXPECT_EQ(rows, (std::vector<std::pair<long long, double>>{
                      {0, 0.0}, {1246576927, 1e18}, {1246576929, -1e18}}));
}

// A text stored by another program with a character GBK has no form for
// would come back from the archive with "?" in its place: the backup stops
// and names table, column, text and character, and leaves no file. Texts of
// the code page's characters (the euro sign among them) are written.
TEST_F(MdbBakTest, ATextWithACharacterOutsideGbkFailsTheBackup) {
  std::string longText(140, 'a');
  longText += "中\xF0\xA0\x80\x80";  // a hanzi of the later standards, past the short texts
  const struct {
    std::string stored;
    std::string character;
  } cases[] = {{"备注😀", "“😀”（U+1F600）"},
               {longText, "“\xF0\xA0\x80\x80”（U+20000）"},
               {"한국", "“한”（U+D55C）"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    db::Database d;
    const std::string file = dir_.file("texts" + std::to_string(&c - cases) + ".mdb");
    ASSERT_TRUE(CreateDaoDatabase(&d, file));
    d.execute("CREATE TABLE B(N LONG,T CHAR(200),U CHAR(10))");
    d.execute("INSERT INTO B(N,T,U) VALUES(1,'€ 中文','a')");
    db::PreparedStatement ins(d, "INSERT INTO B(N,T,U) VALUES(2,?,'b')");
    ins.bind(1, c.stored);
    ins.execute();
    msgs_.shown.clear();
    CQzMDBBak bak(&d);
    EXPECT_FALSE(bak.SaveArchive(dir_.file("texts.bak")));
    ASSERT_EQ(msgs_.shown.size(), 1u);
    EXPECT_EQ(msgs_.shown[0].text, "B表的T栏中有文字“" + c.stored + "”，其中的字符" + c.character +
                                       "不能保存在备份件中，备份失败！");
    EXPECT_FALSE(std::filesystem::exists(dir_.file("texts.bak")));
  }
  db::Database d;
  ASSERT_TRUE(CreateDaoDatabase(&d, dir_.file("gbk.mdb")));
  d.execute("CREATE TABLE B(T CHAR(20))");
  d.execute("INSERT INTO B(T) VALUES('€ 中文 ㈠')");
  msgs_.shown.clear();
  CQzMDBBak bak(&d);
  EXPECT_TRUE(bak.SaveArchive(dir_.file("gbk.bak")));
  EXPECT_TRUE(msgs_.shown.empty());
}

// A table's rows are read through a function of the statement where the
// connection takes one and column by column where it takes none (more
// columns than a function may be handed), from a database holding its texts
// in UTF-8 or in UTF-16: the archive's bytes are the same every way, for
// values of every kind stored in every column, and the function is gone
// from the connection afterwards.
TEST_F(MdbBakTest, EveryWayOfReadingRowsWritesTheSameBytes) {
  Bytes want;
  want.T("B(N,D,T,U)").I(4).I(1).I(1).I(2).I(4);
  want.I(1).D(1.5).T("abc").T("x");
  want.I(CQzMDBBak::kNullLong).D(CQzMDBBak::kNullDouble).T("").T("");
  want.I(8).D(3).T("ABC").T("\xD6\xD0 \xCE\xC4");
  want.I(-5).D(-0.25).T("").T(std::string(150, 'w'));
  const struct {
    const char* name;
    const char* encoding;
    int functionArgs;  // -1: the engine's own limit
    const char* abc;   // 'ABC ' as stored: bytes the engine reads as a text in its encoding
  } cases[] = {{"utf8", "UTF-8", -1, "X'41424320'"},
               {"columns", "UTF-8", 3, "X'41424320'"},
               {"utf16", "UTF-16le", -1, "'ABC '"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The encoding is chosen before the file holds anything.
    const std::string file = dir_.file(std::string(c.name) + ".mdb");
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    const std::string make = std::string("PRAGMA encoding='") + c.encoding +
                             "';CREATE TABLE B(N LONG,D DOUBLE,T CHAR(20),U CHAR(200))";
    EXPECT_EQ(sqlite3_exec(raw, make.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    db::Database d;
    ASSERT_TRUE(OpenDaoDatabase(&d, file));
    {
      db::PreparedStatement enc(d, "PRAGMA encoding");
      ASSERT_TRUE(enc.step());
      ASSERT_EQ(enc.getText(0), c.encoding);
    }
    d.execute("INSERT INTO B(N,D,T,U) VALUES(1,1.5,'abc  ','x')");
    d.execute("INSERT INTO B(N,D,T,U) VALUES(NULL,NULL,NULL,NULL)");
    d.execute(std::string("INSERT INTO B(N,D,T,U) VALUES('8',3,") + c.abc + ",'中 文  ')");
    d.execute("INSERT INTO B(N,D,T,U) VALUES(-5,-0.25,'','" + std::string(150, 'w') + "')");
    CQzMDBBak bak(&d);
    if (c.functionArgs >= 0) sqlite3_limit(d.handle(), SQLITE_LIMIT_FUNCTION_ARG, c.functionArgs);
    CQzArchiveWriter out;
    ASSERT_TRUE(bak.WriteTable("B", out));
    EXPECT_EQ(out.Bytes(), want.s);
    EXPECT_TRUE(msgs_.shown.empty());
    sqlite3_limit(d.handle(), SQLITE_LIMIT_FUNCTION_ARG, 100);
    sqlite3_stmt* st = nullptr;
    EXPECT_NE(
        sqlite3_prepare_v2(d.handle(), "SELECT qz_archive_row(N,D,T,U) FROM B", -1, &st, nullptr),
        SQLITE_OK);
    sqlite3_finalize(st);
  }
}

// A write that fails (the file size limit standing in for a full disk)
// ends the backup with the system's reason and leaves no file, whether it
// fails while rows are still being read or at the last bytes.
TEST_F(MdbBakTest, AFailedWriteEndsTheBackupAndLeavesNoFile) {
  db::Database d;
  ASSERT_TRUE(CreateDaoDatabase(&d, dir_.file("big.mdb")));
  d.execute("CREATE TABLE SYSTAB(NA CHAR(40),AN CHAR(10),PY LONG)");
  d.execute("CREATE TABLE B(N LONG,T CHAR(200))");
  ASSERT_EQ(sqlite3_exec(d.handle(),
                         "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<40000) "
                         "INSERT INTO B SELECT x, printf('%0150d', x) FROM c",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  {
    CQzMDBBak bak(&d);
    ASSERT_TRUE(bak.SaveArchive(dir_.file("whole.bak")));
  }
  const auto whole = std::filesystem::file_size(dir_.file("whole.bak"));
  ASSERT_GT(whole, 5u << 20);
  const auto filesBefore = std::distance(std::filesystem::directory_iterator(dir_.path()), {});
  for (const rlim_t limit : {rlim_t{2} << 20, static_cast<rlim_t>(whole - 100)}) {
    msgs_.shown.clear();
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = limit;
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool saved = true;
    {
      CQzMDBBak bak(&d);
      saved = bak.SaveArchive(dir_.file("cut.bak"));
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(saved) << limit;
    ASSERT_EQ(msgs_.shown.size(), 1u) << limit;
    EXPECT_NE(msgs_.shown[0].text.find("保存文件失败：写文件失败"), std::string::npos) << msgs_.shown[0].text;
    EXPECT_FALSE(std::filesystem::exists(dir_.file("cut.bak")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), filesBefore) << limit;
  }
}

TEST_F(MdbBakTest, RoundTripKeepsValuesExactly) {
  const std::string path = MakeYear();
  yearDb_.execute("UPDATE SYSTAB SET NA='O''Brien 甲单位',AN='ID7'");
  yearDb_.execute("CREATE TABLE ZT(A LONG,B DOUBLE,C CHAR(60))");
  // The test module's table is not made by CreateTables: let the schema make it.
  app_.createTables = [](db::Database* d) {
    CQzApp real;
    real.CreateTables(d);
    d->execute("CREATE TABLE ZT(A LONG,B DOUBLE,C CHAR(60))");
  };
  yearDb_.execute("INSERT INTO ZT VALUES(1,0.1,'O''Brien')");
  yearDb_.execute("INSERT INTO ZT VALUES(2,1234567.8912345678,'中文 文本')");
  yearDb_.execute("INSERT INTO ZT VALUES(NULL,NULL,NULL)");
  yearDb_.execute("INSERT INTO ZT VALUES(4,-3.3333333333333335e-7,'€')");
  {
    CQzMDBBak bak(&yearDb_);
    ASSERT_TRUE(bak.SaveArchive(dir_.file("a.bak")));
  }
  yearDb_.execute("DELETE FROM ZT");
  yearDb_.execute("UPDATE SYSTAB SET NA='changed'");
  {
    CQzMDBBak bak(&yearDb_);
    ASSERT_TRUE(bak.LoadArchive(dir_.file("a.bak"), CQzMDBBak::kRestore));
  }
  EXPECT_TRUE(msgs_.shown.empty());
  ASSERT_TRUE(yearDb_.isOpen());
  EXPECT_EQ(yearDb_.name(), path);
  db::PreparedStatement q(yearDb_, "Select A,B,C From ZT Order By A");
  std::vector<std::tuple<long long, double, std::string>> rows;
  while (q.step()) rows.emplace_back(q.getInt64(0), q.getDouble(1), q.getText(2));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], std::make_tuple(0LL, 0.0, std::string()));  // the nulls restore as 0 and ""
  EXPECT_EQ(rows[1], std::make_tuple(1LL, 0.1, std::string("O'Brien")));
  EXPECT_EQ(rows[2], std::make_tuple(2LL, 1234567.8912345678, std::string("中文 文本")));
  EXPECT_EQ(rows[3], std::make_tuple(4LL, -3.3333333333333335e-7, std::string("€")));
  db::PreparedStatement na(yearDb_, "Select RTrim(NA) From SysTab");
  ASSERT_TRUE(na.step());
  EXPECT_EQ(na.getText(0), "O'Brien 甲单位");
  na.reset();
  db::PreparedStatement version(yearDb_, "Select Count(*) From SysCsTab Where Cs=9133 And CsN=1");
  ASSERT_TRUE(version.step());
  EXPECT_EQ(version.getInt64(0), 1);  // the schema's data-version row is not doubled
  version.reset();
  // Nothing is left beside the year file but the archive.
  EXPECT_EQ(Files(), (std::vector<std::string>{"2006.lvd", "a.bak"}));
}

// An archive as another installation writes it (GBK texts, only some of the
// columns, null markers) restores; the columns it lacks take their defaults.
TEST_F(MdbBakTest, HandMadeArchiveRestores) {
  MakeYear();
  yearDb_.execute("UPDATE SYSTAB SET AN='ID9'");
  Bytes b = Header(3, 2006, "ID9", 2);
  b.T("SysTab(PY,MM,NA,AN)").I(4).I(2).I(0).I(2).I(1).I(2006).I(1246576928).T("\xD2\xD2\xB5\xA5\xCE\xBB").T("ID9");
  b.T("SysCsTab(Cs,CsN,CsNa,CsVal)").I(4).I(2).I(0).I(2).I(1).I(9006).I(1).T("").T("O'Brien\xD6");
  WriteAll(dir_.file("other.bak"), b.s);
  msgs_.queueAnswer(platform::MsgAnswer::Yes);  // the table count differs
  CQzMDBBak bak(&yearDb_);
  ASSERT_TRUE(bak.LoadArchive(dir_.file("other.bak"), CQzMDBBak::kRestore));
  ASSERT_EQ(msgs_.shown.size(), 1u);
  EXPECT_EQ(msgs_.shown[0].text, "备份集中的表数目与当前数据文件中的表数目不一致，还要恢复吗？");
  db::PreparedStatement q(yearDb_, "Select PY,MM,RTrim(NA) From SysTab");
  ASSERT_TRUE(q.step());
  EXPECT_EQ(q.getInt64(0), 2006);
  EXPECT_EQ(q.getInt64(1), 0);
  EXPECT_EQ(q.getText(2), "乙单位");
  q.reset();
  db::PreparedStatement cs(yearDb_, "Select RTrim(CsVal) From SysCsTab Where Cs=9006");
  ASSERT_TRUE(cs.step());
  EXPECT_EQ(cs.getText(0), "O'Brien");  // the half character at the end is dropped
  cs.reset();
  db::PreparedStatement opr(yearDb_, "Select Count(*) From OPR");
  ASSERT_TRUE(opr.step());
  EXPECT_EQ(opr.getInt64(0), 0);  // the archive had no operators: the new file has none
  opr.reset();
}

TEST_F(MdbBakTest, RecogniseAndHeaderChecks) {
  MakeYear();
  struct Case {
    const char* what;
    std::string bytes;
    bool recognised, header;
  };
  const std::string good = Header(3, 2006, "", 0).s;
  std::string ninth = good;
  ninth[9] = '\x08';
  const std::vector<Case> cases = {
      {"good", good, true, true},
      {"empty", "", false, false},
      {"eight-byte marker", Bytes().T(kMarker.substr(0, 8)).s, false, false},
      {"eight-byte marker and more", Bytes().T(kMarker.substr(0, 8) + "/").T("x").I(3).I(2006).s, false, false},
      {"wrong ninth byte", ninth, false, false},
      {"other year", Header(3, 2005, "", 0).s, true, false},
      {"other program", Header(2, 2006, "", 0).s, true, false},
      {"truncated header", good.substr(0, 20), true, false},
  };
  for (const Case& c : cases) {
    const std::string f = dir_.file("case.bak");
    WriteAll(f, c.bytes);
    CQzMDBBak bak(&yearDb_);
    EXPECT_EQ(bak.LoadArchive(f, CQzMDBBak::kRecognise), c.recognised) << c.what;
    EXPECT_EQ(bak.LoadArchive(f, CQzMDBBak::kHeader), c.header) << c.what;
    if (c.header) {
      EXPECT_EQ(bak.m_strUnitName, "甲");
      EXPECT_EQ(bak.m_strPerson, "张(101)");
      EXPECT_EQ(bak.m_strFileName, "C:\\X\\2006.lvd");
    }
  }
  EXPECT_TRUE(msgs_.shown.empty());
  // A pipe named like an archive is no archive (and does not block).
  ASSERT_EQ(::mkfifo(dir_.file("pipe.bak").c_str(), 0600), 0);
  CQzMDBBak bak(&yearDb_);
  EXPECT_FALSE(bak.LoadArchive(dir_.file("pipe.bak"), CQzMDBBak::kRecognise));
}

// Damaged or hostile archives are refused; the year file stays byte for byte
// and nothing is written anywhere.
TEST_F(MdbBakTest, CraftedArchivesAreRefused) {
  const std::string path = MakeYear();
  yearDb_.execute("UPDATE SYSTAB SET AN='ID1'");
  const std::string before = ReadAll(path);
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Bytes h = Header(3, 2006, "ID1", 1);
  auto withTable = [&](const std::string& head, int n, int ni, int nd, int nt, int rows, const std::string& body) {
    Bytes b = h;
    b.T(head).I(n).I(ni).I(nd).I(nt).I(rows).Raw(body);
    return b.s;
  };
  const std::vector<Case> cases = {
      {"text length beyond the end", Bytes(h).Raw("\xFF\x10\x27" "abc").s},
      {"text claiming 4 GB", Bytes(h).Raw(std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 7)).s},
      {"row count claiming 2^31", withTable("SysTab(PY)", 1, 1, 0, 0, 0x7FFFFFFF, "")},
      {"truncated inside a row", withTable("SysTab(PY,NA)", 2, 1, 0, 1, 2, Bytes().I(2006).T("x").I(2007).s)},
      {"table ../x", withTable("../x(A)", 1, 1, 0, 0, 0, "")},
      {"absolute path", withTable("/etc/passwd(A)", 1, 1, 0, 0, 0, "")},
      {"SQL in the name", withTable("SysTab(PY) Values(1);DROP TABLE OPR;--(PY)", 1, 1, 0, 0, 0, "")},
      {"SQL in a column", withTable("SysTab(PY,NA)Values(1,'x');--)", 2, 1, 0, 1, 0, "")},
      {"groups do not add up", withTable("SysTab(PY,NA)", 2, 1, 0, 0, 0, "")},
      {"negative group", withTable("SysTab(PY,NA)", 2, 3, -1, 0, 0, "")},
      {"negative table count", Header(3, 2006, "ID1", -1).s},
      {"table count beyond the end", Header(3, 2006, "ID1", 1000000).s},
      {"bytes after the last table", withTable("SysTab(PY)", 1, 1, 0, 0, 1, Bytes().I(2006).I(5).s)},
      {"empty file", ""},
  };
  // "../x" beside the test folder must not appear (the folder above is shared
  // with other programs, so compare with what was there before).
  const auto outside = dir_.path().parent_path() / "x";
  const bool outsideBefore = std::filesystem::exists(outside);
  for (const Case& c : cases) {
    msgs_.shown.clear();
    const std::string f = dir_.file("crafted.bak");
    WriteAll(f, c.bytes);
    CQzMDBBak bak(&yearDb_);
    EXPECT_FALSE(bak.LoadArchive(f, CQzMDBBak::kImport)) << c.what;
    EXPECT_FALSE(msgs_.shown.empty()) << c.what;
    for (const auto& m : msgs_.shown) EXPECT_NE(m.icon, platform::MsgIcon::Question) << c.what << ": " << m.text;
    EXPECT_TRUE(yearDb_.isOpen()) << c.what;
    EXPECT_EQ(ReadAll(path), before) << c.what;
    EXPECT_EQ(Files(), (std::vector<std::string>{"2006.lvd", "crafted.bak"})) << c.what;
  }
  EXPECT_EQ(std::filesystem::exists(outside), outsideBefore);
}

TEST_F(MdbBakTest, UnknownTablesAndColumnsAskOnce) {
  const std::string path = MakeYear();
  yearDb_.execute("UPDATE SYSTAB SET AN='ID1'");
  Bytes b = Header(3, 2006, "ID1", 2);
  b.T("Nowhere(A,B)").I(2).I(1).I(0).I(1).I(3).I(1).T("a").I(2).T("b").I(3).T("c");
  b.T("SysTab(PY,Extra)").I(2).I(2).I(0).I(0).I(1).I(2006).I(5);
  WriteAll(dir_.file("u.bak"), b.s);
  const std::string before = ReadAll(path);

  msgs_.queueAnswer(platform::MsgAnswer::No);  // unknown table: No refuses
  {
    CQzMDBBak bak(&yearDb_);
    EXPECT_FALSE(bak.LoadArchive(dir_.file("u.bak"), CQzMDBBak::kImport));
  }
  ASSERT_EQ(msgs_.shown.size(), 1u);
  EXPECT_EQ(msgs_.shown[0].text, "执行下列语句出错：\nInsert Into Nowhere(A,B)Values(...)\n\t继续吗？");
  EXPECT_EQ(ReadAll(path), before);

  msgs_.shown.clear();
  msgs_.queueAnswer(platform::MsgAnswer::Yes);
  msgs_.queueAnswer(platform::MsgAnswer::Yes);
  {
    CQzMDBBak bak(&yearDb_);
    EXPECT_TRUE(bak.LoadArchive(dir_.file("u.bak"), CQzMDBBak::kImport));
  }
  EXPECT_EQ(msgs_.shown.size(), 2u);  // once for the table, once for the column
  db::PreparedStatement q(yearDb_, "Select PY From SysTab");
  ASSERT_TRUE(q.step());
  EXPECT_EQ(q.getInt64(0), 2006);
  q.reset();
}

TEST_F(MdbBakTest, RowsWiderThanTheirColumnsAskAndAreSkipped) {
  MakeYear();
  yearDb_.execute("UPDATE SYSTAB SET AN='ID1'");
  std::string twenty;  // 40 wide as GBK counts (NA is CHAR(40)), 60 bytes in UTF-8
  for (int i = 0; i < 20; ++i) twenty += "甲";
  Bytes b = Header(3, 2006, "ID1", 2);
  b.T("SysTab(PY,NA)").I(2).I(1).I(0).I(1).I(2).I(2006).T(std::string(41, 'x')).I(2007).T(platform::text::toGbk(twenty));
  b.T("OPR(OPNO)").I(1).I(1).I(0).I(0).I(1).I(1234);  // an integer into CHAR(3): four wide
  WriteAll(dir_.file("w.bak"), b.s);
  msgs_.queueAnswer(platform::MsgAnswer::Yes);
  msgs_.queueAnswer(platform::MsgAnswer::Yes);
  {
    CQzMDBBak bak(&yearDb_);
    EXPECT_TRUE(bak.LoadArchive(dir_.file("w.bak"), CQzMDBBak::kImport));
  }
  ASSERT_EQ(msgs_.shown.size(), 2u);
  EXPECT_EQ(msgs_.shown[0].text,
            "执行下列语句出错：\nInsert Into SysTab(PY,NA)Values(2006,'" + std::string(41, 'x') + "')\n\t继续吗？");
  EXPECT_EQ(msgs_.shown[1].text, "执行下列语句出错：\nInsert Into OPR(OPNO)Values(1234)\n\t继续吗？");
  db::PreparedStatement q(yearDb_, "Select PY, RTrim(NA) From SysTab");
  ASSERT_TRUE(q.step());
  EXPECT_EQ(q.getInt64(0), 2007);
  EXPECT_EQ(q.getText(1), twenty);
  EXPECT_FALSE(q.step());
  db::PreparedStatement opr(yearDb_, "Select COUNT(*) From OPR");
  ASSERT_TRUE(opr.step());
  EXPECT_EQ(opr.getInt64(0), 0);
  opr.reset();
  // The engine checks widths again afterwards.
  EXPECT_THROW(yearDb_.execute("UPDATE SYSTAB SET NA='" + std::string(41, 'y') + "'"), db::Error);
}

// Indexes are made again after the rows are in: the restored file has the
// schema's indexes, consistent with its rows.
TEST_F(MdbBakTest, RestoredFileHasTheSchemaIndexes) {
  MakeYear();
  app_.createTables = [](db::Database* d) {
    CQzApp real;
    real.CreateTables(d);
    d->execute("CREATE TABLE ZT(A LONG,C CHAR(20))");
    d->execute("CREATE INDEX ZTC ON ZT(C,A)");
    d->execute("CREATE UNIQUE INDEX ZTA ON ZT(A)");
  };
  yearDb_.execute("CREATE TABLE ZT(A LONG,C CHAR(20))");
  yearDb_.execute("CREATE INDEX ZTC ON ZT(C,A)");
  yearDb_.execute("CREATE UNIQUE INDEX ZTA ON ZT(A)");
  for (int i = 0; i < 50; ++i)
    yearDb_.execute("INSERT INTO ZT VALUES(" + std::to_string(i) + ",'" + (i % 2 ? "乙" : "甲") + std::to_string(i % 7) +
                    "')");
  auto indexes = [&] {
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(yearDb_.handle(), "SELECT name||':'||IFNULL(sql,'') FROM sqlite_master WHERE type='index' ORDER BY 1",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
  };
  const std::vector<std::string> before = indexes();
  {
    CQzMDBBak bak(&yearDb_);
    ASSERT_TRUE(bak.SaveArchive(dir_.file("i.bak")));
    ASSERT_TRUE(bak.LoadArchive(dir_.file("i.bak"), CQzMDBBak::kRestore));
  }
  EXPECT_EQ(indexes(), before);
  EXPECT_EQ(qztest::integrityCheck(yearDb_), "ok");
  db::PreparedStatement q(yearDb_, "Select Count(*) From ZT Where C='甲3'");
  ASSERT_TRUE(q.step());
  EXPECT_EQ(q.getInt64(0), 3);  // 10, 24 and 38
  q.reset();
}

// A table of many rows (decoded on a second thread, many rows to an
// insert) restores every row in the archive's order, asks about each row too
// wide for its column where it comes (at the ends of inserts and of decoded
// batches alike), keeps or rebuilds each index consistently with the rows
// (the date index while the rows come in its order, then made again once
// they do not), and an archive cut inside such a table restores nothing.
TEST_F(MdbBakTest, ManyRowsGoInInOrderAndBadRowsAreAsked) {
  MakeYear();
  yearDb_.execute("UPDATE SYSTAB SET AN='ID1'");
  const auto schema = [](db::Database* d) {
    d->execute("CREATE TABLE ZL(T CHAR(8),RN LONG,KNO CHAR(25),MRY CHAR(40),MY DOUBLE)");
    d->execute("CREATE INDEX ZLT ON ZL(T,RN)");
    d->execute("CREATE INDEX ZLK ON ZL(KNO,T)");
  };
  app_.createTables = [schema](db::Database* d) {
    CQzApp real;
    real.CreateTables(d);
    schema(d);
  };
  schema(&yearDb_);
  struct Row {
    std::string t, kno, mry;
    std::int32_t rn;
    double my;
  };
  constexpr int kRows = 10000;
  const std::set<int> wide = {31, 63, 4095, 4096, 7001};
  std::vector<Row> rows;
  for (int i = 0; i < kRows; ++i) {
    // Date order up to row 9000, then dates going back (the date index is
    // made afterwards); account codes with letters of either case and
    // trailing blanks, as the text rules compare them.
    const int day = i < 9000 ? i / 100 : 200 - i / 100;
    char t[16];
    std::snprintf(t, sizeof t, "2026%02d%02d", 1 + day / 28 % 12, 1 + day % 28);
    std::string kno = (i % 3 == 0 ? "a" : "A") + std::to_string(i % 37) + (i % 5 == 0 ? "  " : "");
    const std::string mry = wide.count(i) ? std::string(41, 'x') : "摘要" + std::to_string(i);
    rows.push_back({t, kno, mry, i % 100, i * 0.25});
  }
  Bytes b = Header(3, 2006, "ID1", 1);
  b.T("ZL(RN,MY,T,KNO,MRY)").I(5).I(1).I(1).I(3).I(kRows);
  for (const Row& r : rows) b.I(r.rn).D(r.my).T(r.t).T(r.kno).T(platform::text::toGbk(r.mry));
  WriteAll(dir_.file("many.bak"), b.s);
  for (std::size_t i = 0; i < wide.size(); ++i) msgs_.queueAnswer(platform::MsgAnswer::Yes);
  {
    CQzMDBBak bak(&yearDb_);
    ASSERT_TRUE(bak.LoadArchive(dir_.file("many.bak"), CQzMDBBak::kImport));
  }
  ASSERT_EQ(msgs_.shown.size(), wide.size());
  std::size_t asked = 0;
  for (const int i : wide) {
    const Row& r = rows[static_cast<std::size_t>(i)];
    char my[32];
    std::snprintf(my, sizeof my, "%.15g", r.my);
    EXPECT_EQ(msgs_.shown[asked++].text, "执行下列语句出错：\nInsert Into ZL(RN,MY,T,KNO,MRY)Values(" + std::to_string(r.rn) +
                                              "," + my + ",'" + r.t + "','" + r.kno + "','" + r.mry + "')\n\t继续吗？");
  }
  db::PreparedStatement q(yearDb_, "Select T, RN, KNO, MRY, MY From ZL Order By rowid");
  for (int i = 0; i < kRows; ++i) {
    if (wide.count(i)) continue;
    const Row& r = rows[static_cast<std::size_t>(i)];
    ASSERT_TRUE(q.step()) << i;
    ASSERT_EQ(q.getText(0), r.t) << i;
    ASSERT_EQ(q.getInt64(1), r.rn) << i;
    ASSERT_EQ(q.getText(2), r.kno) << i;
    ASSERT_EQ(q.getText(3), r.mry) << i;
    ASSERT_EQ(q.getDouble(4), r.my) << i;
  }
  EXPECT_FALSE(q.step());
  EXPECT_EQ(qztest::integrityCheck(yearDb_), "ok");
  // Through each index, the rows that the text rules make equal.
  const auto count = [&](const std::string& sql) {
    sqlite3_stmt* c = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(yearDb_.handle(), sql.c_str(), -1, &c, nullptr), SQLITE_OK) << sql;
    const std::int64_t n = sqlite3_step(c) == SQLITE_ROW ? sqlite3_column_int64(c, 0) : -1;
    sqlite3_finalize(c);
    return n;
  };
  int a5 = 0;  // "a5", "A5" and "A5  " alike
  for (int i = 0; i < kRows; ++i) a5 += i % 37 == 5 && !wide.count(i);
  EXPECT_EQ(count("SELECT COUNT(*) FROM ZL INDEXED BY \"ZL.ZLK\" WHERE KNO='A5'"), a5);
  int day2 = 0;
  for (int i = 0; i < kRows; ++i) day2 += rows[static_cast<std::size_t>(i)].t == "20260102" && !wide.count(i);
  EXPECT_GT(day2, 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM ZL INDEXED BY \"ZL.ZLT\" WHERE T='20260102'"), day2);

  // Cut inside the rows (in the second decoded batch): nothing changes.
  const std::string before = ReadAll(yearDb_.name());
  WriteAll(dir_.file("cut.bak"), b.s.substr(0, b.s.size() * 2 / 3));
  msgs_.shown.clear();
  for (std::size_t i = 0; i < wide.size(); ++i) msgs_.queueAnswer(platform::MsgAnswer::Yes);
  {
    CQzMDBBak bak(&yearDb_);
    EXPECT_FALSE(bak.LoadArchive(dir_.file("cut.bak"), CQzMDBBak::kImport));
  }
  EXPECT_EQ(ReadAll(yearDb_.name()), before);
}

// A restore replaces the year file by a new one: the new file keeps the
// permissions the year file had (shared with a group, or private), and so
// does the copy kept of the data before a restore.
TEST_F(MdbBakTest, ARestoredYearFileKeepsItsPermissions) {
  const std::string path = MakeYear();
  {
    CQzMDBBak bak(&yearDb_);
    ASSERT_TRUE(bak.SaveArchive(dir_.file("p.bak")));
  }
  for (const mode_t mode : {mode_t{0660}, mode_t{0600}}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    const std::string safety = path + ".safety";
    std::filesystem::remove(safety);
    ASSERT_TRUE(QzCopyOpenDatabase(&yearDb_, safety));
    CQzMDBBak bak(&yearDb_);
    ASSERT_TRUE(bak.LoadArchive(dir_.file("p.bak"), CQzMDBBak::kRestore));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    ASSERT_EQ(::stat(safety.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
  EXPECT_TRUE(msgs_.shown.empty());
}

// A new archive holds the year file's data: the group and the others get no
// right on it that they lack on the year file.
// The restored year file and the copy kept before the restore also keep the
// year file's owner and group: the group that shares it can still reach it.
TEST_F(MdbBakTest, ARestoredYearFileKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the right to give files away";
  const std::string path = MakeYear();
  {
    CQzMDBBak bak(&yearDb_);
    ASSERT_TRUE(bak.SaveArchive(dir_.file("p.bak")));
  }
  ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
  const std::string safety = path + ".safety";
  ASSERT_TRUE(QzCopyOpenDatabase(&yearDb_, safety));
  CQzMDBBak bak(&yearDb_);
  ASSERT_TRUE(bak.LoadArchive(dir_.file("p.bak"), CQzMDBBak::kRestore));
  for (const std::string& p : {path, safety}) {
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u) << p;
    EXPECT_EQ(st.st_gid, 4322u) << p;
  }
  EXPECT_TRUE(msgs_.shown.empty());
}

TEST_F(MdbBakTest, ANewArchiveOfAPrivateYearFileIsPrivate) {
  const std::string path = MakeYear();
  const mode_t mask = ::umask(022);
  for (const auto& [year, archive] :
       {std::pair<mode_t, mode_t>{0600, 0600}, {0660, 0640}, {0644, 0644}}) {
    SCOPED_TRACE(year);
    ASSERT_EQ(::chmod(path.c_str(), year), 0);
    const std::string target = dir_.file("new.bak");
    std::filesystem::remove(target);
    CQzMDBBak bak(&yearDb_);
    ASSERT_TRUE(bak.SaveArchive(target));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, archive);
  }
  ::umask(mask);
  EXPECT_TRUE(msgs_.shown.empty());
}

TEST_F(MdbBakTest, IdentityQuestionAnsweredNoChangesNothing) {
  const std::string path = MakeYear();
  yearDb_.execute("UPDATE SYSTAB SET AN='MINE'");
  Bytes b = Header(3, 2006, "THEIRS", 1);
  b.T("SysTab(PY)").I(1).I(1).I(0).I(0).I(0);
  WriteAll(dir_.file("i.bak"), b.s);
  const std::string before = ReadAll(path);
  msgs_.queueAnswer(platform::MsgAnswer::No);
  CQzMDBBak bak(&yearDb_);
  EXPECT_FALSE(bak.LoadArchive(dir_.file("i.bak"), CQzMDBBak::kRestore));
  ASSERT_EQ(msgs_.shown.size(), 1u);
  EXPECT_EQ(msgs_.shown[0].text,
            "当前数据文件的标识码为：“MINE”，\n备份件的标识码为：“THEIRS”，\n两者不一致！\n用备份件替换当前数据文件吗？");
  EXPECT_EQ(ReadAll(path), before);
  EXPECT_TRUE(yearDb_.isOpen());
}

// A restore whose new year file cannot be written (the file size limit
// standing in for a full disk) says why after its message and leaves the
// year file as it was, with nothing beside it.
TEST_F(MdbBakTest, ARestoreThatCannotWriteTheNewFileSaysWhy) {
  const std::string path = MakeYear();
  {
    CQzMDBBak bak(&yearDb_);
    ASSERT_TRUE(bak.SaveArchive(dir_.file("a.bak")));
  }
  const std::string before = ReadAll(path);
  bool restored = true;
  {
    testsupport::FileSizeLimit full(1);
    CQzMDBBak bak(&yearDb_);
    restored = bak.LoadArchive(dir_.file("a.bak"), CQzMDBBak::kRestore);
  }
  EXPECT_FALSE(restored);
  ASSERT_EQ(msgs_.shown.size(), 1u);
  EXPECT_EQ(msgs_.shown[0].text.rfind("创建当前年度数据文件失败！\n磁盘已满，不能写入。", 0), 0u)
      << msgs_.shown[0].text;
  EXPECT_EQ(ReadAll(path), before);
  EXPECT_TRUE(yearDb_.isOpen());
  EXPECT_EQ(Files(), (std::vector<std::string>{"2006.lvd", "a.bak"}));
}

TEST_F(MdbBakTest, RestoreRefusedWhileAnotherHasTheFileOpen) {
  const std::string path = MakeYear();
  {
    CQzMDBBak bak(&yearDb_);
    ASSERT_TRUE(bak.SaveArchive(dir_.file("a.bak")));
  }
  db::Database other;
  ASSERT_TRUE(OpenDaoDatabase(&other, path));
  const std::string before = ReadAll(path);
  CQzMDBBak bak(&yearDb_);
  EXPECT_FALSE(bak.LoadArchive(dir_.file("a.bak"), CQzMDBBak::kRestore));
  ASSERT_FALSE(msgs_.shown.empty());
  EXPECT_EQ(msgs_.shown.back().text, kQzFileInUseText);
  EXPECT_EQ(ReadAll(path), before);
  EXPECT_TRUE(yearDb_.isOpen());
  EXPECT_FALSE(yearDb_.isExclusive());
  EXPECT_EQ(Files(), (std::vector<std::string>{"2006.lvd", "a.bak"}));
}

// A restore killed at any of its steps leaves one whole year file: the old
// one until the restored file takes its name, the restored one after; what
// it left beside the file goes at the next start.
TEST_F(MdbBakTest, ARestoreKilledAtAnyStepLeavesAWholeYearFile) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string path = MakeYear();
  yearDb_.execute("UPDATE SYSTAB SET NA='备份时'");
  {
    CQzMDBBak bak(&yearDb_);
    ASSERT_TRUE(bak.SaveArchive(dir_.file("a.bak")));
  }
  auto unitName = [&] {
    db::Database check;
    EXPECT_TRUE(OpenDaoDatabase(&check, path));
    db::PreparedStatement q(check, "Select RTrim(NA) From SysTab");
    const std::string na = q.step() ? q.getText(0) : "";
    q.reset();
    return na;
  };
  for (const char* point : {"restore-locked", "restore-built", "restore-renamed"}) {
    SCOPED_TRACE(point);
    yearDb_.execute("UPDATE SYSTAB SET NA='现在'");
    // The child restores through an open of its own, as another program.
    yearDb_.close();
    EXPECT_EXIT(
        {
          ::setenv("QZLV_KILL_AT", point, 1);
          db::Database own;
          if (OpenDaoDatabase(&own, path)) {
            CQzMDBBak bak(&own);
            bak.LoadArchive(dir_.file("a.bak"), CQzMDBBak::kRestore);
          }
          std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(unitName(), std::string(point) == "restore-renamed" ? "备份时" : "现在");
    platform::removeStaleTemps(dir_.path().string());
    EXPECT_EQ(Files(), (std::vector<std::string>{"2006.lvd", "a.bak"}));
    ASSERT_TRUE(OpenDaoDatabase(&yearDb_, path));
  }
}

// The template-structure exchange: a temporary exchange database saved by
// one installation in 2005 and imported (mode 3) into another in 2006
// through the application's archive services.
TEST_F(MdbBakTest, ExchangeDatabaseImportsFromAnotherYear) {
  auto exchangeSchema = [](db::Database* d) {
    d->execute("CREATE TABLE QZTEMPLATE(NNO LONG,SNAME CHAR(60),RATE DOUBLE)");
  };
  app_.createTables = exchangeSchema;
  app_.year = 2005;
  CQzApp shell;
  {
    db::Database out;
    ASSERT_TRUE(CreateDaoDatabase(&out, dir_.file("export.mdb")));
    exchangeSchema(&out);
    out.execute("INSERT INTO QZTEMPLATE VALUES(7,'现金日记账 O''Brien',0.0125)");
    ASSERT_TRUE(shell.SaveArchive(&out, dir_.file("template.bak")));
  }
  app_.year = 2006;
  db::Database in;
  ASSERT_TRUE(CreateDaoDatabase(&in, dir_.file("import.mdb")));
  exchangeSchema(&in);
  EXPECT_FALSE(shell.LoadArchive(&in, dir_.file("template.bak"), CQzMDBBak::kRestore));  // another year
  EXPECT_TRUE(msgs_.shown.empty());
  ASSERT_TRUE(shell.LoadArchive(&in, dir_.file("template.bak"), CQzMDBBak::kImport));
  db::PreparedStatement q(in, "Select NNO,RTrim(SNAME),RATE From QZTEMPLATE");
  ASSERT_TRUE(q.step());
  EXPECT_EQ(q.getInt64(0), 7);
  EXPECT_EQ(q.getText(1), "现金日记账 O'Brien");
  EXPECT_EQ(q.getDouble(2), 0.0125);
  EXPECT_FALSE(q.step());
}

TEST(CQzArchiveWriter, LengthPrefixes) {
  for (const std::size_t n : {0u, 254u, 255u, 300u, 65533u, 65534u, 70000u}) {
    CQzArchiveWriter w;
    w.WriteBytes(std::string(n, 'x'));
    EXPECT_EQ(w.Bytes(), Bytes().T(std::string(n, 'x')).s) << n;
    CQzArchiveReader r(w.Bytes());
    std::string back;
    EXPECT_TRUE(r.ReadBytes(back));
    EXPECT_EQ(back.size(), n);
    EXPECT_EQ(r.Left(), 0u);
  }
  CQzArchiveWriter w;
  w.WriteText(std::string(150, 'z') + std::string(150, 'y'));
  EXPECT_EQ(w.Bytes().substr(0, 3), std::string("\xFF\x2C\x01", 3));
  EXPECT_EQ(w.Bytes().size(), 303u);
}

TEST(QzSafeFileNamePart, ReplacesWhatCouldNameAnotherPath) {
  EXPECT_EQ(QzSafeFileNamePart("甲/乙"), "甲_乙");
  EXPECT_EQ(QzSafeFileNamePart("a\\b"), "a_b");
  EXPECT_EQ(QzSafeFileNamePart(std::string("a\0b\n", 4)), "a_b_");
  EXPECT_EQ(QzSafeFileNamePart(".."), "_");
  EXPECT_EQ(QzSafeFileNamePart("."), "_");
  EXPECT_EQ(QzSafeFileNamePart(""), "_");
  EXPECT_EQ(QzSafeFileNamePart("..a"), "..a");
}

TEST_F(MdbBakTest, CopyOpenDatabaseMakesAUsableCopy) {
  MakeYear();
  yearDb_.execute("UPDATE SYSTAB SET NA='副本'");
  std::string error;
  ASSERT_TRUE(QzCopyOpenDatabase(&yearDb_, dir_.file("2006.lvd.safety"), &error)) << error;
  db::Database copy;
  ASSERT_TRUE(OpenDaoDatabase(&copy, dir_.file("2006.lvd.safety")));
  db::PreparedStatement q(copy, "Select RTrim(NA) From SysTab");
  ASSERT_TRUE(q.step());
  EXPECT_EQ(q.getText(0), "副本");
  q.reset();
}

}  // namespace
