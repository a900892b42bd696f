#pragma once
// What tests of the running program share: acting on a modal dialog once it
// shows, the buttons and menu commands a user takes, print dialogs that
// answer by themselves, the program's application printing into a PDF file
// and the text of that file, the first start's dialogs, and a test fixture
// that starts the program on a year file in a temporary home.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "forms/form_resources.h"
#include "foundation/paper_forms.h"
#include "foundation/tests/temp_home.h"
#include "platform/framework/main_frame.h"
#include "platform/framework/print.h"
#include "platform/qt/qt_printers.h"
#include "platform/services/fakes.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_app_windows.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_new_year_dlg.h"
#include "shell/qz_open_data_dlg.h"
#include "ui/qz_dlg.h"
#include "ui/qz_edit.h"
#include "testsupport/test_scope.h"
#include "testsupport/active_window.h"

namespace qzprog {

// Runs `step` on the active modal dialog of type T once it shows, looking
// every 20 ms; a dialog that has not shown after `tries` looks fails the
// test (its step, and what the step checks, never ran).
template <typename T>
void WhenShown(std::function<void(T*)> step, int tries = 1500,
               testsupport::TestScope scope = {}) {
  QTimer::singleShot(20, [step, tries, scope] {
    if (!scope.Current()) return;
    if (auto* dlg = dynamic_cast<T*>(QApplication::activeModalWidget())) {
      testsupport::MakeActiveWindow(dlg);
      step(dlg);
    } else if (tries > 0) {
      WhenShown<T>(step, tries - 1, scope);
    } else {
      ADD_FAILURE() << "dialog not shown";
    }
  });
}

// WhenShown, and a dialog the step leaves open (a step stopped by a failed
// assertion) is cancelled, so that the test goes on instead of hanging.
template <typename T>
void WhenShownClosing(std::function<void(T*)> step, int tries = 1500) {
  WhenShown<T>(
      [step](T* dlg) {
        step(dlg);
        if (QApplication::activeModalWidget() == dlg) dlg->reject();
      },
      tries);
}

inline QPushButton* Button(CQzDlg* dlg, int id) { return qobject_cast<QPushButton*>(dlg->GetDlgItem(id)); }

// Clicks a dialog's button as the user does; a missing or disabled button
// fails (a click on it would do nothing).
inline void Click(CQzDlg* dlg, int id) {
  QPushButton* button = Button(dlg, id);
  ASSERT_NE(button, nullptr) << id;
  ASSERT_TRUE(button->isEnabled()) << id;
  QTest::mouseClick(button, Qt::LeftButton);
}

// Types `text` into the widget as a user does: ASCII by keys, the rest
// through the input method.
inline void TypeKeys(QWidget* widget, const std::string& text) {
  const QString typed = QString::fromStdString(text);
  bool ascii = true;
  for (QChar c : typed) ascii = ascii && c.unicode() < 0x80;
  if (ascii) {
    QTest::keyClicks(widget, typed);
  } else {
    QInputMethodEvent commit;
    commit.setCommitString(typed);
    QApplication::sendEvent(widget, &commit);
  }
}

// Types `text` into an edit in place of what it holds.
inline void TypeInto(QWidget* edit, const std::string& text) {
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  if (auto* line = qobject_cast<QLineEdit*>(edit)) line->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  TypeKeys(edit, text);
}

// The action of a command in the main window's menu bar, its state updated
// as when its menu opens; null when no menu has it.
inline QAction* MenuAction(QMainWindow* frame, int id) {
  for (QAction* top : frame->menuBar()->actions()) {
    QMenu* menu = top->menu();
    if (!menu) continue;
    platform::updateActions(menu->actions());
    for (QAction* a : menu->actions())
      if (!a->menu() && a->data().toInt() == id) return a;
  }
  return nullptr;
}

// Chooses command `id` of a control's context menu (a tree or list with
// BuildContextMenu/OnCommand) as a user does; false when the menu has it
// greyed or not at all.
template <typename Control>
bool ContextMenuCommand(Control* control, int id) {
  std::unique_ptr<QMenu> menu(control->BuildContextMenu());
  for (QAction* a : menu->actions())
    if (!a->isSeparator() && a->data().toInt() == id) {
      if (!a->isEnabled()) return false;
      control->OnCommand(id);
      return true;
    }
  return false;
}

// Print dialogs answered with OK without a display; `shown` counts the
// print dialogs asked for.
class AnsweringDialogs : public platform::PrintDialogs {
 public:
  bool print(QPrinter&, platform::PrintInfo&, QWidget*) override {
    ++shown;
    return true;
  }
  bool printerSetup(QPrinter&, QWidget*) override { return true; }
  void preview(QPrinter&, const std::function<void(QPrinter*)>&, QWidget*) override {}
  int shown = 0;
};

// Print dialogs answered with OK that send the pages to the PDF file `pdf`.
class PdfDialogs : public AnsweringDialogs {
 public:
  explicit PdfDialogs(std::string file) : pdf(std::move(file)) {}
  bool print(QPrinter& printer, platform::PrintInfo& info, QWidget* parent) override {
    AnsweringDialogs::print(printer, info, parent);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    return true;
  }
  std::string pdf;
};

// The program's application printing into the PDF file `pdf`.
class PdfApp : public CQzlvApp {
 public:
  bool GetPrinterDC(std::array<int, 10>& record, std::unique_ptr<platform::PrinterDevice>*) override {
    const auto mode = CheckPaperAndMargins(platform::kPdfPrinterName, record);
    if (!mode) return false;
    if (!platform::configurePrinter(platform::appPrinter(), *mode)) return false;
    platform::appPrinter().setOutputFileName(QString::fromStdString(pdf));
    m_nPrintOffsetX = record[4];
    m_nPrintOffsetY = record[5];
    return true;
  }
  std::string pdf;
};

// The text of a PDF file (of its page `page` when that is above 0), laid
// out as on paper.
inline std::string PdfText(const std::string& pdf, int page = 0) {
  QStringList args{"-layout"};
  if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
  args << QString::fromStdString(pdf) << "-";
  QProcess p;
  p.start("pdftotext", args);
  p.waitForFinished(30000);
  return p.readAllStandardOutput().toStdString();
}

// Installs on `app` what the program's start installs (the resources, the
// windows), without splash screen or desktop services, and makes it the
// application.
inline void InstallProgram(CQzlvApp& app) {
  QzSetApp(&app);
  QzRegisterFormResources();
  QzRegisterShellResources();
  QzInstallAppWindows(app);
  app.m_hooks.desktopServices = false;
  app.m_hooks.splash = [] { return std::unique_ptr<QWidget>(); };
}

// Answers the first start on an empty home: dialog 815 asks for a new year
// file, dialog 813 makes `year` in `folder` (answering its question with
// yes) and is closed, and the log-in goes on as the operator at `operatorRow`
// of the list (0: the system operator 101, 1: 102). Call before InitInstance.
inline void AnswerFirstStart(platform::RecordingMessageService& messages, const std::string& folder,
                             int operatorRow, int year = 2026) {
  WhenShown<CQzOpenDataDlg>([&messages, folder, operatorRow, year](CQzOpenDataDlg* open) {
    WhenShown<CQzNewYearDlg>([&messages, folder, year](CQzNewYearDlg* create) {
      create->Folder()->setText(QString::fromStdString(folder));
      QTest::keyClicks(create->Year(), QString::number(year));
      messages.queueAnswer(platform::MsgAnswer::Yes);
      QTest::mouseClick(Button(create, CQzNewYearDlg::IDC_CREATE), Qt::LeftButton);
      // Dialog 813 stays open for more files.
      QTest::mouseClick(Button(create, IDCANCEL), Qt::LeftButton);
    });
    QTest::mouseClick(Button(open, CQzOpenDataDlg::IDC_NEW), Qt::LeftButton);
    ASSERT_GT(open->Operators()->count(), operatorRow);
    open->Operators()->setCurrentIndex(operatorRow);
    QTest::mouseClick(Button(open, IDOK), Qt::LeftButton);
  });
}

// The program on a year file of its own in a temporary home, with recorded
// messages, a fixed clock (unless `fixedClock` is false) and print dialogs
// that answer by themselves. A test's SetUp calls MakeFolder, fills `yearFile`, calls MakeApp, adds
// its modules and starts the program with StartProgram; TearDown ends it.
template <typename App = PdfApp>
class ProgramTest : public ::testing::Test {
 protected:
  // The unit's data folder under the home, and its year file of `year`.
  void MakeFolder(const std::string& unit, int year = 2026) {
    folder = home.home() + "/Ravonel数据/" + unit;
    std::filesystem::create_directories(folder);
    yearFile = folder + "/" + std::to_string(year) + ".lvd";
  }
  // Makes the application (after the year file: making one runs an
  // application object of its own), installs the test services and the
  // program's windows, and has the log-in open `yearFile` as operator `opno`.
  void MakeApp(const std::string& opno = "102") {
    app = std::make_unique<App>();
    platform::setMessageService(&messages);
    if (fixedClock) platform::setClock(&clock);
    platform::setPrinterService(&printers);
    platform::setPrintDialogs(&dialogs);
    if constexpr (std::is_base_of_v<PdfApp, App>) app->pdf = home.home() + "/out.pdf";
    InstallProgram(*app);
    app->m_hooks.openData = [this, opno](CQzApp&, CQzLoginRequest& req) {
      req.path = yearFile;
      req.opno = opno;
      return true;
    };
  }
  // Starts the program; false when it did not start.
  bool StartProgram() { return app->InitInstance({"qzlv"}); }
  // Ends the program started by StartProgram (nothing when none runs).
  void StopProgram() {
    if (!app) return;
    if (QWidget* frame = dynamic_cast<QWidget*>(app->GetMainFrame())) frame->close();
    app->ExitInstance();
    QzSetApp(nullptr);
    app.reset();
  }
  void TearDown() override {
    StopProgram();
    platform::setMessageService(nullptr);
    platform::setClock(nullptr);
    platform::setPrintDialogs(nullptr);
    platform::setPrinterService(nullptr);
  }
  std::string LastMessage() const { return messages.shown.empty() ? std::string() : messages.shown.back().text; }

  TempHome home;
  std::string folder, yearFile;
  platform::RecordingMessageService messages;
  platform::FixedClock clock;
  bool fixedClock = true;
  platform::QtPrinterService printers;
  AnsweringDialogs dialogs;
  std::unique_ptr<App> app;
};

}  // namespace qzprog
