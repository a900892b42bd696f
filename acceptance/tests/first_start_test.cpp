// Scenario 1: the first start on a machine without data. Dialog 815 offers
// "新建"; dialog 813 makes the account set's first year file; the built-in
// operator 101 logs in with his default (empty) password; the main window
// shows the module box with the ledger and the report module, and the
// administration is his; the bookkeeping rights are operator 102's. A second start offers the same year file.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QListView>
#include <QStyle>
#include <QTabWidget>

#include <filesystem>
#include <set>

#include "acceptance/tests/acceptance_util.h"
#include "ledger/xm_commands.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_main_frm.h"
#include "shell/qz_open_data_dlg.h"
#include "forms/qz_template_list.h"

namespace {

namespace fs = std::filesystem;
using namespace acceptance;

TEST(Acceptance, FirstStartWithoutData) {
  Session s;
  const std::string folder = s.home.home() + "/Ravonel数据/第一单位";
  const std::string yearFile = folder + "/2026.lvd";
  ASSERT_FALSE(fs::exists(folder));

  {
    QzProgram p(QzProgram::kWithoutDesktop);
    bool sawOpen = false, sawNew = false;
    WhenShown<CQzOpenDataDlg>([&](CQzOpenDataDlg* open) {
      sawOpen = true;
      open->grab().save("/tmp/acceptance_815_empty.png");
      // The first window already shows the program's icon.
      EXPECT_FALSE(open->windowIcon().isNull());
      EXPECT_EQ(open->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
      // Nothing to open yet: "新建" makes the first year file.
      EXPECT_TRUE(open->GetSelectedFile().empty());
      WhenShown<CQzNewYearDlg>([&](CQzNewYearDlg* create) {
        sawNew = true;
        TypeInto(create->Folder(), folder);
        TypeInto(create->Year(), "2026");
        create->grab().save("/tmp/acceptance_813.png");
        s.messages.queueAnswer(platform::MsgAnswer::Yes);
        Click(create, CQzNewYearDlg::IDC_CREATE);
        // Dialog 813 stays open for more files until "&X.关闭".
        Click(create, IDCANCEL);
      });
      Click(open, CQzOpenDataDlg::IDC_NEW);
      // The new file is selected and its operators offered; 101 first.
      EXPECT_EQ(open->GetSelectedFile(), yearFile);
      ASSERT_GT(open->Operators()->count(), 0);
      EXPECT_EQ(open->Operators()->itemText(0).left(3).toStdString(), "101");
      open->Operators()->setCurrentIndex(0);
      TypeInto(open->Password(), "");
      open->grab().save("/tmp/acceptance_815_new.png");
      Click(open, IDOK);
    });
    ASSERT_TRUE(p.app.InitInstance({"qzlv"}));
    EXPECT_TRUE(sawOpen);
    EXPECT_TRUE(sawNew);
    EXPECT_TRUE(fs::exists(yearFile));
    EXPECT_EQ(p.app.GetOperatorNo(), "101");

    auto* frame = dynamic_cast<CQzMainFrm*>(p.app.GetMainFrame());
    ASSERT_NE(frame, nullptr);
    frame->resize(1000, 650);
    frame->show();
    QApplication::processEvents();
    EXPECT_TRUE(frame->IsTemplateBoxVisible());
    QTabWidget* tabs = frame->Tabs();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0).toStdString(), "单式账");
    EXPECT_EQ(tabs->tabText(1).toStdString(), "报表");
    frame->grab().save("/tmp/acceptance_main.png");

    // The program has an icon of its own, which the document windows and
    // dialogs take; every entry of the ledger's module box shows its own
    // picture, none the blank page that stands for a missing one.
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_EQ(frame->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    {
      auto* list = qobject_cast<CQzTemplateList*>(tabs->widget(0));
      ASSERT_NE(list, nullptr);
      const QImage blank =
          QApplication::style()->standardIcon(QStyle::SP_FileIcon).pixmap(32).toImage();
      std::set<size_t> pictures;
      for (int row = 0; row < list->GetItemCount(); ++row) {
        const QModelIndex index = list->iconView()->model()->index(row, 0);
        const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
        ASSERT_FALSE(icon.isNull()) << list->GetItemText(row, 0);
        const QImage image = icon.pixmap(32).toImage();
        EXPECT_FALSE(image == blank) << list->GetItemText(row, 0);
        pictures.insert(qHash(QByteArray(reinterpret_cast<const char*>(image.constBits()),
                                         image.sizeInBytes())));
      }
      EXPECT_EQ(pictures.size(), static_cast<size_t>(list->GetItemCount()));
    }

    // Operator 101 administers: the operators are his, the bookkeeping
    // rights (opening balances 0212, currencies 0002) are operator 102's;
    // the account list opens for every operator (to look at, for 101).
    auto enabled = [&](int id) {
      QAction* a = MenuAction(frame, id);
      EXPECT_NE(a, nullptr) << id;
      return a && a->isEnabled();
    };
    EXPECT_TRUE(enabled(qz_cmd::kOperators));
    EXPECT_TRUE(enabled(kXmCmdAccounts));
    EXPECT_FALSE(enabled(kXmCmdOpeningBalances));
    EXPECT_FALSE(enabled(kXmCurrencyCommand));
    // The only messages: the question before creating, then that the year
    // file was made.
    ASSERT_EQ(s.messages.shown.size(), 2u);
    EXPECT_NE(s.messages.shown[0].text.find("真的要在"), std::string::npos);
    EXPECT_EQ(s.messages.shown[1].text, "年度文件“" + yearFile + "” 创建成功！");
  }

  // The next start offers the account set's year file and operator 101.
  {
    QzProgram p(QzProgram::kWithoutDesktop);
    bool sawOpen = false;
    WhenShown<CQzOpenDataDlg>([&](CQzOpenDataDlg* open) {
      sawOpen = true;
      EXPECT_EQ(open->GetSelectedFile(), yearFile);
      EXPECT_EQ(open->Operators()->currentText().left(3).toStdString(), "101");
      Click(open, IDOK);
    });
    ASSERT_TRUE(p.app.InitInstance({"qzlv"}));
    EXPECT_TRUE(sawOpen);
    EXPECT_EQ(p.app.GetOperatorNo(), "101");
    EXPECT_NE(p.app.GetMainFrame(), nullptr);
  }
}

}  // namespace
