// The program's start-up as the user waits for it: the real program
// (app/qzlv) started as a new process on a year file of 100,000 records
// (bench/gen_sample_year_file.h, made once and kept), from exec to its main
// window painted, against the floor, the least Qt Widgets program showing
// one window (bench/start_floor), both under the offscreen platform.
//
// The home is prepared as a user's is after the first day: a temporary HOME
// whose data root holds a copy of the year file, which the program has
// opened once (the parameter file made, the file's version rows written,
// the file and operator 102 remembered). Every start then opens the login
// dialog on the remembered file and operator; the program's start-up probe
// (app/qz_start_probe.h, QZLV_STARTUP_PROBE) confirms it at once and reports
// the monotonic clock at each step, and the floor reports the same clock.
// One warm-up start of each, then both in turn, 7 rounds: the files and
// libraries are in the page cache (warm), and the machine's load weighs on
// both alike. Reported: the medians, their ratio, and the program's steps.
//
//   ./build-rel/bench/bench_program_process_start
//   QZ_BENCH_FOLDER=/path chooses where the year file is kept
//   (default /tmp/qz_bench_program_start, shared with bench_program_start);
//   QZ_BENCH_HOME=/path keeps a copy of the prepared home there.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/qz_program.h"
#include "bench/bench_util.h"
#include "bench/gen_sample_year_file.h"
#include "foundation/tests/temp_home.h"
#include "platform/db/database.h"
#include "platform/services/fakes.h"
#include "shell/qz_environment.h"
#include "shell/qz_open_data_dlg.h"
#include "ui/qz_dlg.h"

extern char** environ;

namespace {

std::string StartYearFile() {
  const char* env = std::getenv("QZ_BENCH_FOLDER");
  const std::string folder = env && *env ? env : "/tmp/qz_bench_program_start";
  const std::string file = folder + "/2026.lvd";
  if (!std::filesystem::exists(file)) {
    std::filesystem::create_directories(folder);
    qz_bench::GenerateYearFile(folder, 100000, 52);
  }
  return file;
}

long long MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Answers the login dialog of the first, in-process start as operator 102.
class FirstLogin : public QObject {
 public:
  FirstLogin() {
    m_timer.setInterval(1);
    connect(&m_timer, &QTimer::timeout, this, [this] {
      auto* dlg = dynamic_cast<CQzDlg*>(QApplication::activeModalWidget());
      if (!dlg || dlg == m_last) return;
      m_last = dlg;
      if (auto* open = dynamic_cast<CQzOpenDataDlg*>(dlg)) {
        QComboBox* ops = open->Operators();
        for (int i = 0; i < ops->count(); ++i)
          if (ops->itemText(i).startsWith(QStringLiteral("102"))) ops->setCurrentIndex(i);
      }
      if (auto* ok = qobject_cast<QPushButton*>(dlg->GetDlgItem(IDOK))) ok->click();
    });
    m_timer.start();
  }

