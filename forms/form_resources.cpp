/*
 * Fills the platform's resource table with the menus, tool bars and accelerator tables of the form
 * windows, each stored under a resource number. Small builders make the parts: Tool and ToolSep
 * the buttons, Cmd and Sep the menu entries, FileKeys and GridKeys the key tables, the second
 * grown from the first. QzRegisterFormResources hands the finished values over. A command's menu
 * text, key and button are joined by its number alone, so the same number has to stand in each
 * place.
 */
#include "forms/form_resources.h"

#include "forms/form_child_frm.h"
#include "forms/form_data_type.h"
#include "platform/framework/resources.h"
#include "resources/qz_resources.h"

// Outside any namespace, as Qt's resource registration requires.
static void InitFormIcons() { Q_INIT_RESOURCE(form_icons); }

namespace {

// The tool bar image strip and the index of each command's image in it.
constexpr const char* kToolStrip = ":/qz/icons/adwaita/form-toolbar.png";
// The enumerators count from 0 in the order of the images, so kSave is 2 and kHelp is 10. A name
// put in the middle moves the later ones and needs the strip changed in the same way.
enum ToolImage { kNew, kOpen, kSave, kCut, kCopy, kPaste, kPrint, kPreview, kFind, kCalc, kHelp };

platform::ToolButton Tool(int id, const char* tip, int image) {
  platform::ToolButton b;
  b.id = id;
  b.tip = tip;
  b.image = image;
  return b;
}
// A ToolButton left at its defaults serves as the separator between groups of buttons.
platform::ToolButton ToolSep() { return {}; }


using platform::MenuItem;

// A key named after the tab in a text is part of the label. The tables below bind the keys, so a
// changed key has to be changed in both places.
MenuItem Cmd(int id, const char* text) { return MenuItem::command(id, text); }
MenuItem Sep() { return MenuItem::makeSeparator(); }

platform::Menu FormMenu() {
  return {
      MenuItem::makePopup(
          "文件(&F)",
          {Cmd(43100, "操作环境注册..."), Cmd(43105, "操作员口令设置与更改..."), Sep(),
           Cmd(57600, "新建(&N)\tCtrl+N"), Cmd(57601, "打开(&O)...\tCtrl+O"),
           Cmd(57603, "保存(&S)\tCtrl+S"), Cmd(57604, "另存为(&L)"),
           Cmd(43414, "从文本文档中载入 ..."), Cmd(57602, "关闭(&C)\tCtrl+F4"), Sep(),
           Cmd(43002, "计算器(D)...\tF12"), Cmd(43123, "数据关系检测..."), Sep(),
           Cmd(43400, "套打(&T)\tCtrl+T"), Cmd(43408, "套打预览"),
           Cmd(57607, "打印(&P)...\tCtrl+P"), Cmd(57609, "打印预览(&V)"),
           Cmd(57606, "打印设置(&R)..."), Cmd(43124, "特殊打印设置 ..."), Sep(),
           Cmd(57605, "页面设置(&L)..."), Cmd(43405, "文档属性(&B)..."), Sep(),
           Cmd(57665, "退出(&X)\tAlt+F4")}),
      MenuItem::makePopup(
          "编辑(&E)",
          {Cmd(57643, "撤消(&U)\tCtrl+Z"), Cmd(57644, "恢复撤消(&R)\tCtrl+Y"), Sep(),
           Cmd(57634, "复制(&C)\tCtrl+C"), Cmd(57635, "剪切(&T)\tCtrl+X"),
           Cmd(57637, "粘贴(&P)\tCtrl+V"), Cmd(43401, "在多个单元格内粘贴(&B)\tCtrl+B"),
           Cmd(43402, "将此单元格内容在整栏粘贴\tCtrl+L"),
           Cmd(43403, "在当前行处加一空行\tShift+Enter"),
           Cmd(43404, "在当前行后加一空行\tCtrl+Enter"), Cmd(43007, "删除(D)\tDel"),
           Cmd(57642, "全选(&L)\tCtrl+A"), Sep(), Cmd(57636, "查找(&F)...\tCtrl+F"),
           Cmd(57640, "查找下一个(&I)\tF3"), Cmd(57641, "替换(&E)\tCtrl+H")}),
      MenuItem::makePopup("窗口(&W)", {Cmd(57648, "新建窗口(&N)"), Cmd(57650, "层叠(&C)"),
                                       Cmd(57651, "平铺(&T)"), Cmd(57649, "排列图标(&A)")}),
  };
}

// The keys the file menu names, shared by the form frames' tables.
platform::AcceleratorTable FileKeys() {
  // Returned by value, so a caller can append its own keys without changing another window's
  // table.
  return {{"Ctrl+N", 57600}, {"Ctrl+O", 57601}, {"Ctrl+S", 57603}, {"Ctrl+F4", 57602},
          {"F12", 43002},    {"Ctrl+T", 43400}, {"Ctrl+P", 57607}};
}

// The keys of the grid views' edit commands (the ledger kinds' table 310).
platform::AcceleratorTable GridKeys() {
  platform::AcceleratorTable keys = FileKeys();
  // Return and Enter are listed separately because Qt tells the main key from the one on the
  // number pad; with one row missing, that key would not insert a line.
  const platform::AcceleratorTable edit = {
      {"Ctrl+C", 57634},      {"Ctrl+Ins", 57634},     {"Ctrl+X", 57635},
      {"Shift+Del", 57635},   {"Ctrl+V", 57637},       {"Shift+Ins", 57637},
      {"Ctrl+Z", 57643},      {"Alt+Backspace", 57643}, {"Ctrl+Y", 57644},
      {"Del", 43007},         {"Ctrl+B", 43401},       {"Ctrl+L", 43402},
      {"Shift+Return", 43403}, {"Shift+Enter", 43403}, {"Ctrl+Return", 43404},
      {"Ctrl+Enter", 43404},  {"Ctrl+A", 57642},       {"Ctrl+F", 57636},
      {"F3", 57640},          {"Ctrl+H", 57641},       {"F2", 43201}};
  keys.insert(keys.end(), edit.begin(), edit.end());
  return keys;
}

}  // namespace

