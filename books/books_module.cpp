#include "books/books_module.h"

#include <QApplication>

#include "books/zw_sanl_doc.h"
#include "books/zw_sanl_view.h"
#include "books/bal_query_dlg.h"
#include "books/rec_search_dlg.h"
#include "books/velky.h"
#include "books/zw_xm_desh_doc.h"
#include "ledger/xm_account_dlg.h"
#include "ledger/xm_data_type.h"

namespace {

// The account list in its picking mode (any level), starting at `code`;
// true with the chosen code on OK.
bool PickAccount(bool doubleEntry, platform::db::Database* db, const std::string& code,
                 std::string* chosen, QWidget* parent) {
  CQzAccountDlg dlg(doubleEntry ? 1 : 0, db, 3, code, false, false, false, false, false, false,
                    false, 5, false, parent);
  if (dlg.DoModal() != IDOK) return false;
  *chosen = dlg.m_strCode;
  return true;
}

}  // namespace

void QzRegisterBooks() {
  // "浏览..." of the balance query and "浏览科目..." of the record search.
  CBalQueryDlg::AccountPicker() = [](platform::db::Database* db, bool doubleEntry,
                                     std::string& code, QWidget* parent) {
    return PickAccount(doubleEntry, db, code, &code, parent);
  };
  CRecSearchDlg::SetAccountPicker([](bool doubleEntry, platform::db::Database* db,
                                     const std::string& code, std::string* chosen) {
    return PickAccount(doubleEntry, db, code, chosen, QApplication::activeModalWidget());
  });
  // Template 122 "会计账簿".
  CXmDataType::SetFactories(
      122, [] { return new CZwSanLDoc; }, [] { return new CZwSanLView; });
  // Template 127 "账簿记录搜索".
  CXmDataType::SetFactories(127, [] { return new CVelkyDoc; }, [] { return new CVelkyView; });
  // Template 131 "会计与出纳对账单" (opens only beside a double-entry module).
  CXmDataType::SetFactories(131, [] { return new CZwXmDeshDoc; }, [] { return new CZwXmDeshView; });
}
