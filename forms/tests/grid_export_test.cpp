// Loading text rows into a form view, Save As text and the Excel export of
// a demo document, read back from the files written.

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QInputMethodEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWindow>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>

#include "form_demo.h"
#include "forms/qz_forth_view.h"
#include "grid_fixture.h"
#include "foundation/qz_sys_cs.h"
#include "platform/qt/wait_window.h"
#include "platform/services/fakes.h"
#include "platform/text/gbk.h"
#include "platform/xlsx/workbook.h"
#include "ui/qz_save_as.h"

namespace formtest {
namespace {

namespace fs = std::filesystem;

class ExportView : public FootRowsView {
 public:
  bool ChooseTextFile(const std::string& folder, std::string* path) override {
    askedFolder = folder;
    if (chosen.empty()) return false;
    *path = chosen;
    return true;
  }
  void OnCellChanged(int row, int col, const std::string& region,
                     const std::string& text) override {
    changes.push_back(region + ":" + std::to_string(row) + "," + std::to_string(col) + "=" + text);
    FootRowsView::OnCellChanged(row, col, region, text);
  }
  std::string chosen, askedFolder;
  std::vector<std::string> changes;
};

// A view of the middle layer bound to the document by hand: its totals
// are left to the workbook's formulas.
class PlainThirdView : public CThirdView {
 public:
  CQzFormTemplate* GetFormTemplate() override {
    auto* doc = GetQzDoc();
    return doc ? &doc->m_template : nullptr;
  }
  void SetupLayout() override {
    if (CQzDoc* doc = GetQzDoc()) {
      m_nBodyRows = std::max<int>(1, static_cast<int>(doc->m_arRows.size()));
      TakeColumnWidths(std::vector<int>(doc->m_arWidth.begin(), doc->m_arWidth.end()));
      m_nFootFormRows = 1;
    }
    CThirdView::SetupLayout();
  }
  void GetCellData(int row, int col, const std::string& region, std::string& text, std::string& type,
                   int& l1, int& l2, int flag) override {
    if (CQzDoc* doc = GetQzDoc()) doc->GetCellData(row, col, region, &text, &type, &l1, &l2, flag);
  }
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class GridExport : public FormFixture {
 protected:
  void SetUp() override {
    demoViewFactory() = QzFormViewFactory<ExportView>();
    ExportView::footRows() = 1;
    FormFixture::SetUp();
  }
  void TearDown() override {
    QzSetSaveAsChooser({});
    FormFixture::TearDown();
    demoViewFactory() = {};
  }
  template <class V = ExportView>
  V* OpenView(DemoDoc** docOut) {
    DemoDoc* doc = open(kKindA, 0);
    if (!doc) return nullptr;
    *docOut = doc;
    return dynamic_cast<V*>(doc->firstView());
  }
  // Loads a file of `bytes` (named `name`) through the load command into a
  // grid emptied to one blank row, the caret on it.
  void LoadIntoEmptyGrid(DemoDoc* doc, ExportView* v, const std::string& name,
                         const std::string& bytes) {
    SetRows(doc, {{}});
    v->SetupLayout();
    v->m_nCaretRow = 0;
    const std::string file = out.file(name);
    std::ofstream(file, std::ios::binary) << bytes;
    v->chosen = file;
    v->onCommand(kQzCmdLoadText);
  }
  static void SetRows(DemoDoc* doc, const std::vector<std::vector<std::string>>& rows) {
    doc->m_arRows.clear();
    for (const auto& r : rows) {
      std::vector<std::string> row;
      std::string marks;
      doc->MakeBlankRow(&row, &marks);
      for (std::size_t i = 0; i < r.size() && i < row.size(); ++i) row[i] = r[i];
      doc->m_arRows.push_back(row);
    }
    doc->m_arScaled.assign(doc->m_arRows.size(), 1);
  }
  // Save As answers with this path.
  void Choose(const std::string& path) {
    QzSetSaveAsChooser([path](const QzSaveAsRequest&, std::string* chosen) {
      *chosen = path;
      return true;
    });
  }
  qztest::TempDir out{"gridexport"};
};

TEST_F(GridExport, TextLoadsAtTheCaretRow) {
  DemoDoc* doc = nullptr;
  ExportView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  SetRows(doc, {{"1"}, {"2"}, {"3"}, {"4"}});
  v->SetupLayout();
  v->m_nCaretRow = 2;
  v->m_arUndo.push_back(CQzUndoItem(0, 3, 0, "TEXT", "旧"));
  // Three lines, the last without a line break; a letter in the amount
  // column is refused cell by cell, and the user is told.
  EXPECT_EQ(v->LoadTextRows("A1\t甲\t10\r\nA2\t乙\tx\nA3\t丙\t30"), 3);
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown.back().text, "“x”不合适！\n有1个单元格的内容因此没有导入。");
  EXPECT_TRUE(v->m_arUndo.empty());  // its row moved
  ASSERT_EQ(doc->m_arRows.size(), 7u);
  EXPECT_EQ(v->m_nBodyRows, 7);
  EXPECT_EQ(doc->m_arRows[1][0], "2");
  EXPECT_EQ(doc->m_arRows[2][0], "A1");
  EXPECT_EQ(doc->m_arRows[3][1], "乙");
  EXPECT_EQ(doc->m_arRows[3][2], "");
  EXPECT_EQ(doc->m_arRows[4][2], "30");
  EXPECT_EQ(doc->m_arRows[5][0], "3");
  EXPECT_EQ(v->m_nCaretRow, 5);
  EXPECT_TRUE(v->m_bModified);
}

// A text typed into the caret cell, its change not yet reported, is
// reported for its own row before the loaded rows push that row down.
TEST_F(GridExport, TextLoadReportsTheCellBeingTypedFirst) {
  DemoDoc* doc = nullptr;
  ExportView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  SetRows(doc, {{"1"}, {"2"}, {"3"}});
  v->SetupLayout();
  v->m_bEditable = true;
  v->SetCaretCell(1, 0, 1, "TEXT");
  QInputMethodEvent typed;
  typed.setCommitString(QStringLiteral("9"));
  QApplication::sendEvent(v, &typed);
  ASSERT_EQ(doc->m_arRows[1][0], "29");
  v->changes.clear();
  EXPECT_EQ(v->LoadTextRows("A1\t甲\t10"), 1);
  EXPECT_EQ(doc->m_arRows[2][0], "29");
  ASSERT_FALSE(v->changes.empty());
  EXPECT_EQ(v->changes.front(), "TEXT:1,0=29");
  // Leaving the cell afterwards reports nothing for the row loaded there.
  const size_t reported = v->changes.size();
  v->SetCaretCell(0, 0, 0, "TEXT");
  EXPECT_EQ(v->changes.size(), reported);
}

// A long file shows the progress window; cancelled there, the grid is as it
// was before the load.
TEST_F(GridExport, LongTextShowsProgressAndCancelPutsTheGridBack) {
  DemoDoc* doc = nullptr;
  ExportView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  SetRows(doc, {{"1"}, {"2"}, {"3"}});
  v->SetupLayout();
  const auto before = doc->m_arRows;
  constexpr int kLines = 3 * CThirdView::kLoadTextProgressRows / 2;
  std::string text;
  for (int i = 0; i < kLines; ++i) text += "K" + std::to_string(i) + "\t名" + std::to_string(i) + "\t" + std::to_string(i) + "\r\n";

  platform::RecordingProgress progress;
  platform::setProgressSink(&progress);
  progress.cancelAt = kLines / 2;
  v->m_nCaretRow = 1;
  EXPECT_EQ(v->LoadTextRows(text), 0);
  EXPECT_EQ(progress.total, kLines);
  EXPECT_TRUE(progress.ended);
  EXPECT_EQ(doc->m_arRows, before);
  EXPECT_EQ(v->m_nBodyRows, 3);

  progress = platform::RecordingProgress();
  v->m_nCaretRow = 1;
  EXPECT_EQ(v->LoadTextRows(text), kLines);
  platform::setProgressSink(nullptr);
  EXPECT_EQ(progress.positions.back(), kLines);
  ASSERT_EQ(doc->m_arRows.size(), before.size() + kLines);
  EXPECT_EQ(doc->m_arRows[0][0], "1");
  EXPECT_EQ(doc->m_arRows[1][0], "K0");
  EXPECT_EQ(doc->m_arRows[static_cast<std::size_t>(kLines)][1], "名" + std::to_string(kLines - 1));
  EXPECT_EQ(doc->m_arRows[static_cast<std::size_t>(kLines) + 1][0], "2");

  // A short text shows no window.
  progress = platform::RecordingProgress();
  platform::setProgressSink(&progress);
  EXPECT_EQ(v->LoadTextRows("a\tb"), 1);
  platform::setProgressSink(nullptr);
  EXPECT_EQ(progress.total, 0);
  EXPECT_TRUE(progress.positions.empty());
}

// The progress window lets only its own input through while a long load
// runs: closing the document window or the main window then is dropped, so
// the view whose load is running is never deleted under it.
TEST_F(GridExport, ClosingWindowsDuringALongLoadIsIgnored) {
  DemoDoc* doc = nullptr;
  ExportView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  SetRows(doc, {{"1"}});
  v->SetupLayout();
  QPointer<ExportView> view(v);
  QPointer<QMdiSubWindow> sub(v->parentFrame()->subWindow());
  ASSERT_TRUE(sub);
  ASSERT_NE(main->windowHandle(), nullptr);
  constexpr int kLines = 3 * CThirdView::kLoadTextProgressRows;
  std::string text;
  for (int i = 0; i < kLines; ++i) text += "K" + std::to_string(i) + "\t名\t" + std::to_string(i) + "\r\n";

  platform::QtProgressSink progress;
  platform::setProgressSink(&progress);
  // The user clicks the document window's close box, then the main
  // window's, while the load runs; "save?" would be answered No.
  messages.queueAnswer(platform::MsgAnswer::No);
  messages.queueAnswer(platform::MsgAnswer::No);
  QCoreApplication::postEvent(sub, new QCloseEvent);
  QCoreApplication::postEvent(main->windowHandle(), new QCloseEvent);
  int loaded = -1;
  {
    platform::Document::Use use(doc);  // as a command holds it
    v->m_nCaretRow = 1;
    loaded = v->LoadTextRows(text);
  }
  platform::setProgressSink(nullptr);
  processDeletes();
  ASSERT_TRUE(view) << "the view was deleted while its load ran";
  EXPECT_EQ(loaded, kLines);
  EXPECT_TRUE(sub && sub->isVisible());
  EXPECT_TRUE(main->isVisible());
  EXPECT_TRUE(messages.shown.empty());
  ASSERT_EQ(doc->m_arRows.size(), static_cast<std::size_t>(kLines) + 1);
  EXPECT_EQ(doc->m_arRows[1][0], "K0");
  EXPECT_EQ(doc->m_arRows[static_cast<std::size_t>(kLines)][0], "K" + std::to_string(kLines - 1));
}

TEST_F(GridExport, LoadCommandRemembersTheFolderAndReadsGbkText) {
  DemoDoc* doc = nullptr;
  ExportView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  const std::string file = out.file("导入.txt");
  std::ofstream(file, std::ios::binary) << platform::text::toGbk("K1\t现金\r\nK2\t银行");
  v->chosen = file;
  v->m_nCaretRow = 0;
  v->onCommand(kQzCmdLoadText);
  EXPECT_EQ(v->askedFolder, "");
  ASSERT_EQ(doc->m_arRows.size(), 4u);
  EXPECT_EQ(doc->m_arRows[0][1], "现金");
  EXPECT_EQ(doc->m_arRows[1][0], "K2");
  EXPECT_EQ(CQzSysCs(&year).GetValue(kQzTextFolderGroup, 1), fs::path(file).parent_path().string());
  // The next load starts there; Cancel changes nothing.
  v->chosen.clear();
  v->onCommand(kQzCmdLoadText);
  EXPECT_EQ(v->askedFolder, fs::path(file).parent_path().string());
  EXPECT_EQ(doc->m_arRows.size(), 4u);
  EXPECT_EQ(fs::current_path(), fs::current_path());
}

// Files of the original hold GBK: the byte 0x80 is the euro sign both ways.
// A file with a character outside GBK is not loaded; its line is named.
TEST_F(GridExport, TextFilesKeepToGbk) {
  DemoDoc* doc = nullptr;
  ExportView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  SetRows(doc, {{"101", "欧元", "", ""}});
  const std::string file = out.file("价格.txt");
  std::ofstream(file, std::ios::binary) << "K1\t\x80\xCF\xD6\r\n";  // "€现" in GBK
  v->chosen = file;
  v->m_nCaretRow = 0;
  v->onCommand(kQzCmdLoadText);
  ASSERT_EQ(doc->m_arRows.size(), 2u);
  EXPECT_EQ(doc->m_arRows[0][1], "€现");
  // Written back, the euro sign is the byte 0x80 again.
  const std::string path = out.file("欧元.txt");
  Choose(path);
  v->onCommand(platform::cmd::FileSaveAs);
  EXPECT_NE(ReadFile(path).find("K1\t\x80\xCF\xD6"), std::string::npos);

  messages.shown.clear();
  const std::string utf8 = out.file("表情.txt");
  std::ofstream(utf8, std::ios::binary) << "K2\t现金\nK3\t笑😀\n";
  v->chosen = utf8;
  v->onCommand(kQzCmdLoadText);
  EXPECT_EQ(doc->m_arRows.size(), 2u);  // nothing loaded
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            "第2行：字符“😀”（U+1F600）不在GBK字符集内，原系统的文件容纳不了它，不能存入数据。\n文件没有导入。");
}

// A character GBK cannot hold (another program stored it) is written as
// "?"; the export says so, naming it, and is still logged. A table GBK
// holds whole is exported without a word.
TEST_F(GridExport, SaveAsTextNamesACharacterGbkCannotHold) {
  DemoDoc* doc = nullptr;
  ExportView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  const std::string path = out.file("表情.txt");
  Choose(path);
  SetRows(doc, {{"101", "笑😀", "", ""}});
  shell.logRows.clear();
  messages.shown.clear();
  v->onCommand(platform::cmd::FileSaveAs);
  EXPECT_EQ(ReadFile(path), "101\t\xD0\xA6?\t\t");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            "“" + path + "”已导出，但字符“😀”（U+1F600）不在GBK字符集内，文本文件中写为“?”。");
  EXPECT_EQ(messages.shown[0].icon, platform::MsgIcon::Warning);
  EXPECT_EQ(shell.logRows.size(), 1u);

