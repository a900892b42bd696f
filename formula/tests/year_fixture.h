#pragma once
// Small year data files for tests of the data-bound evaluator: a temporary
// folder, in-memory settings (the data-file passwords), a fixed clock and a
// fake application whose year file is "2024.lvd".

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "formula/qz_report_ref.h"
#include "foundation/dao_file.h"
#include "foundation/qz_app_fake.h"
#include "platform/db/database.h"
#include "platform/services/fakes.h"
#include "platform/settings/settings_store.h"

// Report loader answering from a table of names; counts its loads.
class FakeReportLoader : public QzReportLoader {
 public:
  std::map<std::string, QzReportCells> files;  // by local path
  std::map<std::string, QzReportCells> specs;  // by reference
  int loads = 0;

  bool LoadFile(const std::string& path, QzReportCells& out) override {
    ++loads;
    auto it = files.find(path);
    if (it == files.end()) return false;
    out = it->second;
    return true;
  }
  bool LoadFromSpec(const std::string& ref, platform::db::Database*, QzReportCells& out) override {
    ++loads;
    auto it = specs.find(ref);
    if (it == specs.end()) return false;
    out = it->second;
    return true;
  }
};

class YearFileTest : public ::testing::Test {
 protected:
  YearFileTest() : user_(&userStore), machine_(&machineStore), clock_(&clock), app_(&app) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qzformvars-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    dir = tmpl;
    yearPath = makeYearFile("2024.lvd", "第一单位", "李会计", "甲", 3);
    year.open(yearPath, platform::db::Sharing::Shared, platform::db::Access::ReadWrite,
              GetCurrentDbPassword());
    app.yearDb = &year;
    app.operatorName = "张三";
    QzSetReportLoader(&loader);
  }
  ~YearFileTest() override {
    QzSetReportLoader(nullptr);
    year.close();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  std::string file(const std::string& name) const { return (dir / name).string(); }

  // A year file with SYSTAB (one row), OPR with `operators` rows and an
  // empty QZVAR, made with the current data-file password.
  std::string makeYearFile(const std::string& name, const std::string& unit,
                           const std::string& supervisor, const std::string& t1, int operators) {
    platform::db::Database d;
    d.create(file(name), GetCurrentDbPassword());
    d.execute("CREATE TABLE SYSTAB(NA CHAR(40),KJ CHAR(8),AN CHAR(10),PY LONG,MM LONG,JT CHAR(3),"
              "T1 CHAR(8),T13 CHAR(8))");
    d.execute("CREATE TABLE OPR(OPNO CHAR(3),NA CHAR(8),PSD CHAR(98))");
    d.execute("CREATE TABLE QZVAR(nSoft Long,nNo Long,SVAR CHAR(10),SEXP CHAR(200),"
              "SNOTE CHAR(60),NTYPE LONG)");
    d.execute("Create Index QZVAR On QZVAR(nSoft,nNo)");
    d.execute("INSERT INTO SYSTAB(NA,KJ,AN,PY,MM,JT,T1,T13) VALUES('" + unit + "','" + supervisor +
              "','',2024,1,'','" + t1 + "','')");
    for (int i = 0; i < operators; ++i)
      d.execute("INSERT INTO OPR(OPNO,NA,PSD) VALUES('10" + std::to_string(i) + "','op','')");
    d.close();
    return file(name);
  }

  platform::MemorySettingsStore userStore;
  platform::MemorySettingsStore machineStore{true};
  platform::FixedClock clock{{2024, 3, 15, 9, 30, 0, 5}};
  FakeQzApp app;
  FakeReportLoader loader;
  std::filesystem::path dir;
  std::string yearPath;
  platform::db::Database year;

 private:
  platform::ScopedUserSettings user_;
  platform::ScopedMachineSettings machine_;
  platform::ScopedClock clock_;
  ScopedQzApp app_;
};
