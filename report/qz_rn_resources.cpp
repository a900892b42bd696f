// Menu 304, accelerator table 304, the report tool bar 304 and the format
// bar 411, with tool-bar images drawn by the program.

#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include "platform/framework/draw_context.h"
#include "platform/framework/resources.h"
#include "report/qz_rn_child_frm.h"

namespace {

using platform::MenuItem;

// In the text, "&" marks the mnemonic letter and whatever follows a tab is the key shown beside
// the item. That key is only a label here; the key itself is bound in ReportKeys, so a changed
// shortcut has to be edited in both places.
MenuItem Cmd(int id, const char* text) { return MenuItem::command(id, text); }
MenuItem Sep() { return MenuItem::makeSeparator(); }

// The command id ties a menu item to its key in ReportKeys, its button and its picture in
// DrawTool. For instance 43319 is this menu's calculation item, the F5 key, a tool button and the
// "∑" glyph, so renumbering it here alone would split them.
platform::Menu ReportMenu() {
  return {
      MenuItem::makePopup(
          "文件(&F)",
          {Cmd(57600, "新建(&N)\tCtrl+N"), Cmd(57601, "打开(&O)...\tCtrl+O"),
           Cmd(57602, "关闭(&C)\tCtrl+F4"), Cmd(57603, "保存(&S)\tCtrl+S"),
           Cmd(57604, "另存为(&A)..."), Sep(), Cmd(43349, "表保存格式：文件"),
           Cmd(32850, "表保存格式：数据库"), Sep(), Cmd(43324, "报表加密..."), Sep(),
           Cmd(57605, "打印页面设置(&L)..."), Cmd(57609, "打印预览(&V)"),
           Cmd(57607, "打印(&P)...\tCtrl+P"), Sep(), Cmd(57665, "退出(&X)\tAlt+F4")}),
      MenuItem::makePopup(
          "编辑(&E)",
          {Cmd(57643, "撤消(&U)\tCtrl+Z"), Cmd(57644, "恢复撤消(&R)\tCtrl+Y"), Sep(),
           Cmd(57635, "剪切(&T)\tCtrl+X"), Cmd(57634, "复制(&C)\tCtrl+C"),
           Cmd(57637, "粘贴(&P)\tCtrl+V"), Sep(), Cmd(33359, "单元格文本编辑 ...\tCtrl+Enter"),
           Sep(), Cmd(43313, "母表正文编辑状态\tF2"), Cmd(43314, "子表正文编辑状态\tF3"),
           Cmd(43316, "取数公式编辑状态\tF4"), Cmd(43315, "审核公式编辑状态")}),
      MenuItem::makePopup(
          "格式(&O)",
          {Cmd(43301, "字体 ..."), Cmd(43303, "表线、背景色 ..."), Cmd(43304, "单元格版面 ..."),
           Cmd(43318, "单元格数值格式..."), Cmd(43305, "设置行高、栏宽 ..."), Sep(),
           Cmd(43302, "增加行、栏 ..."), Cmd(43317, "删除行、栏 ..."), Sep(),
           Cmd(43325, "逐行打印状态(&H)"), Cmd(43326, "逐栏打印状态(&L)"), Sep(),
           Cmd(43119, "变量表...")}),
      MenuItem::makePopup(
          "工具(&T)",
          {Cmd(43319, "报表计算(&R)...\tF5"), Cmd(43320, "报表审核(&S)...\tF7"),
           Cmd(43323, "报表汇总(&H)...\tF8"), Sep(), Cmd(43002, "计算器(&D)...\tF12")}),
      MenuItem::makePopup(
          "查看(&V)",
          {Cmd(59392, "工具栏(&T)"), Cmd(43306, "对话栏(&D)"), Cmd(59393, "状态栏(&S)"),
           Cmd(43101, "模板框(&G)\tAlt+2")}),
      MenuItem::makePopup(
          "窗口(&W)",
          {Cmd(57648, "新建窗口(&N)"), Cmd(57650, "层叠(&C)"), Cmd(57651, "平铺(&T)"),
           Cmd(57649, "排列图标(&A)"), Sep(), Cmd(kQzrnCmdSplit, "拆分(&P)"),
           Cmd(kQzrnCmdUnsplit, "取消拆分(&U)"), Sep(), Cmd(57680, "下一窗格\tF6"),
           Cmd(57681, "上一窗格\tShift+F6")}),
      MenuItem::makePopup("帮助(&H)", {Cmd(57670, "帮助主题(&H)\tF1"), Cmd(57669, "这是什么(&W)\tShift+F1"),
                                       Sep(), Cmd(57664, "关于(&A)...")}),
  };
}

// The view's context menu: its first popup.
platform::Menu ContextMenu() {
  // The popup's caption is empty. Its ids all occur in ReportMenu too, so both menus issue the
  // same commands.
  return {MenuItem::makePopup(
      "",
      {Cmd(57643, "撤消(&U)\tCtrl+Z"), Cmd(57644, "恢复撤消(&R)\tCtrl+Y"), Sep(),
       Cmd(57635, "剪切(&T)\tCtrl+X"), Cmd(57634, "复制(&C)\tCtrl+C"), Cmd(57637, "粘贴(&P)\tCtrl+V"),
       Sep(), Cmd(43319, "报表计算...\tF5"), Sep(), Cmd(43301, "字体 ..."), Cmd(43303, "表线、背景色 ..."),
       Cmd(43304, "单元格版面 ..."), Cmd(43318, "单元格数值格式..."),
       Cmd(33359, "单元格文本编辑 ...\tCtrl+Enter")})};
}

platform::AcceleratorTable ReportKeys() {
  // Several keys may lead to one command: Ctrl+C and Ctrl+Ins both give 57634. Qt tells the main
  // Return key from the keypad's Enter, which is why 33359 is listed under both names.
  return {{"Alt+2", 43101},      {"Ctrl+C", 57634},    {"Ctrl+Ins", 57634},  {"Ctrl+X", 57635},
          {"Shift+Del", 57635},  {"Ctrl+V", 57637},    {"Shift+Ins", 57637}, {"Ctrl+Z", 57643},
          {"Alt+Backspace", 57643}, {"Ctrl+Y", 57644}, {"Ctrl+N", 57600},    {"Ctrl+O", 57601},
          {"Ctrl+S", 57603},     {"Ctrl+P", 57607},    {"F1", 57670},        {"Shift+F1", 57669},
          {"F2", 43313},         {"F3", 43314},        {"F4", 43316},        {"F5", 43319},
          {"F7", 43320},         {"F8", 43323},        {"F12", 43002},       {"F6", 57680},
          {"Shift+F6", 57681},   {"Ctrl+F4", 57602},   {"Alt+F4", 57665},    {"Ctrl+Return", 33359},
          {"Ctrl+Enter", 33359}};
}

// Builds a button without touching its image number; FormatToolBar fills that in afterwards.
// Checkable is for buttons that show a state, such as an edit mode or an alignment, while plain
// actions leave it off.
platform::ToolButton Tool(int id, const char* tip, bool checkable = false) {
  platform::ToolButton b;
  b.id = id;
  b.tip = tip;
  b.checkable = checkable;
  return b;
}

platform::ToolBarResource ReportToolBar() {
  platform::ToolBarResource bar;
  // A bare {} is a default ToolButton that separates two groups of buttons.
  bar.buttons = {Tool(57600, "新建"), Tool(57601, "打开"), Tool(57603, "保存"), {},
                 Tool(43313, "母表正文编辑状态\tF2", true), Tool(43314, "子表正文编辑状态\tF3", true),
                 Tool(43316, "取数公式编辑状态\tF4", true), Tool(43315, "审核公式编辑状态", true), {},
                 Tool(43325, "逐行打印状态", true), Tool(43326, "逐栏打印状态", true), {},
                 Tool(57609, "打印预览"), Tool(57607, "打印"), {},
                 Tool(43319, "报表计算"), Tool(43320, "报表审核"), Tool(43323, "报表汇总"),
                 Tool(43002, "计算器"), {},
                 Tool(57635, "剪切"), Tool(57634, "复制"), Tool(57637, "粘贴"), {},
                 Tool(57643, "撤消"), Tool(57644, "恢复撤消"), {},
                 Tool(57664, "关于"), Tool(57669, "这是什么"), {},
                 Tool(43339, "框粗"), Tool(43340, "框细"), {},
                 Tool(43341, "网粗"), Tool(43342, "网细"), Tool(43343, "去掉网格线"),
                 Tool(33354, "去掉边框线")};
  // Key texts after a tab are for menus; tips show the caption alone.
  for (platform::ToolButton& b : bar.buttons) {
    // The tab is a single byte that cannot occur inside a multi-byte UTF-8 character, so the cut
    // falls between characters. "母表正文编辑状态\tF2" has its tab at byte 24, after eight characters of
    // three bytes, and keeps just those. Without the npos test, a tip with no tab would be resized
    // to an impossible length.
    const auto tab = b.tip.find('\t');
    if (tab != std::string::npos) b.tip.resize(tab);
  }
  return bar;
}

// The buttons of the format bar in their image order (images 0 .. 17).
platform::ToolBarResource FormatToolBar() {
  platform::ToolBarResource bar;
  bar.buttons = {Tool(32787, "字体加粗", true), Tool(43308, "斜体字", true), Tool(43309, "加下划线", true),
                 Tool(43310, "居左", true),     Tool(43311, "居中", true),   Tool(43312, "居右", true),
                 Tool(43327, "分散居中", true), Tool(43328, "跨栏居左", true), Tool(43329, "跨栏居中", true),
                 Tool(43330, "跨栏居右", true), Tool(43331, "跨栏分散居中", true),
                 Tool(43332, "跨行靠上", true), Tool(43334, "垂直居中", true), Tool(43333, "跨行靠下", true),
                 Tool(43335, "跨行居中", true), Tool(43336, "框粗网细"), Tool(43337, "框粗网无"),
                 Tool(43338, "框网皆细")};
  // The image number is simply the position, so inserting or moving a button renumbers those after
  // it. The ids do not run in step with it: 43334 is image 12 and 43333 is image 13.
  for (int i = 0; i < static_cast<int>(bar.buttons.size()); ++i) bar.buttons[static_cast<std::size_t>(i)].image = i;
  return bar;
}

// --- Images: 16 x 16, drawn in dark grey on transparency. ---

const QColor kInk(46, 52, 54);
// The second colour sets a mark apart from the ink, such as the rule under spanning text or the
// box around vertical alignment.
const QColor kAccent(52, 101, 164);

QFont GlyphFont(int px, bool bold = false, bool italic = false, bool underline = false) {
  platform::FontSpec spec;
  spec.face = "黑体";
  spec.height = -px;
  spec.weight = bold ? 700 : 400;
  spec.italic = italic;
  spec.underline = underline;
  return platform::makeQFont(spec);
}

// Centres the text in the whole 16 x 16 square. The font and pen stay set on the painter
// afterwards, so a caller that goes on drawing outlines must choose its own pen.
void Glyph(QPainter& p, const QString& s, int px, bool bold = false, bool italic = false, bool underline = false,
           QColor color = kInk) {
  p.setFont(GlyphFont(px, bold, italic, underline));
  p.setPen(color);
  p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, s);
}

