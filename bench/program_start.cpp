// The whole program on a year file of 100,000 records
// (bench/gen_sample_year_file.h, made once and kept):
//
//   BM_StartToMainWindow   the program object built as main() builds it,
//                          start-up with the year file given on the command
//                          line, the login dialog answered at once, to the
//                          main window painted with the module box; the
//                          target is under 300 ms.
//   BM_OpenBalanceTable    in the running program, "账簿余额及发生额表" (126)
//                          opened from the module box with its query
//                          dialog answered at once, to the table painted;
//                          the target is under 200 ms.
//
//   ./build/bench/bench_program_start
//   QZ_BENCH_FOLDER=/path chooses where the year file is kept
//   (default /tmp/qz_bench_program_start).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QPointer>
#include <QTimer>

#include <cstdio>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/qz_program.h"
#include "bench/bench_util.h"
#include "bench/gen_sample_year_file.h"
#include "forms/qz_doc.h"
#include "forms/qz_template_list.h"
#include "foundation/tests/temp_home.h"
#include "platform/db/database.h"
#include "platform/framework/child_frame.h"
#include "platform/services/fakes.h"
#include "shell/qz_environment.h"
#include "shell/qz_main_frm.h"
#include "shell/qz_open_data_dlg.h"
#include "ui/qz_dlg.h"
#include "ui/qz_list_commands.h"

namespace {

std::string YearFile() {
  static const std::string path = [] {
    const char* env = std::getenv("QZ_BENCH_FOLDER");
    const std::string folder = env && *env ? env : "/tmp/qz_bench_program_start";
    const std::string file = folder + "/2026.lvd";
    if (!std::filesystem::exists(file)) {
      std::filesystem::create_directories(folder);
      qz_bench::GenerateYearFile(folder, 100000, 52);
    }
    return file;
  }();
  return path;
}

// The user who answers every modal dialog of the program at once: the
// login as operator 102 (who holds the bookkeeping rights), and OK on any
// other (the table's query dialog with its defaults: the whole year).
class InstantUser : public QObject {
 public:
  InstantUser() {
    m_timer.setInterval(1);
    connect(&m_timer, &QTimer::timeout, this, [this] { Answer(); });
    m_timer.start();
  }

 private:
  void Answer() {
    auto* dlg = dynamic_cast<CQzDlg*>(QApplication::activeModalWidget());
    if (!dlg || dlg == m_last) return;
    m_last = dlg;
    if (std::getenv("QZ_BENCH_TRACE")) std::fprintf(stderr, "answering %s\n", dlg->metaObject()->className());
    if (auto* open = dynamic_cast<CQzOpenDataDlg*>(dlg)) {
      QComboBox* ops = open->Operators();
      for (int i = 0; i < ops->count(); ++i)
        if (ops->itemText(i).startsWith(QStringLiteral("102"))) ops->setCurrentIndex(i);
    }
    if (auto* ok = qobject_cast<QPushButton*>(dlg->GetDlgItem(IDOK))) ok->click();
    if (dlg->isVisible()) {
      std::fprintf(stderr, "%s stays open\n", dlg->metaObject()->className());
      dlg->reject();
    }
  }
  QTimer m_timer;
  QPointer<CQzDlg> m_last;
};

// A home whose data root holds a copy of the year file (the login dialog
// offers the files below the data root).
struct Home {
  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped{&messages};
  InstantUser user;
  std::string file;
  Home() {
    const std::string folder = CQzEnvironment::DefaultDataRoot() + "/单位";
    std::filesystem::create_directories(folder);
    file = folder + "/2026.lvd";
    std::filesystem::copy_file(YearFile(), file);
  }
  ~Home() {
    for (const auto& m : messages.shown) std::fprintf(stderr, "message: %s\n", m.text.c_str());
  }
};

bool Start(QzProgram& p, const std::string& file) {
  if (!p.app.InitInstance({"qzlv", QString::fromStdString(file)})) return false;
  QApplication::processEvents();
  return p.app.GetMainFrame() != nullptr && p.app.GetOperatorNo() == "102";
}

void BM_StartToMainWindow(benchmark::State& state) {
  Home home;
  const std::string& file = home.file;
  {
    // The first start makes the parameter file: not what a user waits for
    // every day.
    // The generated file carries no program version: the first start
    // upgrades it.
    home.messages.queueAnswer(platform::MsgAnswer::Yes);
    QzProgram first(QzProgram::kWithoutDesktop);
    if (!Start(first, file)) {
      state.SkipWithError("start-up failed");
      return;
    }
  }
  for (auto _ : state) {
    // A new process has checked no password yet.
    platform::db::Database::forgetPasswordChecks();
    auto p = std::make_unique<QzProgram>(QzProgram::kWithoutDesktop);
    if (!Start(*p, file)) {
      state.SkipWithError("start-up failed");
      break;
    }
    state.PauseTiming();
    p.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartToMainWindow)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_OpenBalanceTable(benchmark::State& state) {
  Home home;
  const std::string& file = home.file;
  home.messages.queueAnswer(platform::MsgAnswer::Yes);
  QzProgram p(QzProgram::kWithoutDesktop);
  if (!Start(p, file)) {
    state.SkipWithError("start-up failed");
    return;
  }
  auto* frame = dynamic_cast<CQzMainFrm*>(p.app.GetMainFrame());
  CQzTemplateList* box = nullptr;
  for (CQzTemplateList* l : frame->findChildren<CQzTemplateList*>())
    if (l->GetSoft() == 2) box = l;
  if (!box || box->FindRow(126, 0) < 0) {
    state.SkipWithError("no module box entry 126");
    return;
  }
  long rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    p.app.ShowTemplateBox(true);
    box->ClearSelection();
    box->SelectEntry(126, 0);
    QApplication::processEvents();
    state.ResumeTiming();
    box->OnOpenItem();
    QApplication::processEvents();
    platform::ChildFrame* child = frame->activeChildFrame();
    if (!child) {
      std::fprintf(stderr, "rows selected %zu, open allowed %d, 0206 %d\n", box->GetSelectedRows().size(),
                   box->IsCommandAllowed(qz_list_cmd::kOpen), p.app.HasPower("0206"));
      for (const auto& m : home.messages.shown) std::fprintf(stderr, "message: %s\n", m.text.c_str());
      state.SkipWithError("the table did not open");
      break;
    }
    state.PauseTiming();
    if (auto* doc = dynamic_cast<CQzDoc*>(child->activeDocument())) rows = static_cast<long>(doc->m_arRows.size());
    child->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_OpenBalanceTable)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) { return bench_util::RunWithQApplication(argc, argv); }
