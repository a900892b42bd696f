#pragma once
// The entry grids as the scenarios use them: opening the entry by date
// (121) and by account and month (120) from the module box through their
// dialogs 881 and 880, typing rows into the grid, reading back what the
// grid shows, and the records of the year file.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <string>
#include <vector>

#include "acceptance/tests/acceptance_util.h"
#include "foundation/dao_file.h"
#include "foundation/qz_data.h"
#include "ledger/qzlv_doc1.h"
#include "ledger/qzlv_doc2.h"
#include "ledger/tests/ledger_fixture.h"
#include "ledger/xm_entry_dlg.h"

namespace acceptance {

using Cells = std::vector<std::vector<std::string>>;

// Opens the entry by date (121) for a day of 2026 through dialog 881.
inline CQzlvView2* OpenByDate(QzProgram& p, const std::string& month, const std::string& day) {
  bool asked = false;
  WhenShown<CEntryByDateDlg>([&](CEntryByDateDlg* dlg) {
    asked = true;
    Type(dlg, CEntryByDateDlg::IDC_MONTH, month);
    Type(dlg, CEntryByDateDlg::IDC_DAY, day);
    dlg->grab().save("/tmp/acceptance_881.png");
    Click(dlg, CEntryByDateDlg::IDC_OPEN);
    if (dlg->isVisible()) dlg->EndDialog(IDCANCEL);
  });
  OpenFromModuleBox(p, 121);
  EXPECT_TRUE(asked);
  return ActiveView<CQzlvView2>(p);
}

// Opens the entry by account and month (120) through dialog 880.
inline CQzlvView1* OpenByAccount(QzProgram& p, const std::string& month, const std::string& account) {
  bool asked = false;
  WhenShown<CEntryByAccountDlg>([&](CEntryByAccountDlg* dlg) {
    asked = true;
    Type(dlg, CEntryByAccountDlg::IDC_MONTH, month);
    Type(dlg, CEntryByAccountDlg::IDC_ACCOUNT, account);
    dlg->grab().save("/tmp/acceptance_880.png");
    Click(dlg, CEntryByAccountDlg::IDC_OPEN);
    if (dlg->isVisible()) dlg->EndDialog(IDCANCEL);
  });
  OpenFromModuleBox(p, 120);
  EXPECT_TRUE(asked);
  return ActiveView<CQzlvView1>(p);
}

// The cells of the given column codes of every row the grid shows.
template <typename Doc>
Cells Shown(Doc* doc, const std::vector<int>& codes) {
  Cells out;
  for (const auto& row : doc->m_arRows) {
    std::vector<std::string> cells;
    bool any = false;
    for (int code : codes) {
      const int col = doc->FindShownColumn(code);
      cells.push_back(col >= 0 && static_cast<size_t>(col) < row.size() ? row[static_cast<size_t>(col)] : "?");
      any = any || !cells.back().empty();
    }
    if (any) out.push_back(cells);
  }
  return out;
}

// Types rows into a grid: each row's texts go to the columns of `codes`,
// empty texts are skipped.
template <typename Doc>
void TypeRows(CQzFormView* view, Doc* doc, const std::vector<int>& codes, const Cells& rows) {
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < codes.size(); ++c)
      if (!rows[r][c].empty()) TypeCell(view, static_cast<int>(r), doc->FindShownColumn(codes[c]), rows[r][c]);
  // Leaving the last cell commits it.
  ClickCell(view, 0, doc->FindShownColumn(codes[0]));
}

inline std::vector<std::string> Records(const std::string& yearFile) {
  platform::db::Database db;
  if (!OpenDaoDatabase(&db, yearFile)) return {};
  return xm_test::Rows(db, "Select T,KNO,F,MY,DZ,MRY,OPNO From PX Where CER<>'' Order By T,KNO,F");
}

inline const std::vector<int> kDateCols = {CQzlvDoc2::kSummary, CQzlvDoc2::kAccount, CQzlvDoc2::kVoucher,
                                    CQzlvDoc2::kDebit, CQzlvDoc2::kCredit};
inline const std::vector<int> kAccountCols = {CQzlvDoc1::kDay, CQzlvDoc1::kSummary, CQzlvDoc1::kVoucher,
                                       CQzlvDoc1::kDebit, CQzlvDoc1::kCredit};

}  // namespace acceptance
