#pragma once
// Window tests of the account books: a main window and the ledger module
// over the books fixture's year file with a parameter file beside it; the
// entry "会计账簿" opens with its query answered by the test.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "books/books_module.h"
#include "books/tests/books_fixture.h"
#include "books/velky.h"
#include "books/zw_sanl_view.h"
#include "forms/form_child_frm.h"
#include "forms/form_resources.h"
#include "forms/tests/form_demo.h"
#include "foundation/paper_forms.h"
#include "foundation/qz_app_fake.h"
#include "foundation/qz_sys_cs.h"
#include "ledger/xm_data_type.h"
#include "platform/framework/main_frame.h"
#include "platform/framework/print.h"
#include "platform/qt/qt_printers.h"
#include "platform/services/fakes.h"

namespace books_test {

class BooksWindowTest : public BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    platform::resources().clear();
    QzRegisterFormResources();
    formtest::registerMainMenu();
    param.create(dir.file("qzlv.PST"));
    param.execute(qz_syscs::kCreateTable);
    shell.yearDb = &db;
    shell.paramDb = &param;
    shell.year = 2026;
    shell.operatorNo = "101";
    shell.operatorName = "张三";
    shell.addTemplate = [this](platform::DocTemplate* t) {
      app->addDocTemplate(std::unique_ptr<platform::DocTemplate>(t));
    };
    shell.findDataType = [this](int soft) -> CQzDataType* { return soft == 2 ? &xm : nullptr; };
    app = std::make_unique<formtest::TestApp>();
    main = new platform::MainFrame(kQzMainMenu);
    app->setMainFrame(main);
    main->resize(1000, 700);
    main->show();
    QzRegisterBooks();
    xm.Initialize();
  }
  void TearDown() override {
    CZwSanLDoc::SetQueryFunction({});
    CVelkyDoc::SetQueryFunction({});
    app->closeAllDocuments();
    formtest::processDeletes();
    delete main;
    formtest::processDeletes();
    app.reset();
    platform::resources().clear();
    BooksTest::TearDown();
  }
  // Opens the entry "会计账簿" with the query answered by `query`.
  CZwSanLView* OpenBook(std::function<bool(CZwSanLDoc&)> query) {
    CZwSanLDoc::SetQueryFunction(std::move(query));
    CQzTemplateEntry entry;
    CQzDocTemplate* t = xm.FindEntry(&entry, 122, 0);
    if (!t) return nullptr;
    auto* doc = t->OpenEntry(entry, true, true, false);
    QCoreApplication::processEvents();
    return doc ? dynamic_cast<CZwSanLView*>(doc->firstView()) : nullptr;
  }
  // The program's printer set up as the PDF printer writing `pdf`.
  void PrintToPdf(const std::string& pdf) {
    shell.printerDC = [pdf](std::array<int, 10>& record) {
      const auto mode = CheckPaperAndMargins(platform::kPdfPrinterName, record);
      if (!mode || !platform::configurePrinter(platform::appPrinter(), *mode)) return false;
      platform::appPrinter().setOutputFileName(QString::fromStdString(pdf));
      return true;
    };
  }
  // Records of `code` in February, `n` of them: a book of several pages.
  void AddLongBook(const std::string& code, int n) {
    std::vector<Rec> recs;
    for (int i = 0; i < n; ++i)
      recs.push_back({"202602" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1),
                      "0", code, 1, 10, 0, "零星收入", std::to_string(1000 + i)});
    Add(recs);
  }

  platform::db::Database param;
  FakeQzApp shell;
  ScopedQzApp scope{&shell};
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scopedMessages{&messages};
  std::unique_ptr<formtest::TestApp> app;
  platform::MainFrame* main = nullptr;
  CXmDataType xm;
};

}  // namespace books_test
