#pragma once
// The commands of the application's menus: menu 128 of the main window and
// the ledger module's menu 310.

#include "platform/framework/resources.h"

namespace qz_cmd {
inline constexpr int kMainMenu = 128;
inline constexpr int kLedgerMenu = 310;

inline constexpr int kCalculator = 43002;
inline constexpr int kRelogin = 43100;
inline constexpr int kTemplateBox = 43101;
inline constexpr int kOperators = 43104;
inline constexpr int kPassword = 43105;
inline constexpr int kNewYearFile = 43107;
inline constexpr int kYearFileInfo = 43108;
inline constexpr int kYearEndCarry = 43109;
inline constexpr int kBusinessMonths = 43110;
inline constexpr int kCompactYearFile = 43113;
inline constexpr int kCompactLogFile = 43114;
inline constexpr int kViewLog = 43115;
inline constexpr int kBackup = 43117;
inline constexpr int kRestore = 43118;
inline constexpr int kToolBar = 43120;
inline constexpr int kStatusBar = 43121;
inline constexpr int kRelationCheck = 43123;
inline constexpr int kSpecialPrint = 43124;
inline constexpr int kSqlMaintenance = 43130;
inline constexpr int kExportInterface = 43132;
inline constexpr int kCurrencies = 43501;
inline constexpr int kAccounts = 43507;
inline constexpr int kOpeningBalances = 43508;
}  // namespace qz_cmd

// Menu 128 as data.
platform::Menu QzMainMenu();
// Registers menu 128 and its accelerators with the program's resources.
void QzRegisterShellResources();