// Lines of text as bars: widths per line and where they sit.
void TextBars(QPainter& p, int align, bool span) {
  // Uneven widths make the aligned edge visible. The bars are two units high at a pitch of three,
  // so they fill rows 2 to 12 and leave the rows below free for the span mark.
  const int widths[4] = {12, 8, 12, 6};
  for (int i = 0; i < 4; ++i) {
    int w = align == 3 ? 14 : widths[i];
    // The codes are 0 left, 1 right, 2 centre and 3 spread, unlike VertBars, where 1 is the
    // centre. A bar of width 8 starts at 1, 7 or 4 for the first three; a spread bar is 14 wide
    // and starts at 1, touching both margins.
    int x = align == 0 ? 1 : align == 1 ? 15 - w : (16 - w) / 2;
    p.fillRect(x, 2 + i * 3, w, 2, kInk);
  }
  // A rule with a tick at each end, running the full width, shows that the text is laid across
  // several columns.
  if (span) {
    p.fillRect(0, 14, 16, 1, kAccent);
    p.fillRect(0, 13, 1, 3, kAccent);
    p.fillRect(15, 13, 1, 3, kAccent);
  }
}

void VertBars(QPainter& p, int where) {
  // A column of text within a tall box; where: 0 top, 1 centre, 2 bottom, 3 spread.
  p.setPen(kAccent);
  p.drawRect(1, 0, 13, 15);
  // This is the top of a pair of bars that together take five rows, so 10 puts the lower one on
  // rows 13 and 14, just inside the box. The value for 3 is not used, as the spread case places
  // its own bars.
  const int y = where == 0 ? 2 : where == 1 ? 6 : where == 2 ? 10 : 2;
  if (where == 3) {
    // The extra unit from the third bar on gives tops at 2, 5, 9 and 12. The bars then end on row
    // 13, leaving one free row inside the box at the top and at the bottom alike.
    for (int i = 0; i < 4; ++i) p.fillRect(4, 2 + i * 3 + (i > 1 ? 1 : 0), 8, 2, kInk);
  } else {
    p.fillRect(4, y, 8, 2, kInk);
    p.fillRect(4, y + 3, 6, 2, kInk);
  }
}