void QzRegisterFormResources() {
  // Both resource sets are initialised before the table is filled, so image paths beginning with
  // ":/" can be resolved by the time a tool bar is built.
  QzInitResources();
  InitFormIcons();
  platform::ResourceTable& r = platform::resources();
  r.setMenu(kQzFormMenu, FormMenu());
  // The grid views' context menu.
  r.setMenu(306, {MenuItem::makePopup("", {Cmd(57635, "剪切(&T)\tCtrl+X"),
                                           Cmd(57634, "复制(&C)\tCtrl+C"),
                                           Cmd(57637, "粘贴(&P)\tCtrl+V")})});

  // The operation log: a placeholder menu until the frame builds its bar.
  r.setMenu(kQzLogResource, {Cmd(0, "空菜单")});
  // The log view is never editable, so its own key handling leaves the
  // keys its menu names (find, select all, copy) to this table.
  platform::AcceleratorTable logKeys = FileKeys();
  // The seven file keys grow to twelve. GridKeys is not used here because it would also bind
  // editing keys such as Ctrl+V and Del.
  logKeys.insert(logKeys.end(), {{"Ctrl+F", 57636},
                                 {"F3", 57640},
                                 {"Ctrl+A", 57642},
                                 {"Ctrl+C", 57634},
                                 {"Ctrl+Ins", 57634}});
  r.setAccelerators(kQzLogResource, logKeys);
  r.setToolBar(kQzLogResource,
               {{Tool(57601, "打开", kOpen), ToolSep(), Tool(57607, "打印", kPrint),
                 Tool(57609, "打印预览", kPreview), ToolSep(), Tool(57636, "查找", kFind), ToolSep(),
                 Tool(43002, "计算器", kCalc), Tool(57670, "帮助", kHelp)},
                kToolStrip});

  // The ledger kinds: the module's own "设置(&S)" menu.
  r.setMenu(kQzLedgerResource,
            {MenuItem::makePopup("设置(&S)", {Cmd(43507, "设置账户..."),
                                              Cmd(43508, "年初账户余额..."), Sep(),
                                              Cmd(43501, "外币账户设置...")})});
  r.setAccelerators(kQzLedgerResource, GridKeys());
  // Find has no button here, unlike in the log's tool bar; the ledger windows reach it through
  // Ctrl+F of GridKeys.
  r.setToolBar(kQzLedgerResource,
               {{Tool(57600, "新建", kNew), Tool(57601, "打开", kOpen), Tool(57603, "保存", kSave),
                 ToolSep(), Tool(57635, "剪切", kCut), Tool(57634, "复制", kCopy),
                 Tool(57637, "粘贴", kPaste), ToolSep(), Tool(57607, "打印", kPrint),
                 Tool(57609, "打印预览", kPreview), ToolSep(), Tool(43002, "计算器", kCalc),
                 Tool(57670, "帮助", kHelp)},
                kToolStrip});
}
