#pragma once
// The ledger module's commands that the application handles: 43507
// "设置账户..." opens the account list in its account-setting mode, 43508
// "年初账户余额..." in its opening-balance mode (the application tests the
// right 0212 before it runs the command).

#include <functional>

inline constexpr int kXmCmdAccounts = 43507;
inline constexpr int kXmCmdOpeningBalances = 43508;

// Runs the account list of the open year file; false when none is open.
bool XmRunAccountDialog(bool openingBalances);

// Hands the work of both commands to the application (CQzApp::SetCommandAction).
void XmInstallAccountCommands(const std::function<void(int, std::function<bool()>)>& setAction);
