// An account copied and pasted at its own level becomes a sibling named as
// a copy; a long name gives way at its end so that the copy fits the name
// field, never by half a character.
#include <gtest/gtest.h>

#include <memory>

#include "ledger/tests/ledger_fixture.h"
#include "ledger/xm_account_dlg.h"

using xm_test::Account;
using xm_test::Exec;
using xm_test::Rows;

namespace {

class CopyInPlace : public xm_test::YearFileTest {
 protected:
  CopyInPlace() : YearFileTest("xm-copy-in-place") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenYearFile("2026.lvd", true));
    app.operatorNo = "102";
    app.dataTypes.push_back(&xm);
  }
  CXmDataType xm;
};

TEST_F(CopyInPlace, LongNamesAreCutToTheNameField) {
  const struct {
    const char* name;
    const char* copy;
  } cases[] = {
      {"农行", "复件：农行"},
      // 26 bytes: the prefix makes 32.
      {"工商银行北京分行营业部户头", "复件：工商银行北京分行营业部户"},
      // 27 bytes: a cut at 30 would split a character.
      {"A工商银行北京分行营业部户头", "复件：A工商银行北京分行营业部"},
      // Already a copy: named as it is.
      {"复件：工商银行北京分行营业部户", "复件：工商银行北京分行营业部户"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Exec(db, {"Delete From XM", Account("2", "银行"), Account("2-1", c.name),
              Account("2-1-1", "活期")});
    CQzAccountDlg dlg(0, &db, 0, "2-1", false, false, false, false, false, false, false, 5, false);
    dlg.show();
    ASSERT_EQ(dlg.m_list.SelectedCode(), "2-1");
    dlg.m_list.OnCommand(qz_list_cmd::kCopy);
    messages.shown.clear();
    dlg.m_list.OnCommand(qz_list_cmd::kPaste);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
    EXPECT_EQ(Rows(db, "Select KNO,NA From XM Where KNO Like '2-2%' Order By KNO"),
              (std::vector<std::string>{std::string("2-2|") + c.copy, "2-2-1|活期"}));
    EXPECT_EQ(Rows(db, "Select NA From XM Where KNO='2-1'"), std::vector<std::string>{c.name});
  }
}

// The copy takes the number after the largest of its level. Beside a part
// of 2147483647 or more (a bank account number used as a code) there is
// none: the paste says so and writes nothing, rather than failing on an
// overflow or proposing a negative code.
TEST_F(CopyInPlace, NoNextCodeBesideAVeryLargeCodePart) {
  const struct {
    const char* copied;
    const char* large;
    const char* placed;  // empty: refused
  } cases[] = {
      {"2-1", "2-99999999999", ""},
      {"2-1", "2-2147483647", ""},
      {"2", "1234567890123456789012345", ""},
      {"2-1", "2-2147483646", "2-2147483647"},
      {"2-1", "2-20", "2-21"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.large);
    Exec(db, {"Delete From XM", Account("2", "银行"), Account("2-1", "农行"),
              Account("2-1-1", "活期"), Account(c.large, "大号")});
    const auto rows = Rows(db, "Select KNO,NA From XM Order By KNO");
    CQzAccountDlg dlg(0, &db, 0, c.copied, false, false, false, false, false, false, false, 5,
                      false);
    dlg.show();
    ASSERT_EQ(dlg.m_list.SelectedCode(), c.copied);
    dlg.m_list.OnCommand(qz_list_cmd::kCopy);
    messages.shown.clear();
    dlg.m_list.OnCommand(qz_list_cmd::kPaste);
    if (*c.placed == 0) {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text,
                std::string("源对象“") + c.copied + "”所在层级已无可用的新代码，不能粘贴！");
      EXPECT_EQ(Rows(db, "Select KNO,NA From XM Order By KNO"), rows);
    } else {
      EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
      EXPECT_EQ(Rows(db, "Select NA From XM Where KNO='" + std::string(c.placed) + "'"),
                std::vector<std::string>{"复件：农行"});
    }
  }
}

}  // namespace