// A 2 x 2 grid with frame and inner lines of the given widths (0 none).
void Grid(QPainter& p, int frame, int inner, bool dottedInner = false) {
  // Inner lines start at 7 and thicken to the right and downwards, so a width of 2 covers 7 and 8,
  // the exact middle. The dotted form ignores the width beyond its being above zero.
  if (inner > 0) {
    if (dottedInner) {
      for (int i = 2; i < 14; i += 2) {
        p.fillRect(i, 7, 1, 1, kInk);
        p.fillRect(7, i, 1, 1, kInk);
      }
    } else {
      p.fillRect(2, 7, 12, inner, kInk);
      p.fillRect(7, 2, inner, 12, kInk);
    }
  }
  // The frame thickens inwards from a fixed outer edge: at width 2 the bottom bar starts at 13 and
  // still ends on row 14. Drawn last, it covers the ends of the inner lines.
  if (frame > 0) {
    p.fillRect(1, 1, 14, frame, kInk);
    p.fillRect(1, 15 - frame, 14, frame, kInk);
    p.fillRect(1, 1, frame, 14, kInk);
    p.fillRect(15 - frame, 1, frame, 14, kInk);
  } else {
    // With no frame, a pale dotted outline on the same edge keeps the picture readable as a table.
    // This branch changes the pen, so callers set theirs after Grid.
    p.setPen(QPen(QColor(170, 170, 170), 1, Qt::DotLine));
    p.drawRect(1, 1, 13, 13);
  }
}

