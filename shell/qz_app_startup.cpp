// Start-up, login, shut-down and printing of the application object.

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QIcon>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSplashScreen>
#include <QStatusBar>
#include <QStringList>
#include <QToolBar>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <utility>
#include <vector>

#include "forms/qz_data_type.h"
#include "foundation/dao_file.h"
#include "foundation/dao_query.h"
#include "foundation/paper_forms.h"
#include "foundation/qz_file_type.h"
#include "foundation/qz_format.h"
#include "foundation/qz_local_path.h"
#include "foundation/qz_module_path.h"
#include "foundation/qz_month.h"
#include "foundation/qz_sys_cs.h"
#include "platform/framework/desktop_services.h"
#include "platform/framework/main_frame.h"
#include "platform/framework/print.h"
#include "platform/qt/qt_printers.h"
#include "platform/qt/qt_window_relations.h"
#include "platform/services/services.h"
#include "platform/services/window_relations.h"
#include "platform/text/numbers.h"
#include "resources/qz_resources.h"
#include "shell/qz_app.h"
#include "shell/qz_log_item.h"
#include "shell/qz_operator.h"
#include "shell/qz_schema.h"
#include "ui/qz_page_setup.h"

#ifndef QZ_EDITION_LETTER
#define QZ_EDITION_LETTER "S"
#endif
#ifndef QZ_VERSION_TEXT
#define QZ_VERSION_TEXT "3.0"
#endif

