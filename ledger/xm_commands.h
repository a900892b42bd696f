#pragma once
// The ledger module's commands that the application runs from its menu 310
// ("设置"): each command id with the work it does on the open year file.
// The program hands them to CQzApp::SetCommandAction at start-up; the
// application checks the operator's rights before it runs one.

#include <functional>
#include <utility>
#include <vector>

// 43501 "外币账户设置...": the currency and rate dialog 863.
inline constexpr int kXmCurrencyCommand = 43501;

std::vector<std::pair<int, std::function<bool()>>> XmCommandActions();