  SetRows(doc, {{"101", "笑", "", ""}});
  messages.shown.clear();
  v->onCommand(platform::cmd::FileSaveAs);
  EXPECT_EQ(ReadFile(path), "101\t\xD0\xA6\t\t");
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(GridExport, SaveAsTextAndLoadGiveBackEveryRow) {
  DemoDoc* doc = nullptr;
  ExportView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  const std::vector<std::vector<std::string>> rows = {
      {"101", "现金", "1200.5", "2401"}, {"102", "", "300", "600"}, {"103", "应收", "", ""}};
  SetRows(doc, rows);
  const std::string path = out.file("表.txt");
  Choose(path);
  shell.logRows.clear();
  v->onCommand(platform::cmd::FileSaveAs);
  const std::string bytes = ReadFile(path);
  EXPECT_EQ(platform::text::fromGbk(bytes),
            "101\t现金\t1200.5\t2401\r\n102\t\t300\t600\r\n103\t应收\t\t");
  ASSERT_EQ(shell.logRows.size(), 1u);
  EXPECT_EQ(shell.logRows[0].first, 29);
  EXPECT_EQ(shell.logRows[0].second, "“示例表”导出：“" + path + "”");

  // Loaded into an empty table, the rows come back equal (the last line
  // has no line break).
  SetRows(doc, {{}});
  v->SetupLayout();
  v->m_nCaretRow = 0;
  std::string text;
  platform::text::gbkToUtf8(bytes, text);
  EXPECT_EQ(v->LoadTextRows(text), 3);
  doc->m_arRows.pop_back();  // the blank row the table had
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(doc->m_arRows[i][j], rows[i][j]) << i << "," << j;
}

TEST_F(GridExport, EmptyTableSavesAnEmptyFileAndFailuresAreReported) {
  DemoDoc* doc = nullptr;
  ExportView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  SetRows(doc, {{}});
  const std::string path = out.file("空.txt");
  Choose(path);
  shell.logRows.clear();
  v->onCommand(platform::cmd::FileSaveAs);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), 0u);
  EXPECT_EQ(shell.logRows.size(), 1u);

  // A folder that does not exist: a message, no file, no log row.
  shell.logRows.clear();
  messages.shown.clear();
  Choose(out.file("无此目录") + "/表.txt");
  v->onCommand(platform::cmd::FileSaveAs);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find("导出失败"), std::string::npos) << messages.shown[0].text;
  EXPECT_TRUE(shell.logRows.empty());

  // The same for the workbook, and for a table without a shown column.
  messages.shown.clear();
  Choose(out.file("无此目录") + "/表.xlsx");
  v->onCommand(platform::cmd::FileSaveAs);
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_TRUE(shell.logRows.empty());
  messages.shown.clear();
  doc->m_nColNum = 0;
  Choose(out.file("无栏目.xlsx"));
  v->onCommand(platform::cmd::FileSaveAs);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find("没有可以导出的栏目"), std::string::npos);
  EXPECT_FALSE(fs::exists(out.file("无栏目.xlsx")));
  EXPECT_TRUE(shell.logRows.empty());
  // Save As is offered only with the export right.
  shell.allPowers = false;
  platform::CommandUi ui;
  ui.id = platform::cmd::FileSaveAs;
  ASSERT_TRUE(v->onUpdateCommand(ui));
  EXPECT_FALSE(ui.enabled);
  shell.powers = "0012";
  v->onUpdateCommand(ui);
  EXPECT_TRUE(ui.enabled);
}