 private:
  QTimer m_timer;
  QPointer<CQzDlg> m_last;
};

// One start of `program`: the times of its probe's steps, relative to the
// moment before the process was made, in milliseconds; "exit" when it
// ended. Empty when it failed or took longer than a minute.
std::map<std::string, double> StartOnce(const std::string& program, const std::string& log) {
  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.rfind("QT_QPA_PLATFORM=", 0) == 0 || v.rfind("QZLV_STARTUP_PROBE=", 0) == 0) continue;
    envs.push_back(v);
  }
  envs.push_back("QT_QPA_PLATFORM=offscreen");
  envs.push_back("QZLV_STARTUP_PROBE=1");
  std::vector<char*> envp;
  for (std::string& v : envs) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};

  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  pid_t pid = 0;
  const long long t0 = MonotonicNs();
  const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return {};
  }
  std::string text;
  char buf[4096];
  const long long deadline = t0 + 60LL * 1000000000LL;
  for (;;) {
    pollfd p{out[0], POLLIN, 0};
    const long long left = (deadline - MonotonicNs()) / 1000000;
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  const long long end = MonotonicNs();
  std::map<std::string, double> steps;
  std::istringstream lines(text);
  std::string tag, step;
  long long ns = 0;
  while (lines >> tag >> step >> ns)
    if (tag == "qzlv-probe") steps[step] = static_cast<double>(ns - t0) / 1e6;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !steps.count("painted")) return {};
  steps["exit"] = static_cast<double>(end - t0) / 1e6;
  return steps;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void BM_ProcessStartVsFloor(benchmark::State& state) {
  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped{&messages};
  const std::string folder = CQzEnvironment::DefaultDataRoot() + "/单位";
  std::filesystem::create_directories(folder);
  const std::string file = folder + "/2026.lvd";
  std::filesystem::copy_file(StartYearFile(), file);
  {
    // The first day: the program opens the file once (it carries no
    // program version yet: the upgrade is confirmed) and remembers it.
    FirstLogin user;
    messages.queueAnswer(platform::MsgAnswer::Yes);
    QzProgram first(QzProgram::kWithoutDesktop);
    if (!first.app.InitInstance({"qzlv", QString::fromStdString(file)}) || first.app.GetOperatorNo() != "102") {
      state.SkipWithError("the first start failed");
      return;
    }
  }
  platform::db::Database::forgetPasswordChecks();
  if (const char* keep = std::getenv("QZ_BENCH_HOME"); keep && *keep) {
    // A copy of the prepared home, for starting the program by hand with
    // HOME pointing there (profiling one start).
    std::filesystem::remove_all(keep);
    std::filesystem::copy(home.home(), keep, std::filesystem::copy_options::recursive);
  }

  const std::string log = home.root() + "/stderr.txt";
  const int rounds = 7;
  std::map<std::string, std::vector<double>> program;
  std::vector<double> floor, floorMain;
  for (auto _ : state) {
    for (int i = -1; i < rounds; ++i) {
      // The order alternates, so that neither side always follows the other.
      std::map<std::string, double> p, f;
      if (i % 2 == 0) {
        p = StartOnce(QZ_PROGRAM_PATH, log);
        f = StartOnce(QZ_FLOOR_PATH, log);
      } else {
        f = StartOnce(QZ_FLOOR_PATH, log);
        p = StartOnce(QZ_PROGRAM_PATH, log);
      }
      if (p.empty() || f.empty()) {
        std::fprintf(stderr, "%s did not start; see %s\n", p.empty() ? "the program" : "the floor", log.c_str());
        std::system(("tail -20 '" + log + "' >&2").c_str());
        state.SkipWithError("a start failed");
        return;
      }
      if (i < 0) continue;  // warm-up
      std::fprintf(stderr,
                   "round %d: program %.1f ms (main %.1f, qapplication %.1f, login %.1f, started %.1f), "
                   "floor %.1f ms (main %.1f)\n",
                   i + 1, p["painted"], p["main"], p["qapplication"], p["login"], p["started"], f["painted"],
                   f["main"]);
      for (const auto& [step, ms] : p) program[step].push_back(ms);
      floor.push_back(f["painted"]);
      floorMain.push_back(f["main"]);
    }
  }
  const double prog = Median(program["painted"]), base = Median(floor);
  state.counters["program_ms"] = prog;
  state.counters["floor_ms"] = base;
  state.counters["ratio"] = prog / base;
  state.counters["to_main_ms"] = Median(program["main"]);
  state.counters["floor_to_main_ms"] = Median(floorMain);
  state.counters["to_qapp_ms"] = Median(program["qapplication"]);
  state.counters["to_login_ms"] = Median(program["login"]);
  state.counters["to_started_ms"] = Median(program["started"]);
  for (const auto& m : messages.shown) std::fprintf(stderr, "message: %s\n", m.text.c_str());
}
BENCHMARK(BM_ProcessStartVsFloor)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return bench_util::RunWithQApplication(argc, argv); }