namespace {

constexpr int kGroupTemplateBox = 1201;
constexpr int kRowBoxPlacement = -1;
constexpr int kRowModuleTab = -2;
constexpr int kGroupDataVersion = 9133;
constexpr int kTopDockBar = 0xE81B;
constexpr int kLeftDockBar = 0xE81C;
constexpr int kRightDockBar = 0xE81D;
constexpr int kBottomDockBar = 0xE81E;

bool EqualsNoCase(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

CQzTemplateBoxHost* BoxOf(platform::MainFrame* frame) {
  return dynamic_cast<CQzTemplateBoxHost*>(frame);
}

// A year file written by an older version, or by a program without the form
// templates, may lack the parameter rows' table, the form-template tables or
// the formula variables' table, which every login, every document window and
// every report reads. They are made empty, as the modules make their missing
// tables: the business months and the version rows are then written by the
// login's next steps, and the templates and variables come from their
// defaults. A file that has them is not written.
void MakeMissingFrameworkTables(platform::db::Database* db) {
  bool missing = !db->tableExists("SysCsTab") || !db->tableExists("QZVAR");
  for (const char* name : qz_schema::kFormTableNames) missing = missing || !db->tableExists(name);
  if (!missing) return;  // no write lock taken for a current file
  platform::db::Transaction tx(*db);
  if (!db->tableExists("SysCsTab")) {
    db->execute(qz_syscs::kCreateTable);
    db->execute(qz_syscs::kCreateIndex);
  }
  for (std::size_t i = 0; i < std::size(qz_schema::kFormTableNames); ++i)
    if (!db->tableExists(qz_schema::kFormTableNames[i]))
      db->execute(qz_schema::kCreateFormTables[i]);
  if (!db->tableExists("QZVAR")) {
    db->execute(qz_schema::kCreateQzVar);
    db->execute(qz_schema::kCreateQzVarIndex);
  }
  tx.commit();
}

// The data root remembered from the last login as a folder of this system:
// a root in Windows form is the folder it stands for. One that names no
// folder here (empty, blanks, a path relative to wherever the program was
// started) gives the default root, as a missing one does.
std::string RememberedDataRoot(const std::string& stored) {
  const std::string root =
      QString::fromStdString(stored).trimmed().isEmpty() ? std::string() : QzLocalPath(stored);
  return !root.empty() && root.front() == '/' ? root : CQzEnvironment::DefaultDataRoot();
}

}  // namespace

void QzTemplateBoxPlacement(const std::string& stored, int clientWidth, int clientHeight,
                            int& width, int& height, int& dockBar) {
  width = 250;
  height = 150;
  dockBar = kLeftDockBar;
  if (!stored.empty()) {
    std::istringstream in(stored);
    int w = 0, h = 0, bar = 0;
    if (in >> w >> h >> bar) {
      width = w;
      height = h;
      dockBar = bar;
    }
  }
  dockBar &= 0xE81F;
  // The middle two thirds of the client area: left and top edges inside,
  // right and bottom edges outside.
  const int left = clientWidth / 6, right = clientWidth * 5 / 6;
  const int top = clientHeight / 6, bottom = clientHeight * 5 / 6;
  const bool widthInside = width >= left && width < right;
  const bool heightInside = height >= top && height < bottom;
  // A box docked at a side spans the height of the window, and one docked at
  // the top or bottom its width: that length is stored too and never lies
  // inside. There only the length the user sets is tested (the width at a
  // side, the height at the top or bottom); the other one, when outside,
  // takes its default.
  const bool side = dockBar == kLeftDockBar || dockBar == kRightDockBar;
  const bool edge = dockBar == kTopDockBar || dockBar == kBottomDockBar;
  if (side && widthInside) {
    if (!heightInside) height = 150;
  } else if (edge && heightInside) {
    if (!widthInside) width = 250;
  } else if (!widthInside || !heightInside) {
    width = 250;
    height = 150;
  }
}

int QzStoredModuleTab(const std::string* stored, int tabCount) {
  if (!stored) return 0;
  int tab = 0;
  if (!platform::text::parseInt(QString::fromStdString(*stored).trimmed().toStdString(), tab)) tab = 0;
  if (tab < 0 || tab >= tabCount) tab = 0;
  return tab;
}

bool QzHasActiveDocument() {
  platform::Application* app = platform::Application::instance();
  return app && app->mainFrame() && app->mainFrame()->activeChildFrame() != nullptr;
}

std::string CQzApp::GetVersionText() { return QZ_VERSION_TEXT; }
std::string CQzApp::GetEditionLetter() const { return QZ_EDITION_LETTER; }

std::string CQzApp::GetSoftKey() const {
  return StrFormat("Software\\RoDadi\\%d\\%s", m_nSoftType, m_strVersionLabel);
}

void CQzApp::GetDocTypeStrings() {
  // The framework's own texts; the program's class replaces them.
  m_nSoftType = 3;
  m_strVersionLabel.clear();
  m_strExt = "lvd";
  m_strFileTypeDesc = "Ravonel单式账数据文件";
  m_strInternalName = "Qzlv";
  m_strProductName = "Ravonel单式账软件";
}

void CQzApp::BeginLogWork(const std::string& previousOperator) {
  if (!m_logTask.BeginWork(previousOperator)) EndProgram(1);
}

void CQzApp::EndLogWork() { m_logTask.EndWork(""); }

void CQzApp::UpgradePasswords(platform::db::Database* db) {
  // A file whose password column is wide enough and whose passwords are all
  // stored in the current form is not written: a login then does not wait
  // for another copy of the program that is saving into the file. The
  // upgrade reads the passwords again once it holds the file.
  bool current = false;
  for (const platform::db::FieldInfo& field : db->fields("OPR"))
    if (EqualsNoCase(field.name, "PSD")) current = field.size >= kQzStoredPasswordLength;
  if (current) {
    std::vector<QzOperatorRec> all;
    QzOperatorRec::ReadAll(all, db, true);
    for (const QzOperatorRec& rec : all)
      current = current && QzIsCurrentPasswordForm(rec.strPassword);
  }
  if (!current) QzUpgradePasswords(db);
}

bool CQzApp::RegisterDataFileType() {
  return RegisterFileType(m_strExt, m_strFileTypeDesc, QzGetModulePath()) == 1;
}

void CQzApp::CheckParameterFileAhead() {
  platform::db::Database::checkPasswordsAhead({{DefaultParameterFilePath(), GetCurrentDbPassword()}});
}

void CQzApp::CheckPasswordsAhead(const std::string& parameterFile, const std::string& yearFile) {
  const std::string password = GetCurrentDbPassword();
  std::vector<std::pair<std::string, std::string>> opens;
  if (!parameterFile.empty()) opens.emplace_back(parameterFile, password);
  if (!yearFile.empty()) {
    opens.emplace_back(yearFile, password);
    // Its operation log beside it, by the name the log is written under.
    const std::string log = CQzLogItem::LogFileNameOf(yearFile);
    if (!log.empty()) opens.emplace_back(log, password);
  }
  platform::db::Database::checkPasswordsAhead(opens);
}

bool CQzApp::InitInstance(const QStringList& args) {
  // Nothing needs COM, OLE or a profile key here; the recent-file list of
  // the framework keeps four entries. Module code reaches the application
  // through QzGetApp from now on.
  QzSetApp(this);
  // The slow password checks of the files opened below are made meanwhile
  // (the year file named on the command line here, the remembered one once
  // the settings key is known); none outlives start-up.
  const bool fileGiven = args.size() == 2 && !args[1].startsWith(QLatin1Char('-'));
  CheckPasswordsAhead(GetParameterFilePath(), fileGiven ? args[1].toStdString() : std::string());
  struct ChecksJoined {
    ~ChecksJoined() { platform::db::Database::waitForChecksAhead(); }
  } checksJoined;
  // The program's icon (128), which every window takes that sets none of
  // its own: the first dialogs, the main frame, the document windows.
  QzInitResources();
  if (QFile::exists(QStringLiteral("qzicons:128.png")))
    QApplication::setWindowIcon(QIcon(QStringLiteral("qzicons:128.png")));
  if (m_hooks.desktopServices) {
    m_desktop = std::make_unique<platform::DesktopServices>();
    m_relations = std::make_unique<platform::QtWindowRelations>();
    platform::setWindowRelations(m_relations.get());
  }

  // The splash window.
  if (m_hooks.splash) {
    m_splash = m_hooks.splash();
  } else {
    auto splash = std::make_unique<QSplashScreen>(QzLoadBitmap(404));
    splash->show();
    QApplication::processEvents();
    m_splash = std::move(splash);
  }
  auto endSplash = [this] { m_splash.reset(); };

  if (!OpenParameterFile()) return endSplash(), false;

  GetDocTypeStrings();
  m_strFullVersion = StrFormat("%s%s.%d%s", GetEditionLetter(), GetVersionText(), GetDataRevision(),
                               m_strVersionLabel);
  m_strVersionLabel = GetEditionLetter() + GetVersionText() + m_strVersionLabel;
  setTitle(m_strProductName);
  if (!fileGiven) {
    std::string remembered, opno, root;
    int openMode = 0, listStyle = 0;
    if (m_env.ReadSettings(remembered, opno, m_strInternalName, m_strVersionLabel, root, openMode, listStyle))
      CheckPasswordsAhead(std::string(), remembered);
  }

  RegisterDataTypes();

  m_frame = m_hooks.frame ? m_hooks.frame(*this) : std::make_unique<platform::MainFrame>(128);
  if (!m_frame) return endSplash(), false;
  setMainFrame(m_frame.get());
  if (m_relations) m_relations->setMainWindow(m_frame.get());
  if (m_desktop) m_desktop->setParent(m_frame.get());

  RegisterDataFileType();

  // No option is known: any option or more than one file ends start-up.
  QCommandLineParser parser;
  parser.addPositionalArgument("file", "year data file");
  if (!parser.parse(args) || parser.positionalArguments().size() > 1) return endSplash(), false;
  const std::string file =
      parser.positionalArguments().isEmpty() ? std::string() : parser.positionalArguments()[0].toStdString();

  m_frame->showMaximized();
  endSplash();

  // The current directory is left as it is, and no updater is started: a
  // program found by a relative path is not run.

  if (!CheckDatabaseEngine()) return false;
  if (!OpenYearFile(file)) return false;
  RestoreModuleTab();
  return true;
}

void CQzApp::RestoreModuleTab() {
  CQzTemplateBoxHost* box = BoxOf(mainFrame());
  if (!box) return;
  CQzSysCs rows(&m_paramDb);
  CQzSysCs row;
  const bool found = m_paramDb.isOpen() && rows.Read(kGroupTemplateBox, kRowModuleTab, row) == 1;
  const int tab = QzStoredModuleTab(found ? &row.m_strCsVal : nullptr, box->GetTemplateTabCount());
  if (box->GetTemplateTabCount() > 0) {
    box->SelectTemplateTab(0);
    box->SelectTemplateTab(tab);
  }
  m_nSelectedTab = box->GetSelectedTemplateTab();
}

int CQzApp::ExitInstance() {
  if (m_paramDb.isOpen()) {
    try {
      m_wndRects.Save(&m_paramDb);
    } catch (const std::exception&) {
      // The rectangles are a convenience; shut-down goes on.
    }
  }
  EndLogWork();
  m_env.Close();
  ReleaseWindows();
  return 0;
}

void CQzApp::ReleaseWindows() {
  m_splash.reset();
  if (m_frame) {
    setMainFrame(nullptr);
    m_frame.reset();
  }
  if (m_relations) platform::setWindowRelations(nullptr);
  m_relations.reset();
  m_desktop.reset();
}

void CQzApp::EndProgram(int code) {
  m_env.Close();
  if (GetLogDatabase()) GetLogDatabase()->close();
  m_paramDb.close();
  if (m_hooks.exit) {
    m_hooks.exit(code);
    return;
  }
  std::exit(code);
}

bool CQzApp::OpenYearFile(const std::string& given) {
  const std::string previousOperator = m_env.GetOperatorName() + "(" + m_env.GetOperatorNo() + ")";
  CQzLoginRequest req;
  req.root = CQzEnvironment::DefaultDataRoot();
  req.opno = m_env.GetOperatorNo();
  req.opName = m_env.GetOperatorName();
  req.storedPassword = m_env.GetOperatorPassword();
  req.relogin = m_env.GetDatabase()->isOpen();

  if (req.relogin) {
    req.path = m_env.GetPath();
    req.opno = m_env.GetOperatorNo();
    req.root = m_env.GetDataRoot();
    req.openMode = m_env.GetOpenMode();
    req.listStyle = m_env.GetListStyle();
  } else if (given.empty()) {
    std::string path, opno;
    const bool remembered = m_env.ReadSettings(path, opno, m_strInternalName, m_strVersionLabel,
                                               req.root, req.openMode, req.listStyle);
    req.root = RememberedDataRoot(req.root);
    if (remembered && m_env.Open(path, opno, false, m_strExt)) {
      req.path = m_env.GetPath();
      req.opno = m_env.GetOperatorNo();
    } else if (remembered && DaoFileHeldElsewhere(QzLocalPath(path))) {
      // Another program holds the remembered file for now: it is still
      // offered, and the dialog says that it is busy.
      req.path = path;
      req.opno = opno;
    } else {
      req.path.clear();
      req.opno.clear();
    }
  } else {
    if (!m_env.Open(given, "", true, m_strExt)) return false;
    req.path = m_env.GetPath();
    req.opno = m_env.GetOperatorNo();
  }

  // The login dialog offers the operator opened here with the password
  // empty: the slow part of that check is made while the dialog opens.
  if (!req.relogin && m_env.GetDatabase()->isOpen())
    QzComparePasswordAhead(std::string(), m_env.GetOperatorPassword());

  // While the dialog runs, the year file of a re-login stays in use: the
  // dialog (and dialog 813 from it) must not delete it or replace it under
  // the documents and the session that go on with it.
  const std::string previousPath = m_env.GetPath();
  const std::string previousOpno = m_env.GetOperatorNo();
  const std::string previousRoot = m_env.GetDataRoot();
  platform::db::FileLock inUse;
  if (req.relogin) inUse.tryLock(previousPath, false);
  platform::db::Database* db = m_env.GetDatabase();
  for (;;) {
    m_env.Close();
    const bool ok = m_hooks.openData && m_hooks.openData(*this, req);
    if (!ok && !req.relogin) return false;
    if (!ok) {
      // Cancelled re-login: the previous file and operator again.
      req.path = previousPath;
      req.opno = previousOpno;
      req.root = previousRoot;
    }

    // The operator chosen at the login, and no other: a code that is not in
    // the file (deleted meanwhile) does not log in as the default operator.
    if (!m_env.OpenAsOperator(req.path, req.opno, true, m_strExt)) {
      // A file that another program began writing once the dialog had
      // checked it was said busy: the login is offered again.
      if (DaoFileHeldElsewhere(QzLocalPath(req.path))) continue;
      if (req.relogin) EndProgram(0);
      return false;
    }

    // The password bring-up opens the file again. When another program
    // began writing it just then, the file is left closed: that is said,
    // and the login is offered again with the file and operator chosen.
    bool busy = false;
    OpenDaoDatabaseSetPassword(db, &busy);
    if (db->isOpen()) break;
    m_env.ShowError(busy ? CQzEnvironment::kBusy : CQzEnvironment::kCannotOpen, true);
  }
  // Like the other upgrade steps: a file busy in another instance is said,
  // and the login goes on (the rights are read, the log begins).
  runGuarded([&] { UpgradePasswords(db); });
  // A file another program left without the rights table has it made again
  // before the rights are read; that and a missing system operator are said.
  runGuarded([&] {
    const std::string repaired = QzOperatorRepairMessage(QzRestoreOperatorTables(db));
    if (!repaired.empty())
      platform::messageBox(repaired, "", platform::MsgButtons::Ok, platform::MsgIcon::Warning);
  });
  m_env.SetDataRoot(req.root);
  m_env.SetFlags(req.openMode, req.listStyle);
  m_env.LoadRights();
  m_env.WriteSettings(m_env.GetPath(), m_env.GetOperatorNo(), m_strInternalName, m_strVersionLabel,
                      req.root, req.openMode, req.listStyle);
  BeginLogWork(previousOperator);
  if (mainFrame()) mainFrame()->onUpdateFrameTitle();

  runGuarded([&] { MakeMissingFrameworkTables(db); });
  runGuarded([&] {
    if (DaoQueryInt(db, "Select Count(*) From SysCsTab Where CS=4 And Len(RTrim(CsVal))=8") != 13) {
      QzSetDefaultMonths(db, m_env.GetYear());
      return;
    }
    // Thirteen rows of eight characters can still place no date (a start
    // another program wrote as "2026-2-1", an impossible date, months out of
    // order): the damage is named, and the default calendar is offered. On
    // No, saves that need a month are refused until the months are mended.
    std::vector<QzNameTriple> months;
    QzLoadMonths(months, db);
    std::string damage;
    if (!QzCheckMonths(months, 0, damage) &&
        platform::messageBox("警告：\n\n\t" + damage + "\n\n是否恢复默认值?", "",
                             platform::MsgButtons::YesNo,
                             platform::MsgIcon::Warning) == platform::MsgAnswer::Yes)
      QzSetDefaultMonths(db, m_env.GetYear());
  });
  PlaceTemplateBox();
  bool upgraded = true;
  for (CQzDataType* type : m_arDataType) {
    upgraded = runGuarded([&] { type->UpgradeTables(db); }) && upgraded;
    // A pane that cannot be filled (its tables unreadable) is said, and the
    // login goes on with the other modules.
    runGuarded([&] { type->LoadPaneState(); });
    runGuarded([&] { type->RefreshPane(); });
  }
  // The file is marked as this version's only once every module upgraded
  // its tables: after a failed upgrade (or one cut short) it keeps the
  // version it had, so that the next login offers the upgrade again and an
  // older program still opens it.
  if (upgraded) runGuarded([&] { RefreshDataVersionRows(); });
  ShowTemplateBox(true);
  m_env.RemoveLeftovers();
  m_env.AutoBackup(true);
  return true;
}

void CQzApp::RefreshDataVersionRows() {
  platform::db::Database* db = m_env.GetDatabase();
  CQzSysCs rows(db);
  CQzSysCs row;
  row.Set(kGroupDataVersion, 1, "0", GetDataVersionText());
  // A file that already holds the row, once and as it would be written, is
  // not written to (no commit, no sync).
  CQzSysCs stored;
  const bool same = rows.Read(kGroupDataVersion, 1, stored) == 1 && stored.m_strCsNa == row.m_strCsNa &&
                    stored.m_strCsVal == row.m_strCsVal &&
                    DaoQueryInt(db, StrFormat("Select Count(*) From SysCsTab Where Cs=%d And CsN=1",
                                              kGroupDataVersion)) == 1;
  if (!same) rows.Replace(row);
  const std::string program = m_strProductName + "（" + m_strFullVersion + "版）";
  if (rows.Read(kGroupDataVersion, 2, stored) != 1 || !EqualsNoCase(stored.m_strCsVal, program)) {
    row.Set(kGroupDataVersion, 2, "", program);
    rows.Replace(row);
  }
}

void CQzApp::PlaceTemplateBox() {
  CQzTemplateBoxHost* box = BoxOf(mainFrame());
  if (!box) return;
  std::string stored;
  CQzSysCs rows(&m_paramDb);
  CQzSysCs row;
  if (m_paramDb.isOpen() && rows.Read(kGroupTemplateBox, kRowBoxPlacement, row) == 1)
    stored = row.m_strCsVal;
  const QSize client = mainFrame()->centralWidget() ? mainFrame()->centralWidget()->size()
                                                    : mainFrame()->size();
  int width = 0, height = 0, bar = 0;
  QzTemplateBoxPlacement(stored, client.width(), client.height(), width, height, bar);
  box->PlaceTemplateBox(width, height, bar);
}

void CQzApp::ShowTemplateBox(bool show) {
  if (CQzTemplateBoxHost* box = BoxOf(mainFrame())) box->ShowTemplateBox(show);
}

void CQzApp::ShowMainBars(bool show) {
  platform::MainFrame* frame = mainFrame();
  if (!frame) return;
  if (QStatusBar* bar = frame->statusBar()) bar->setVisible(show);
  // Only the frame's own tool bars: the document frames keep theirs.
  for (QToolBar* bar : frame->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) bar->setVisible(show);
}

bool CQzApp::IsTemplateBoxVisible() {
  CQzTemplateBoxHost* box = BoxOf(mainFrame());
  return box && box->IsTemplateBoxVisible();
}

int CQzApp::GetSelectedModuleTab() {
  CQzTemplateBoxHost* box = BoxOf(mainFrame());
  return box ? box->GetSelectedTemplateTab() : m_nSelectedTab;
}

bool CQzApp::HasPowerNo(int module, const std::string& item) {
  std::string code = StrFormat("%d%s", module + 100, item);
  if (code.size() > 4) code = code.substr(code.size() - 4);
  return QzGetApp().HasPower(code);
}

void CQzApp::InitPageSetups(platform::db::Database* db, const std::vector<int>& forms) {
  for (int form : forms) {
    CQzPageSetup setup;
    setup.Reset(form, "0");
    setup.Save(db, form, "0");
  }
}

bool CQzApp::ChoosePrinter() {
  std::string chosen;
  bool ok = false;
  if (m_hooks.choosePrinter) {
    ok = m_hooks.choosePrinter(chosen);
  } else {
    // Only the printer is chosen: no page range or selection. Printing into
    // a PDF file is offered with the system's printers: on a machine
    // without any it is the only printer there is.
    QPrinter printer;
    if (m_strPrinter == platform::kPdfPrinterName)
      printer.setOutputFormat(QPrinter::PdfFormat);
    else if (!m_strPrinter.empty())
      printer.setPrinterName(QString::fromStdString(m_strPrinter));
    QPrintDialog dialog(&printer);
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintToFile);
    ok = dialog.exec() == QDialog::Accepted;
    // Printing to a file leaves the printer name empty: that is the PDF
    // printer of the printer list.
    if (ok)
      chosen = printer.outputFormat() == QPrinter::PdfFormat ? std::string(platform::kPdfPrinterName)
                                                              : printer.printerName().toStdString();
  }
  if (!ok || chosen.empty()) return false;
  m_strPrinter = chosen;
  return true;
}

bool CQzApp::GetPrinterDC(std::array<int, 10>& record, std::unique_ptr<platform::PrinterDevice>* dc) {
  if (m_strPrinter.empty() && !ChoosePrinter()) return false;
  std::optional<platform::PrinterMode> mode = CheckPaperAndMargins(m_strPrinter, record, dc);
  if (!mode) return false;
  m_printerMode = *mode;
  // The pages are painted on the program's printer: it takes the paper and
  // the orientation that were checked, or a landscape book would come out
  // cut on the default portrait page. A printer Qt does not know (a test
  // double's) keeps its page.
  if (mode->printer == platform::kPdfPrinterName ||
      !QPrinterInfo::printerInfo(QString::fromStdString(mode->printer)).isNull())
    platform::configurePrinter(platform::appPrinter(), *mode);
  m_nPrintOffsetX = record[4];
  m_nPrintOffsetY = record[5];
  return true;
}
