#pragma once
// Command ids shared by the program's lists and trees (their context menus,
// keys and the commands their owners send them), and the list view style
// values their callers pass.

namespace qz_list_cmd {

inline constexpr int kCalculator = 43002;
inline constexpr int kNew = 43004;
inline constexpr int kOpen = 43005;
inline constexpr int kModify = 43006;
inline constexpr int kDelete = 43007;
inline constexpr int kViewLargeIcon = 43008;
inline constexpr int kViewSmallIcon = 43009;
inline constexpr int kViewList = 43010;
inline constexpr int kViewReport = 43011;
inline constexpr int kBack = 43012;
inline constexpr int kForward = 43013;
inline constexpr int kInvert = 43025;
inline constexpr int kPageSetup = 57605;
inline constexpr int kPrintSetup = 57606;
inline constexpr int kPrint = 57607;
inline constexpr int kPrintDirect = 57608;
inline constexpr int kCopy = 57634;
inline constexpr int kCut = 57635;
inline constexpr int kFind = 57636;
inline constexpr int kPaste = 57637;
inline constexpr int kFindNext = 57640;
inline constexpr int kSelectAll = 57642;
inline constexpr int kHelp = 57670;

// Menu resources.
inline constexpr int kListMenu = 300;  // "列表框右键菜单"
inline constexpr int kTreeMenu = 302;  // "树视右键菜单"

}  // namespace qz_list_cmd

// View types (the low two bits of a list view's style).
inline constexpr int LVS_ICON = 0;
inline constexpr int LVS_REPORT = 1;
inline constexpr int LVS_SMALLICON = 2;
inline constexpr int LVS_LIST = 3;

// Extended styles understood by CQzListCtrl::AddExtendedStyle.
inline constexpr unsigned LVS_EX_GRIDLINES = 0x1;
inline constexpr unsigned LVS_EX_CHECKBOXES = 0x4;
inline constexpr unsigned LVS_EX_FULLROWSELECT = 0x20;

// Column formats (GetColumnFormat).
inline constexpr int LVCFMT_LEFT = 0;
inline constexpr int LVCFMT_RIGHT = 1;
inline constexpr int LVCFMT_CENTER = 2;
