/*
 * Binds type 129 to factories that create its document and view.
 */
#include "books/balance_adjust_install.h"

#include "books/qzlv_doc4.h"
#include "ledger/xm_data_type.h"

void BalanceAdjustRegisterFactories() {
  CXmDataType::SetFactories(129, [] { return new CQzlvDoc4; }, [] { return new CQzlvView4; });
}
