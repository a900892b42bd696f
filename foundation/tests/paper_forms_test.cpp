#include <gtest/gtest.h>

#include <climits>

#include "foundation/paper_forms.h"
#include "platform/services/fakes.h"

using namespace platform;

namespace {

constexpr int kA4 = 9, kLetter = 1, kB5 = 13;

FakePrinterService::Printer laser() {
  FakePrinterService::Printer p;
  p.name = "办公室激光打印机";
  p.port = "USB001";
  p.papers = {{"Letter", kLetter, 2159, 2794}, {"A4", kA4, 2100, 2970}, {"B5 (JIS)", kB5, 1820, 2570}};
  p.marginLeft = 50;
  p.marginTop = 60;
  p.marginRight = 40;
  p.marginBottom = 70;
  return p;
}

class PaperTest : public ::testing::Test {
 protected:
  PaperTest() : printersScope(&printers), messagesScope(&messages) { printers.addPrinter(laser()); }

  const std::string& lastMessage() {
    static const std::string none;
    return messages.shown.empty() ? none : messages.shown.back().text;
  }

  FakePrinterService printers;
  RecordingMessageService messages;
  ScopedPrinterService printersScope;
  ScopedMessageService messagesScope;
  const std::string printer = "办公室激光打印机";
};

TEST_F(PaperTest, PortIsFoundOnlyForListedPrinters) {
  std::string port = "x";
  EXPECT_EQ(GetPrinterPort(printer, port), 1);
  EXPECT_EQ(port, "USB001");
  EXPECT_EQ(GetPrinterPort("不存在", port), 1);
  EXPECT_EQ(port, "");
  printers.listFails = true;
  EXPECT_EQ(GetPrinterPort(printer, port), 0);
}

TEST_F(PaperTest, PaperListKeepsOrderAndCutsLongNames) {
  std::string longName;
  for (int i = 0; i < 40; ++i) longName += "纸";  // 80 bytes as the driver counts them
  printers.find(printer)->papers.push_back({longName, 300, 1000, 1500});
  std::vector<std::string> names;
  std::vector<int> ids;
  std::vector<std::pair<int, int>> sizes;
  ASSERT_EQ(GetPaperList(printer, "USB001", names, ids, sizes), 4);
  EXPECT_EQ(ids, (std::vector<int>{kLetter, kA4, kB5, 300}));
  EXPECT_EQ(sizes[1], std::make_pair(2100, 2970));
  EXPECT_EQ(names[3], longName.substr(0, 32 * 3));  // 32 characters of 3 UTF-8 bytes

  EXPECT_EQ(ShowPaperList(printer, "USB001"), 4);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].buttons, MsgButtons::Ok);
  EXPECT_EQ(lastMessage().rfind("宽×长(mm)\t名称\n215.9×279.4\tLetter\n210.0×297.0\tA4\n", 0), 0u);
  EXPECT_NE(lastMessage().find("182.0×257.0\tB5 (JIS)\n100.0×150.0\t"), std::string::npos);
}

