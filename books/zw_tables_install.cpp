/*
 * Gives CXmDataType a document factory and a view factory for kinds 130 and 126, each allocating
 * with new.
 */
#include "books/zw_tables_install.h"

#include "books/zw_fasheng_view.h"
#include "books/zw_subt_prn.h"
#include "ledger/xm_data_type.h"

void ZwTablesRegisterFactories() {
  CXmDataType::SetFactories(130, [] { return new CZwSubtPrnDoc; }, [] { return new CZwSubtPrnView; });
  CXmDataType::SetFactories(126, [] { return new CZwFaShengEDoc; }, [] { return new CZwFaShengEView; });
}
