#pragma once
// The ledger module's commands that the application runs from its menu 310
// ("设置"): each command id with the work it does on the open year file.
// The program hands them to CQzApp::SetCommandAction at start-up; the
// application checks the operator's rights before it runs one (0212 for
// the opening balances, 0002 for the currencies).

#include <functional>
#include <utility>
#include <vector>

// 43501 "外币账户设置...": the currency and rate dialog 863.
inline constexpr int kXmCurrencyCommand = 43501;
// 43507 "设置账户...": the account list in its account-setting mode.
inline constexpr int kXmCmdAccounts = 43507;
// 43508 "年初账户余额...": the account list in its opening-balance mode.
inline constexpr int kXmCmdOpeningBalances = 43508;

std::vector<std::pair<int, std::function<bool()>>> XmCommandActions();

// Runs the account list of the open year file; false when none is open.
bool XmRunAccountDialog(bool openingBalances);
