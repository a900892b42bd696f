/*
 * Pairs the currency command's id with a handler that runs the dialog modally.
 */
#include "ledger/xm_commands.h"

#include "foundation/qz_app_services.h"
#include "ledger/wb_currency_dlg.h"
#include "platform/db/database.h"

std::vector<std::pair<int, std::function<bool()>>> XmCommandActions() {
  std::vector<std::pair<int, std::function<bool()>>> actions;
  actions.emplace_back(kXmCurrencyCommand, [] {
    // Fetched at each run, not when the list is built, so no stale pointer is captured.
    platform::db::Database* db = QzGetDatabase();
    if (!db || !db->isOpen()) return false;
    CQzCurrencyDlg dlg(db);
    dlg.DoModal();
    return false;
  });
  return actions;
}