// The demo document with two column-head rows, a head field at 30 %, foot
// fields and a total row.
void ShapeDemo(DemoDoc* doc) {
  doc->m_template.nTopNum = 2;
  doc->m_template.arTopWord.clear();
  for (const CQzFormTopWord& b :
       std::vector<CQzFormTopWord>{[] { CQzFormTopWord t; t.Set(1, 1, 1, 2, "编\\码"); return t; }(),
                                   [] { CQzFormTopWord t; t.Set(2, 1, 2, 2, "名称"); return t; }(),
                                   [] { CQzFormTopWord t; t.Set(3, 1, 4, 1, "金额"); return t; }(),
                                   [] { CQzFormTopWord t; t.Set(3, 2, 3, 2, "本位币"); return t; }(),
                                   [] { CQzFormTopWord t; t.Set(4, 2, 4, 2, "双倍"); return t; }()})
    doc->m_template.arTopWord.push_back(b);
  doc->m_template.arHeadNote.clear();
  CQzFormHeadNote n;
  n.Set(0, 0, 1030, 0, 0, "制单", "制单：示例");
  doc->m_template.arHeadNote.push_back(n);
  n.Set(1, 0, 0, 0, 0, "主管名", "");
  doc->m_template.arHeadNote.push_back(n);
  n.Set(1, 0, 5, 0, 0, "备注", "附件：");
  doc->m_template.arHeadNote.push_back(n);
  n.Set(1, 0, 80, 0, 0, "页码", "");
  doc->m_template.arHeadNote.push_back(n);
}

