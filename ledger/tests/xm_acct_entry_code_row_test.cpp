// The code row of the account entry dialog, opened from the account list as
// a user opens it (新增 or 修改 on a selected account): the parent code before
// the code box and the code in the box show whole for the deepest and
// longest codes an account may have (25 characters with their separators),
// and so does a name of the full 30 bytes.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ledger/tests/ledger_fixture.h"
#include "ledger/xm_account_dlg.h"
#include "ledger/xm_acct_entry_dlg.h"
#include "testsupport/widget_text.h"
#include "ui/qz_edit.h"

namespace xm_code_row_test {

using xm_test::Account;
using xm_test::Exec;

// 23 digits: the longest parent code with the widest text (one separator
// follows it); a sub-account of it has the full 25 characters.
const std::string kWideParent = "12345678901234567890123";
// 23 characters at level 12: the deepest parent.
const std::string kDeepParent = "1-2-3-4-5-6-7-8-9-1-2-3";
// The longest code of level 1.
const std::string kLongCode = "1234567890123456789012345";
// 30 bytes of name: 15 Chinese characters.
const std::string kLongName = "长长长长长长长长长长长长长长长";

class AccountCodeRow : public xm_test::YearFileTest {
 protected:
  AccountCodeRow() : YearFileTest("xm-code-row") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenYearFile("2026.lvd", true));
    app.operatorNo = "101";
    std::vector<std::string> rows = {Account(kWideParent, kLongName),
                                     Account(kLongCode, kLongName)};
    std::string code;
    for (char c : kDeepParent) {
      if (c == '-') rows.push_back(Account(code, "深"));
      code += c;
    }
    rows.push_back(Account(code, kLongName));
    Exec(db, rows);
  }

  // Opens the account list on `code` (selected at its level), enters its
  // sub-level first with `enter`, and clicks `button`; the entry dialog it
  // opens is checked by `look` and cancelled.
  void OpenEntry(const std::string& code, bool enter, int button,
                 const std::function<void(CAcctEntryDlg&)>& look) {
    CQzAccountDlg list(0, &db, 0, code, false, false, false, false, false, false, false, 5, false);
    list.show();
    ASSERT_EQ(list.m_list.SelectedCode(), code);
    if (enter) {
      list.OnCommand(CQzAccountDlg::IDC_ENTER);
      ASSERT_EQ(list.m_strCode, code);
    }
    int runs = 0;
    list.m_fnRunDialog = [&](CQzDlg& d) {
      if (runs++) return static_cast<int>(IDCANCEL);
      auto& entry = dynamic_cast<CAcctEntryDlg&>(d);
      entry.show();
      look(entry);
      return static_cast<int>(IDCANCEL);
    };
    list.OnCommand(button);
    EXPECT_GE(runs, 1) << code;
  }
};

void SaveShot(CAcctEntryDlg& entry, const std::string& name) {
  if (const char* dir = std::getenv("QZ_SCREENSHOT_DIR"))
    entry.grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

// The prefix shows whole, the code box holds its code and the longest code
// part it takes, and the name box its name.
void ExpectRowWhole(CAcctEntryDlg& entry, const std::string& prefix, const std::string& name) {
  auto* label = entry.Item<QLabel>(CAcctEntryDlg::IDC_PREFIX);
  auto* code = entry.Item<CQzEdit>(CAcctEntryDlg::IDC_CODE);
  auto* nameEdit = entry.Item<CQzEdit>(CAcctEntryDlg::IDC_NAME);
  ASSERT_TRUE(label && code && nameEdit);
  EXPECT_EQ(label->text().toStdString(), prefix);
  EXPECT_TRUE(testsupport::LabelShowsAll(label)) << prefix;
  EXPECT_TRUE(label->toolTip().isEmpty()) << prefix;
  const QString widest(entry.m_nMaxCodePart, QLatin1Char('8'));
  EXPECT_TRUE(testsupport::EditHolds(code, code->text())) << code->text().toStdString();
  EXPECT_TRUE(testsupport::EditHolds(code, widest)) << prefix << " " << entry.m_nMaxCodePart;
  EXPECT_EQ(prefix.size() + static_cast<std::size_t>(entry.m_nMaxCodePart), std::size_t{25});
  EXPECT_EQ(entry.GetDlgItemText(CAcctEntryDlg::IDC_NAME), name);
  EXPECT_TRUE(testsupport::EditHolds(nameEdit, nameEdit->text()));
  // The box starts after the prefix, on the same row, and neither runs into
  // the buttons.
  EXPECT_LE(label->geometry().right(), code->geometry().left());
  EXPECT_LE(code->geometry().right(), entry.GetDlgItem(IDOK)->geometry().left());
  EXPECT_LE(nameEdit->geometry().right(), entry.GetDlgItem(IDOK)->geometry().left());
}

TEST_F(AccountCodeRow, DeepestAndLongestCodesShowWhole) {
  struct Case {
    std::string shot, code;
    int button;
    std::string prefix, part, name;
  };
  const Case cases[] = {
      // A new account below the longest parent of level 1.
      {"new_below_wide", kWideParent, CQzAccountDlg::IDC_NEW, kWideParent + "-", "1", ""},
      // A new account below the deepest parent.
      {"new_below_deep", kDeepParent, CQzAccountDlg::IDC_NEW, kDeepParent + "-", "1", ""},
      // The longest code of level 1 changed.
      {"change_long", kLongCode, CQzAccountDlg::IDC_MODIFY, "", kLongCode, kLongName},
      // The deepest account changed, with the longest name.
      {"change_deep", kDeepParent, CQzAccountDlg::IDC_MODIFY, kDeepParent.substr(0, 22), "3",
       kLongName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shot);
    OpenEntry(c.code, c.button == CQzAccountDlg::IDC_NEW, c.button, [&](CAcctEntryDlg& entry) {
      EXPECT_EQ(entry.GetDlgItemText(CAcctEntryDlg::IDC_CODE), c.part);
      ExpectRowWhole(entry, c.prefix, c.name);
      SaveShot(entry, "acct_entry_" + c.shot);
    });
  }
}

}  // namespace xm_code_row_test
