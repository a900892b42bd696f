// Kill trials of the new year file, run by hand (not a benchmark, not a
// test): the building of a year file (CQzNewYearDlg::BuildYearFile, with the
// program's modules) runs in a child process that is killed with SIGKILL
// at a random moment; then the file is judged as the program would meet it
// and the year is made again.
//
//   ./build-rel/bench/bench_new_year_kill [trials=200] [folder]
//
// Each trial counts as: "whole" (the year file is there and opens as a year
// file), "absent" (no year file: it is made again at once), or "unusable"
// (a year file that does not open, or a year that cannot be made again).
// Run once without a source year and once from a 2025 file. The moments
// are spread over the time an uninterrupted build takes (measured first).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "foundation/dao_file.h"
#include "ledger/xm_data_type.h"
#include "platform/db/database.h"
#include "platform/services/temp_files.h"
#include "report/bb_data_type.h"
#include "shell/qz_app.h"
#include "shell/qz_environment.h"
#include "shell/qz_new_year_dlg.h"

namespace {

namespace fs = std::filesystem;

struct Program {
  Program() {
    app.m_arDataType = {&ledger, &reports};
    QzSetApp(&app);
  }
  ~Program() { QzSetApp(nullptr); }
  CXmDataType ledger;
  CBbDataType reports;
  CQzApp app;
};

bool Usable(const std::string& path) {
  CQzEnvironment probe;
  if (!probe.Open(path, "101", false, "lvd")) return false;
  probe.Close();
  return true;
}

// Builds the year in a child process; returns its pid.
pid_t StartBuild(Program& program, const std::string& path, const std::string& sourcePath) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    platform::db::Database source;
    if (!sourcePath.empty() && !OpenDaoDatabase(&source, sourcePath)) std::_Exit(3);
    const auto result =
        CQzNewYearDlg::BuildYearFile(&program.app, path, 2026, sourcePath.empty() ? nullptr : &source);
    std::_Exit(result == CQzNewYearDlg::kBuilt ? 0 : 4);
  }
  return pid;
}

double MeasureBuildMs(Program& program, const std::string& path, const std::string& sourcePath) {
  double total = 0;
  constexpr int kRuns = 5;
  for (int i = 0; i < kRuns; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = StartBuild(program, path, sourcePath);
    int status = 0;
    ::waitpid(pid, &status, 0);
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    platform::db::Database::removeFile(path);
  }
  return total / kRuns;
}

struct Counts {
  int whole = 0, absent = 0, unusable = 0, finished = 0, leftovers = 0;
};

Counts Trials(Program& program, const std::string& folder, const std::string& sourcePath, int trials,
              std::mt19937& random) {
  const std::string path = folder + "/2026.lvd";
  const double ms = MeasureBuildMs(program, path, sourcePath);
  std::printf("  an uninterrupted build takes %.1f ms\n", ms);
  std::uniform_real_distribution<double> moment(0.0, ms * 1.1);
  Counts counts;
  for (int i = 0; i < trials; ++i) {
    const pid_t pid = StartBuild(program, path, sourcePath);
    ::usleep(static_cast<useconds_t>(moment(random) * 1000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) ++counts.finished;
    // What the kill left beside the file goes as the next start or
    // creation removes it.
    counts.leftovers += platform::removeStaleTemps(folder);
    bool bad = false;
    if (fs::exists(path)) {
      if (Usable(path))
        ++counts.whole;
      else
        bad = true;
    } else {
      ++counts.absent;
      // Made again, as the user would: this must work at once.
      platform::db::Database source;
      if (!sourcePath.empty()) OpenDaoDatabase(&source, sourcePath);
      bad = CQzNewYearDlg::BuildYearFile(&program.app, path, 2026, source.isOpen() ? &source : nullptr) !=
                CQzNewYearDlg::kBuilt ||
            !Usable(path);
    }
    if (bad) {
      ++counts.unusable;
      std::printf("  trial %d: unusable year file\n", i + 1);
    }
    std::error_code ec;
    fs::remove(path, ec);
  }
  // Nothing of the killed builds may stay once the folder is swept.
  platform::removeStaleTemps(folder);
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename() != "2025.lvd") std::printf("  left in the folder: %s\n", e.path().c_str());
  return counts;
}

}  // namespace

int main(int argc, char** argv) {
  const int trials = argc > 1 ? std::atoi(argv[1]) : 200;
  std::string folder = argc > 2 ? argv[2] : "";
  if (folder.empty()) {
    std::string t = (fs::temp_directory_path() / "qzlv-kill-XXXXXX").string();
    folder = ::mkdtemp(t.data());
  }
  fs::create_directories(folder);
  Program program;
  {
    // What earlier programs left when killed after the schema: given way to.
    const std::string half = folder + "/2026.lvd";
    platform::db::Database db;
    if (CreateDaoDatabase(&db, half)) program.app.CreateTables(&db);
    db.close();
    std::printf("a year file with the schema and no rows is %s\n",
                CQzNewYearDlg::IsHalfMadeYearFile(half) ? "taken for half-made" : "NOT taken for half-made");
    std::error_code ec;
    fs::remove(half, ec);
  }
  std::mt19937 random(20260101);
  int unusable = 0;
  for (bool withSource : {false, true}) {
    std::string sourcePath;
    if (withSource) {
      sourcePath = folder + "/2025.lvd";
      std::error_code ec;
      fs::remove(sourcePath, ec);
      if (CQzNewYearDlg::BuildYearFile(&program.app, sourcePath, 2025, nullptr) != CQzNewYearDlg::kBuilt) {
        std::fprintf(stderr, "cannot make %s\n", sourcePath.c_str());
        return 1;
      }
    }
    std::printf("%d kills while making 2026.lvd %s:\n", trials, withSource ? "from 2025.lvd" : "(no source year)");
    const Counts c = Trials(program, folder, sourcePath, trials, random);
    std::printf("  whole %d, absent and made again %d, unusable %d (build had finished: %d; "
                "temporary files left by the kills: %d, removed by the sweep)\n",
                c.whole, c.absent, c.unusable, c.finished, c.leftovers);
    unusable += c.unusable;
  }
  fs::remove_all(folder);
  return unusable == 0 ? 0 : 1;
}