void Page(QPainter& p) {
  p.setPen(kInk);
  p.setBrush(Qt::white);
  p.drawRect(3, 1, 10, 13);
  // The brush is cleared so that shapes drawn over the page stay hollow; otherwise the lens of the
  // preview picture would be filled white.
  p.setBrush(Qt::NoBrush);
}

// One switch serves both bars and is keyed by command id, not by image number, so reordering
// buttons does not disturb the pictures. Coordinates are in units of the 16 x 16 square, whatever
// the pixel size of the target.
void DrawTool(QPainter& p, int id) {
  // Without smoothing, the straight edges fall on whole pixels and stay crisp. Only the undo and
  // redo arrows switch it on.
  p.setRenderHint(QPainter::Antialiasing, false);
  switch (id) {
    // The two bars cross at their middles and form a plus sign over the lower right corner of the
    // page.
    case 57600: Page(p); p.fillRect(9, 9, 6, 2, kAccent); p.fillRect(11, 7, 2, 6, kAccent); break;
    case 57601:
      p.setPen(kInk);
      p.setBrush(QColor(252, 233, 79));
      p.drawRect(1, 5, 13, 9);
      p.drawRect(1, 3, 5, 2);
      break;
    case 57603:
      p.setPen(kInk);
      p.setBrush(kAccent);
      p.drawRect(1, 1, 13, 13);
      p.setBrush(Qt::white);
      p.drawRect(4, 1, 7, 5);
      p.fillRect(4, 9, 7, 5, Qt::white);
      break;
    // The four edit states show the first character of their captions, in ink for the two table
    // bodies and in the accent colour for the two kinds of formula.
    case 43313: Glyph(p, "母", 14, true); break;
    case 43314: Glyph(p, "子", 14, true); break;
    case 43316: Glyph(p, "取", 14, true, false, false, kAccent); break;
    case 43315: Glyph(p, "审", 14, true, false, false, kAccent); break;
    // The smaller glyph leaves room for a bar along the edge: horizontal for printing row by row,
    // vertical for column by column.
    case 43325: Glyph(p, "行", 13); p.fillRect(0, 15, 16, 1, kAccent); break;
    case 43326: Glyph(p, "栏", 13); p.fillRect(15, 0, 1, 16, kAccent); break;
    case 57609:
      Page(p);
      p.setPen(QPen(kAccent, 2));
      p.drawEllipse(6, 6, 6, 6);
      p.drawLine(12, 12, 15, 15);
      break;
    case 57607:
      p.setPen(kInk);
      p.setBrush(Qt::white);
      // The order gives the depth: the grey body covers the foot of the sheet going in, and the
      // sheet coming out then lies over the body.
      p.drawRect(4, 1, 8, 6);
      p.setBrush(QColor(136, 138, 133));
      p.drawRect(1, 6, 14, 6);
      p.setBrush(Qt::white);
      p.drawRect(4, 10, 8, 5);
      break;
    case 43319: Glyph(p, "∑", 15, true); break;
    case 43320: Glyph(p, "✓", 15, true, false, false, kAccent); break;
    case 43323: Glyph(p, "汇", 14, true); break;
    case 43002:
      p.setPen(kInk);
      p.setBrush(QColor(211, 215, 207));
      p.drawRect(2, 0, 11, 15);
      p.fillRect(4, 2, 7, 3, Qt::white);
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) p.fillRect(4 + c * 3, 7 + r * 3, 2, 2, kInk);
      break;
    case 57635:
      p.setPen(QPen(kInk, 1));
      p.drawEllipse(1, 10, 4, 4);
      p.drawEllipse(10, 10, 4, 4);
      p.drawLine(4, 10, 11, 1);
      p.drawLine(11, 10, 4, 1);
      break;
    case 57634:
      p.setPen(kInk);
      p.setBrush(Qt::white);
      p.drawRect(1, 1, 8, 10);
      // The second sheet is filled white, so it hides the corner of the first and appears to lie
      // on top.
      p.drawRect(6, 4, 8, 10);
      break;
    case 57637:
      p.setPen(kInk);
      p.setBrush(QColor(193, 125, 17));
      p.drawRect(2, 2, 11, 13);
      p.setBrush(Qt::white);
      p.drawRect(6, 6, 8, 9);
      p.fillRect(5, 1, 5, 3, kInk);
      break;
    case 57643:
    case 57644: {
      p.setRenderHint(QPainter::Antialiasing, true);
      p.setPen(QPen(kInk, 2));
      const bool undo = id == 57643;
      // Qt counts arc angles in sixteenths of a degree, anticlockwise from the right. Undo runs
      // from 0 through 180 degrees and redo from 180 back to 0, so both trace the same upper half;
      // the arrow head alone tells them apart.
      p.drawArc(QRect(3, 4, 10, 9), undo ? 0 : 180 * 16, undo ? 180 * 16 : -180 * 16);
      // The head points down at the end of the arc, at the left edge for undo and the right edge
      // for redo.
      const int x = undo ? 3 : 13;
      QPolygon head;
      head << QPoint(x - 3, 7) << QPoint(x + 3, 7) << QPoint(x, 11);
      p.setBrush(kInk);
      // The two-unit pen would otherwise outline the head and make it thicker.
      p.setPen(Qt::NoPen);
      p.drawPolygon(head);
      break;
    }
    case 57664: Glyph(p, "i", 14, true, false, false, kAccent); break;
    case 57669: Glyph(p, "?", 14, true, false, false, kAccent); p.fillRect(1, 1, 2, 5, kInk); break;
    case 43339: Grid(p, 2, 0); break;
    case 43340: Grid(p, 1, 0); break;
    case 43341: Grid(p, 0, 2); break;
    case 43342: Grid(p, 0, 1); break;
    // What goes is dotted and what stays is solid: here the inner lines, in 33354 the frame. The
    // red stroke gets its pen after Grid, which may have set another.
    case 43343: Grid(p, 1, 1, true); p.setPen(QPen(QColor(204, 0, 0), 2)); p.drawLine(2, 14, 14, 2); break;
    case 33354: Grid(p, 0, 1); p.setPen(QPen(QColor(204, 0, 0), 2)); p.drawLine(2, 14, 14, 2); break;
    // Format bar.
    case 32787: Glyph(p, "B", 14, true); break;
    case 43308: Glyph(p, "I", 14, false, true); break;
    case 43309: Glyph(p, "U", 13, false, false, true); break;
    case 43310: TextBars(p, 0, false); break;
    // Left, centre and right are codes 0, 2 and 1 in TextBars, hence the order of these three
    // cases.
    case 43311: TextBars(p, 2, false); break;
    case 43312: TextBars(p, 1, false); break;
    case 43327: TextBars(p, 3, false); break;
    case 43328: TextBars(p, 0, true); break;
    case 43329: TextBars(p, 2, true); break;
    case 43330: TextBars(p, 1, true); break;
    case 43331: TextBars(p, 3, true); break;
    case 43332: VertBars(p, 0); break;
    case 43334: VertBars(p, 1); break;
    case 43333: VertBars(p, 2); break;
    case 43335: VertBars(p, 3); break;
    case 43336: Grid(p, 2, 1); break;
    case 43337: Grid(p, 2, 0); break;
    case 43338: Grid(p, 1, 1); break;
    // An id without a picture still gets a visible dot instead of an empty button.
    default: Glyph(p, "·", 14); break;
  }
}

}  // namespace

