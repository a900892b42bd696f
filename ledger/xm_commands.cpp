#include "ledger/xm_commands.h"

#include <QWidget>

#include "foundation/qz_app_services.h"
#include "ledger/wb_currency_dlg.h"
#include "ledger/xm_account_dlg.h"
#include "platform/db/database.h"
#include "platform/services/window_relations.h"

bool XmRunAccountDialog(bool openingBalances) {
  platform::db::Database* db = QzGetDatabase();
  if (!db || !db->isOpen()) return false;
  auto* parent = static_cast<QWidget*>(platform::windowRelations().mainWindow());
  CQzAccountDlg dlg(0, db, 0, "", false, openingBalances, false, false, false, false, false, 5,
                    false, parent);
  dlg.DoModal();
  return false;
}

std::vector<std::pair<int, std::function<bool()>>> XmCommandActions() {
  std::vector<std::pair<int, std::function<bool()>>> actions;
  actions.emplace_back(kXmCurrencyCommand, [] {
    platform::db::Database* db = QzGetDatabase();
    if (!db || !db->isOpen()) return false;
    CQzCurrencyDlg dlg(db);
    dlg.DoModal();
    return false;
  });
  actions.emplace_back(kXmCmdAccounts, [] { return XmRunAccountDialog(false); });
  actions.emplace_back(kXmCmdOpeningBalances, [] { return XmRunAccountDialog(true); });
  return actions;
}