TEST_F(PaperTest, WantedSizeMatchesWithinOneMillimetre) {
  struct Case {
    int w, h;
    int id;
    bool customAdded;
  } cases[] = {
      {2100, 2970, kA4, false},    // exact
      {2109, 2961, kA4, false},    // 0.9 mm off on both sides
      {2091, 2979, kA4, false},
      {2110, 2970, 256, true},     // 1.0 mm off: no listed paper fits
      {2100, 2980, 256, true},
      {1820, 2570, kB5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    printers.addedForms.clear();
    int id = -1;
    EXPECT_EQ(FindPaperSize(printer, "USB001", c.w, c.h, id), 1);
    EXPECT_EQ(id, c.id);
    EXPECT_EQ(printers.addedForms.size(), c.customAdded ? 1u : 0u);
  }
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PaperTest, CustomFormHasTheWantedSizeAndReplacesTheLastOne) {
  int id = 0;
  ASSERT_EQ(FindPaperSize(printer, "USB001", 2410, 1400, id), 1);
  ASSERT_EQ(FindPaperSize(printer, "USB001", 1000, 1500, id), 1);
  ASSERT_EQ(printers.addedForms.size(), 2u);
  const CustomForm& f = printers.addedForms.back();
  EXPECT_EQ(f.name, "Ravonel自定义纸");
  EXPECT_EQ(f.width, 100000);
  EXPECT_EQ(f.height, 150000);
  EXPECT_EQ(f.printableLeft, 100);
  EXPECT_EQ(f.printableTop, 100);
  EXPECT_EQ(f.printableRight, 99900);
  EXPECT_EQ(f.printableBottom, 149900);
  // One custom form on the printer, of the latest size.
  int custom = 0;
  for (const auto& p : printers.find(printer)->papers)
    if (p.name == "Ravonel自定义纸") ++custom;
  EXPECT_EQ(custom, 1);
}

TEST_F(PaperTest, UserDefinedPaperOfAnotherSizeIsNotTaken) {
  // The driver lists its user-defined paper first; it is taken only when its
  // size is the wanted one.
  auto& papers = printers.find(printer)->papers;
  papers.insert(papers.begin(), PaperForm{"用户定义", 256, 1000, 1000});
  int id = 0;
  ASSERT_EQ(FindPaperSize(printer, "USB001", 2100, 2970, id), 1);
  EXPECT_EQ(id, kA4);
  ASSERT_EQ(FindPaperSize(printer, "USB001", 1005, 995, id), 1);
  EXPECT_EQ(id, 256);
  EXPECT_TRUE(printers.addedForms.empty());
}

// A driver that accepts custom forms but never lists them.
class ForgetfulPrinters : public FakePrinterService {
 public:
  FormResult addCustomForm(const std::string&, const CustomForm&) override {
    return FormResult::Added;
  }
};

TEST_F(PaperTest, CustomFormFailuresAreReported) {
  int id = 0;
  printers.find(printer)->canOpen = false;
  EXPECT_EQ(FindPaperSize(printer, "USB001", 1000, 1000, id), 0);
  EXPECT_EQ(lastMessage(), "打开打印机“办公室激光打印机”失败！");

  printers.find(printer)->canOpen = true;
  printers.find(printer)->formsFail = true;
  EXPECT_EQ(FindPaperSize(printer, "USB001", 1000, 1000, id), 0);
  EXPECT_EQ(lastMessage(), "设置纸张格式失败！");
  EXPECT_EQ(messages.shown.back().icon, MsgIcon::Error);

  // A size without a printable area is refused before the printer is asked.
  printers.find(printer)->formsFail = false;
  EXPECT_EQ(AddCustomForm(printer, 0, 1000), 0);
  EXPECT_EQ(lastMessage(), "设置纸张格式失败！");
  EXPECT_TRUE(printers.addedForms.empty());

  ForgetfulPrinters forgetful;
  forgetful.addPrinter(laser());
  ScopedPrinterService scope(&forgetful);
  EXPECT_EQ(FindPaperSize(printer, "USB001", 1000, 1000, id), 0);
  EXPECT_EQ(lastMessage(), "该打印机不支持这种规格的纸张！");
}

// Wanted sizes come from stored page settings; one at the ends of int is
// compared without overflowing and matches no paper (not even one the
// printer lists without a size), so no form is added.
TEST_F(PaperTest, WantedSizesAtTheIntLimitsMatchNothing) {
  printers.find(printer)->papers.push_back({"未知", 400, 0, 0});
  const std::pair<int, int> wanted[] = {
      {INT_MIN, INT_MIN}, {INT_MIN, 2970}, {2100, INT_MIN}, {INT_MAX, 2970}, {-2147483000, 0}};
  for (auto [w, h] : wanted) {
    int id = -7;
    messages.shown.clear();
    EXPECT_EQ(FindPaperSize(printer, "USB001", w, h, id), 0) << w << " " << h;
    EXPECT_EQ(id, -7);
    EXPECT_EQ(lastMessage(), "设置纸张格式失败！");
    PageTestRecord r{w, h, 0, 0, -1, -1, -1, -1, 0, 0};
    EXPECT_FALSE(CheckPaperAndMargins(printer, r));
  }
  EXPECT_TRUE(printers.addedForms.empty());
}

TEST_F(PaperTest, TestPrinterPageMeasuresThePage) {
  PrinterMode mode;
  PageTestRecord m{};
  std::unique_ptr<PrinterDevice> dc;
  ASSERT_EQ(TestPrinterPage(printer, kA4, 2100, 2970, kPortrait, true, mode, m, &dc), 1);
  EXPECT_EQ(m, (PageTestRecord{2100, 2970, 2010, 2840, 49, 60, 40, 70, 600, 600}));
  ASSERT_TRUE(dc);
  EXPECT_EQ(dc->mode().paperId, kA4);
  EXPECT_FALSE(mode.paperSizeFromWidthLength);

  // Without the flag the orientation is turned.
  ASSERT_EQ(TestPrinterPage(printer, kA4, 2100, 2970, kPortrait, false, mode, m), 1);
  EXPECT_EQ(printers.devicesMade.back().orientation, kLandscape);
  EXPECT_EQ(m[0], 2970);

  // The user-defined paper takes its size from width and length.
  ASSERT_EQ(TestPrinterPage(printer, 256, 1000, 1500, kPortrait, true, mode, m), 1);
  EXPECT_TRUE(printers.devicesMade.back().paperSizeFromWidthLength);
  // Whole device pixels and truncation lose up to 0.1 mm.
  EXPECT_EQ(m[0], 999);
  EXPECT_EQ(m[1], 1499);

  printers.find(printer)->canCreate = false;
  EXPECT_EQ(TestPrinterPage(printer, kA4, 2100, 2970, kPortrait, true, mode, m), 0);
}

TEST_F(PaperTest, CheckAcceptsThePaperAndFillsTheRecord) {
  PageTestRecord r{2100, 2970, 0, 0, -1, -1, -1, -1, 0, 0};
  std::unique_ptr<PrinterDevice> dc;
  auto mode = CheckPaperAndMargins(printer, r, &dc);
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->paperId, kA4);
  EXPECT_EQ(mode->orientation, kPortrait);
  EXPECT_EQ(mode->printer, printer);
  EXPECT_EQ(r, (PageTestRecord{2100, 2970, 2010, 2840, 49, 60, 40, 70, 600, 600}));
  EXPECT_TRUE(dc);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PaperTest, CheckRefusesMarginsThePrinterCannotReach) {
  // Unprintable edges of A4 portrait: left 49, top 60, right 40, bottom 70.
  struct Case {
    int l, t, r, b;
    const char* message;  // nullptr: accepted
  } cases[] = {
      {-1, -1, -1, -1, nullptr},
      {50, 61, 41, 71, nullptr},
      {49, 100, 100, 100, "左边距太小！"},  // equal to the unprintable offset
      {100, 60, 100, 100, "上边距太小！"},
      {100, 100, 40, 100, "右边距太小！"},
      {100, 100, 100, 0, "下边距太小！"},
      {0, 0, 0, 0, "左边距太小！"},  // sides are checked left, top, right, bottom
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.l << " " << c.t << " " << c.r << " " << c.b);
    messages.shown.clear();
    PageTestRecord r{2100, 2970, 0, 0, c.l, c.t, c.r, c.b, 0, 0};
    auto mode = CheckPaperAndMargins(printer, r);
    EXPECT_EQ(mode.has_value(), c.message == nullptr);
    if (c.message) {
      EXPECT_EQ(lastMessage(), c.message);
    }
  }
}

