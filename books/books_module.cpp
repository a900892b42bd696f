#include "books/books_module.h"

#include "books/zw_sanl_doc.h"
#include "books/zw_sanl_view.h"
#include "books/velky.h"
#include "ledger/xm_data_type.h"

void QzRegisterBooks() {
  // Template 122 "会计账簿".
  CXmDataType::SetFactories(
      122, [] { return new CZwSanLDoc; }, [] { return new CZwSanLView; });
  // Template 127 "账簿记录搜索".
  CXmDataType::SetFactories(127, [] { return new CVelkyDoc; }, [] { return new CVelkyView; });
}