QIcon QzrnToolIcon(int commandId) {
  // The images are drawn in 16 x 16 units once for each usual screen scale,
  // so that a tool bar at 150%, 200% or 300% shows them sharp rather than a
  // 16-pixel picture stretched (150% takes the 200% one, scaled down).
  QIcon icon;
  for (const qreal ratio : {1.0, 2.0, 3.0}) {
    QPixmap pm(QSize(16, 16) * ratio);
    // The ratio has to be set before the painter opens. At 2.0 the pixmap is 32 pixels wide, and
    // without the ratio the drawing would fill only its upper left quarter.
    pm.setDevicePixelRatio(ratio);
    // A new pixmap holds undefined pixels, so it must be cleared before drawing.
    pm.fill(Qt::transparent);
    {
      // The inner block ends the painter before the pixmap is handed to the icon, since a pixmap
      // should not be copied while it is still being painted on.
      QPainter p(&pm);
      DrawTool(p, commandId);
    }
    icon.addPixmap(pm);
  }
  return icon;
}

// Menu, keys and tool bar go in under the same kQzrnResource id, each in its own kind, so one id
// finds all three. This must run before anything looks them up.
void QzrnRegisterResources() {
  platform::ResourceTable& res = platform::resources();
  res.setMenu(kQzrnResource, ReportMenu());
  res.setAccelerators(kQzrnResource, ReportKeys());
  res.setMenu(kQzrnContextMenu, ContextMenu());
  res.setToolBar(kQzrnResource, ReportToolBar());
  res.setToolBar(kQzrnFormatBarRes, FormatToolBar());
  res.setString(59137, "大写");
  res.setString(59138, "数字");
  res.setString(kQzrnFontNameCombo, "设置字体");
  res.setString(kQzrnFontSizeCombo, "设置字体大小");
  res.setString(kQzrnZoomCombo, "显示百分比");
}