TEST_F(PaperTest, LandscapeComparesTheTurnedPage) {
  PageTestRecord r{2100, 2970, 0, 0, 61, 40, 71, 51, 1, 0};
  auto mode = CheckPaperAndMargins(printer, r);
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->orientation, kLandscape);
  EXPECT_EQ(r, (PageTestRecord{2970, 2100, 2840, 2010, 60, 39, 70, 50, 600, 600}));

  // The size may also be given as the page lies: the crosswise comparison takes it.
  PageTestRecord turned{2970, 2100, 0, 0, -1, -1, -1, -1, 1, 0};
  EXPECT_TRUE(CheckPaperAndMargins(printer, turned));
  EXPECT_EQ(turned[0], 2100);  // the A4 paper of the same size was not found: custom form
}

// A driver that prints every job on A4, whatever was asked.
class StubbornPrinters : public FakePrinterService {
 public:
  bool completeMode(PrinterMode& mode) override {
    mode.paperId = 9;
    mode.paperWidth = 2100;
    mode.paperLength = 2970;
    mode.paperSizeFromWidthLength = false;
    return true;
  }
};

TEST_F(PaperTest, CheckFailures) {
  PageTestRecord list{-1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(CheckPaperAndMargins(printer, list));
  EXPECT_EQ(lastMessage().rfind("宽×长(mm)\t名称\n", 0), 0u);

  PageTestRecord r{2100, 2970, 0, 0, -1, -1, -1, -1, 0, 0};
  printers.listFails = true;
  messages.shown.clear();
  EXPECT_FALSE(CheckPaperAndMargins(printer, r));
  EXPECT_TRUE(messages.shown.empty());
  printers.listFails = false;

  printers.find(printer)->canAsk = false;
  EXPECT_FALSE(CheckPaperAndMargins(printer, r));
  EXPECT_EQ(lastMessage(), "测试打印机“办公室激光打印机”失败！");
  printers.find(printer)->canAsk = true;

  // A page that cannot be made is a failed test, not a success.
  printers.find(printer)->canCreate = false;
  messages.shown.clear();
  EXPECT_FALSE(CheckPaperAndMargins(printer, r));
  EXPECT_EQ(lastMessage(), "测试打印机“办公室激光打印机”失败！");

  StubbornPrinters stubborn;
  stubborn.addPrinter(laser());
  ScopedPrinterService scope(&stubborn);
  PageTestRecord odd{1000, 1500, 0, 0, -1, -1, -1, -1, 0, 0};
  EXPECT_FALSE(CheckPaperAndMargins(printer, odd));
  EXPECT_EQ(lastMessage(), "打印机不支持这种规格的纸张！");
  EXPECT_EQ(messages.shown.back().icon, MsgIcon::Error);
}

}  // namespace