TEST_F(GridExport, DemoDocumentExportedAsWorkbook) {
  DemoDoc* doc = nullptr;
  ExportView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  shell.supervisorName = "李主管";
  ShapeDemo(doc);
  SetRows(doc, {{"101", "现金", "1200.5", "2401"}, {"102", "银行", "300", "600"}});
  v->SetupLayout();
  v->m_arColumnWidth = {2, 120, 12, 12};  // clamped to 4 and 99
  const std::string path = out.file("示例表.xlsx");
  Choose(path);
  shell.logRows.clear();
  v->onCommand(platform::cmd::FileSaveAs);
  ASSERT_TRUE(fs::exists(path)) << (messages.shown.empty() ? "" : messages.shown[0].text);
  if (const char* dir = std::getenv("QZ_SCREENSHOT_DIR")) fs::copy_file(path, std::string(dir) + "/demo.xlsx", fs::copy_options::overwrite_existing);
  const std::string xml = qztest::unzipMember(path, "xl/worksheets/sheet1.xml");
  const std::string strings = qztest::unzipMember(path, "xl/sharedStrings.xml");
  const std::string styles = qztest::unzipMember(path, "xl/styles.xml");
  // Rows: 1 title, 2 head field, 3-4 column heads, 5-6 body, 7 total, 8
  // foot fields.
  for (const char* merge : {"A1:D1", "A3:A4", "B3:B4", "C3:D3"})
    EXPECT_NE(xml.find("<mergeCell ref=\"" + std::string(merge) + "\"/>"), std::string::npos) << merge;
  // The field at 30 % lands in column B (W = 4 + 99 + 12 + 12) and is
  // merged over the empty columns after it.
  EXPECT_NE(xml.find("<mergeCell ref=\"B2:D2\"/>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<c r=\"B2\""), std::string::npos);
  for (const char* s : {"示例表", "制单：示例", "编码", "本位币", "现金", "合计", "李主管", "附件："})
    EXPECT_NE(strings.find(s), std::string::npos) << s;
  EXPECT_EQ(strings.find("编\\码"), std::string::npos);
  // Typed body cells and the totals as numbers.
  EXPECT_NE(xml.find("<v>1200.5</v>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<v>1500.5</v>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<v>3001</v>"), std::string::npos) << xml;
  // The amount columns show up to two decimals (1,200.5 on the screen):
  // the workbook shows them too instead of rounding to whole numbers.
  EXPECT_NE(styles.find("formatCode=\"#,##0.00;-#,##0.00;\""), std::string::npos) << styles;
  EXPECT_EQ(styles.find("formatCode=\"#,##0;"), std::string::npos) << styles;
  EXPECT_NE(styles.find("numFmtId=\"49\""), std::string::npos);
  EXPECT_NE(styles.find("style=\"double\""), std::string::npos);
  // Widths clamped to 4 .. 99.
  EXPECT_NE(xml.find("width=\"4"), std::string::npos) << xml;
  EXPECT_NE(xml.find("width=\"99"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("width=\"120"), std::string::npos);
  ASSERT_EQ(shell.logRows.size(), 1u);
}

// The number format code of one cell of a written workbook ("" when the
// cell or its style has none of its own).
std::string ExportedFormatCode(const std::string& xlsx, const std::string& ref) {
  const std::string sheet = qztest::unzipMember(xlsx, "xl/worksheets/sheet1.xml");
  const std::string styles = qztest::unzipMember(xlsx, "xl/styles.xml");
  std::smatch m;
  if (!std::regex_search(sheet, m, std::regex("<c r=\"" + ref + "\" s=\"([0-9]+)\""))) return {};
  const std::size_t xfIndex = std::stoul(m[1]);
  const std::size_t xfs = styles.find("<cellXfs");
  std::vector<std::string> ids;
  const std::regex xf("<xf numFmtId=\"([0-9]+)\"");
  for (std::sregex_iterator it(styles.begin() + static_cast<std::ptrdiff_t>(xfs), styles.end(), xf),
       end;
       it != end; ++it)
    ids.push_back((*it)[1]);
  if (xfIndex >= ids.size()) return {};
  if (!std::regex_search(
          styles, m,
          std::regex("<numFmt numFmtId=\"" + ids[xfIndex] + "\" formatCode=\"([^\"]*)\"")))
    return {};
  return m[1];
}

// Where the view shows a blank for a zero amount, in the body and in the
// total row, the workbook shows a blank too: the cell keeps the number 0
// and its format's section for zero is empty. A negative amount keeps its
// minus sign.
TEST_F(GridExport, WorkbookShowsZeroAmountsBlankAsTheView) {
  DemoDoc* doc = nullptr;
  ExportView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  ShapeDemo(doc);
  SetRows(doc, {{"101", "现金", "0", "-300.5"}, {"102", "银行", "", "300.5"}});
  v->SetupLayout();
  ASSERT_EQ(v->FitNumber(0, 2, 1000, "TEXT", nullptr), "");
  ASSERT_EQ(v->FitNumber(-300.5, 3, 1000, "TEXT", nullptr), "-300.5");
  const std::string path = out.file("零值.xlsx");
  ASSERT_TRUE(v->ExportExcel(path)) << v->GetExportError();
  const std::string xml = qztest::unzipMember(path, "xl/worksheets/sheet1.xml");
  // Rows: 1 title, 2 head field, 3-4 column heads, 5-6 body, 7 total.
  EXPECT_NE(xml.find("<c r=\"C5\" s=\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<v>0</v>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<v>-300.5</v>"), std::string::npos) << xml;
  for (const char* ref : {"C5", "D5", "C7", "D7"}) {
    const std::string code = ExportedFormatCode(path, ref);
    EXPECT_EQ(code, "#,##0.00;-#,##0.00;") << ref;
  }
}

TEST_F(GridExport, OverlappingBlocksStillGiveAValidWorkbook) {
  DemoDoc* doc = nullptr;
  ExportView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  ShapeDemo(doc);
  CQzFormTopWord bad;
  bad.Set(1, 1, 2, 2, "重叠");
  doc->m_template.arTopWord.push_back(bad);
  bad.Set(3, 1, 40, 9, "越界");
  doc->m_template.arTopWord.push_back(bad);
  v->SetupLayout();
  const std::string path = out.file("重叠.xlsx");
  ASSERT_TRUE(v->ExportExcel(path)) << v->GetExportError();
  const std::string xml = qztest::unzipMember(path, "xl/worksheets/sheet1.xml");
  EXPECT_NE(xml.find("<mergeCell ref=\"A3:A4\"/>"), std::string::npos);
  EXPECT_EQ(xml.find("A3:B4"), std::string::npos);
  EXPECT_EQ(xml.find("E3"), std::string::npos);  // nothing beyond the columns
  // Every merge stands alone.
  std::vector<platform::xlsx::Area> areas;
  const std::string tag = "<mergeCell ref=\"";
  for (std::size_t at = xml.find(tag); at != std::string::npos; at = xml.find(tag, at + 1)) {
    const std::size_t from = at + tag.size();
    const std::string ref = xml.substr(from, xml.find('"', from) - from);
    platform::xlsx::Area a;
    ASSERT_TRUE(platform::xlsx::parseAreaName(ref, a)) << ref;
    for (const auto& b : areas) EXPECT_FALSE(a.overlaps(b)) << ref;
    areas.push_back(a);
  }
  EXPECT_GE(areas.size(), 5u);
}

// The font dialog takes any typed size: a title (or body) font larger than
// a workbook's rows and fonts allow is written at the largest size instead
// of failing the whole export.
TEST_F(GridExport, HugeFontsGetAWorkbooksLargestRowAndSize) {
  DemoDoc* doc = nullptr;
  ExportView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  ShapeDemo(doc);
  SetRows(doc, {{"101", "现金", "1200.5", "2401"}});
  v->SetupLayout();
  struct Case {
    int title, body;
    const char *titleHeight, *size;
  } cases[] = {
      {-606, -14, "ht=\"408\"", "<sz val=\"404\"/>"},   // the row is 404 + 4, as before
      {-609, -14, "ht=\"409\"", "<sz val=\"406\"/>"},   // the row would be 410
      {-900, -700, "ht=\"409\"", "<sz val=\"409\"/>"},  // 600 and 466 points
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    v->m_pageSetup.lfTopic.lfHeight = c.title;
    v->m_pageSetup.lfText.lfHeight = c.body;
    const std::string path = out.file("大标题" + std::to_string(-c.title) + ".xlsx");
    ASSERT_TRUE(v->ExportExcel(path)) << v->GetExportError();
    const std::string xml = qztest::unzipMember(path, "xl/worksheets/sheet1.xml");
    const std::size_t row1 = xml.find("<row r=\"1\"");
    ASSERT_NE(row1, std::string::npos) << xml;
    EXPECT_NE(xml.substr(row1, xml.find('>', row1) - row1).find(c.titleHeight), std::string::npos)
        << xml.substr(row1, 120);
    const std::string styles = qztest::unzipMember(path, "xl/styles.xml");
    EXPECT_NE(styles.find(c.size), std::string::npos) << styles;
  }
}

TEST_F(GridExport, ViewsWithoutTotalsOfTheirOwnWriteSumFormulas) {
  demoViewFactory() = QzFormViewFactory<PlainThirdView>();
  DemoDoc* doc = nullptr;
  auto* v = OpenView<PlainThirdView>(&doc);
  ASSERT_NE(v, nullptr);
  SetRows(doc, {{"101", "现金", "1200.5", "2401"}, {"102", "银行", "300", "600"}});
  v->SetupLayout();
  const std::string path = out.file("公式.xlsx");
  ASSERT_TRUE(v->ExportExcel(path)) << v->GetExportError();
  const std::string xml = qztest::unzipMember(path, "xl/worksheets/sheet1.xml");
  // Title, the head field row of "主体名", one column-head row, two body
  // rows (4 and 5), the total row 6.
  EXPECT_NE(xml.find("<f>SUM(C4:C5)</f>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<f>SUM(D4:D5)</f>"), std::string::npos) << xml;
}

// GBK characters whose second byte lies in 0xA1..0xBF can pair into UTF-8
// by chance: "小写" in GBK is the UTF-8 of "Сд". Such a file is read as
// GBK; a file with a byte-order mark or with Chinese in UTF-8 stays UTF-8.
TEST_F(GridExport, GbkTextThatIsAlsoUtf8IsReadAsGbk) {
  DemoDoc* doc = nullptr;
  ExportView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  const struct {
    const char* name;
    std::string bytes;
    const char* cell;
  } cases[] = {
      {"gbk.txt", platform::text::toGbk("K1\t小写\r\n"), "小写"},
      {"utf8.txt", "K1\t小写\n", "小写"},
      {"bom.txt", "\xEF\xBB\xBFK1\tСд\n", "Сд"},
  };
  for (const auto& c : cases) {
    LoadIntoEmptyGrid(doc, v, c.name, c.bytes);
    ASSERT_EQ(doc->m_arRows.size(), 2u) << c.name;
    EXPECT_EQ(doc->m_arRows[0][0], "K1") << c.name;
    EXPECT_EQ(doc->m_arRows[0][1], c.cell) << c.name;
  }
}

// A Ctrl+Z ends a text file, as older programs mark the end with it. Any
// other control character (a binary file, a damaged line) refuses the file,
// its line named: it would be invisible in a cell, and a workbook cannot
// hold it.
TEST_F(GridExport, TextFilesEndAtCtrlZAndRefuseControlCharacters) {
  DemoDoc* doc = nullptr;
  ExportView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  const struct {
    const char* name;
    std::string bytes;
    std::size_t rows;
    const char* message;
  } cases[] = {
      {"eof.txt", "K1\tA\r\n\x1A", 2, ""},
      {"eof2.txt", "K1\tA\x1AK2\tB\r\n", 2, ""},
      {"ctrl.txt", "K1\tA\r\nK2\x01\tB\r\n", 1,
       "第2行：字符（U+0001）不能用在这里。\n文件没有导入。"},
      {"bin.bin", std::string("\x00\x01\x02\x89PNG\x00\x00", 9), 1,
       "第1行：字符（U+0000）不能用在这里。\n文件没有导入。"},
  };
  for (const auto& c : cases) {
    messages.shown.clear();
    LoadIntoEmptyGrid(doc, v, c.name, c.bytes);
    ASSERT_EQ(doc->m_arRows.size(), c.rows) << c.name;
    if (c.rows == 2) {
      EXPECT_EQ(doc->m_arRows[0][0], "K1") << c.name;
      EXPECT_EQ(doc->m_arRows[0][1], "A") << c.name;
    }
    if (*c.message) {
      ASSERT_EQ(messages.shown.size(), 1u) << c.name;
      EXPECT_EQ(messages.shown[0].text, c.message) << c.name;
    } else {
      EXPECT_TRUE(messages.shown.empty()) << c.name;
    }
  }
}

}  // namespace
}  // namespace formtest
