#include "report/bb_save_dlg.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "foundation/qz_app_services.h"
#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "foundation/value_check.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/prepared_statement.h"
#include "platform/services/services.h"
#include "ui/qz_edit.h"

using platform::db::Database;
using platform::db::PreparedStatement;

namespace {

const char* const kCaptions[] = {"保存母表", "新增母、子表", "新增子表", "修改母表", "修改子表"};

// The value of the leading digits of a text, as val() reads a number.
long long LeadingNumber(const std::string& text) {
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || v > 100000000000LL) break;
    v = v * 10 + (c - '0');
  }
  return v;
}

// The part of `path` after `parent` and its backslash when `path` is a
// direct child of `parent` (a first-level child table for an empty parent);
// false otherwise.
bool DirectChild(const std::string& path, const std::string& parent, std::string& rest) {
  if (path.empty()) return false;
  if (parent.empty()) {
    rest = path;
  } else {
    if (path.size() <= parent.size() + 1 || path.compare(0, parent.size(), parent) != 0 ||
        path[parent.size()] != '\\')
      return false;
    rest = path.substr(parent.size() + 1);
  }
  return rest.find('\\') == std::string::npos;
}

// Whether `path` lies below the child table `ancestor` (at any depth).
bool LiesBelow(const std::string& path, const std::string& ancestor) {
  return !ancestor.empty() && path.size() > ancestor.size() + 1 &&
         path.compare(0, ancestor.size(), ancestor) == 0 && path[ancestor.size()] == '\\';
}

// A child-table path: levels of digits joined by backslashes, none empty
// and none beginning with 0.
bool IsValidPath(const std::string& path) {
  if (!CheckCodeSeparator(path, -1, '\\')) return false;
  return !path.empty() && path[0] != '0';
}

}  // namespace

CBbSaveDlg::CBbSaveDlg(int mode, int nNo, const std::string& sSubNo, QWidget* parent, Database* db)
    : CQzDlg(IDD, parent, 128), m_nMode(std::clamp(mode, 0, 4)), m_pDatabase(db) {
  m_orig.nNo = nNo;
  m_orig.sSubNo = sSubNo;
  std::replace(m_orig.sSubNo.begin(), m_orig.sSubNo.end(), '/', '\\');

  SetDialogFont(QStringLiteral("宋体"), 9);
  // The edits are wide enough for a name of 60 bytes (30 Chinese characters).
  SetDialogSize(310, 156);
  struct Field {
    int id;
    const char* label;
    const char* type;
    int width;
  };
  const Field mother[] = {{IDC_MOTHER_NO, "&1.表    号：", "STRING DIGIT", 4},
                          {IDC_MOTHER_NAME, "&2.表    名：", "MDBSTRING", 60},
                          {IDC_MOTHER_RPTNO, "&3.上报表号：", "MDBSTRING", 20}};
  const Field child[] = {{IDC_CHILD_NO, "&A.表    号：", "STRING 0123456789\\", 15},
                         {IDC_CHILD_NAME, "&B.表    名：", "MDBSTRING", 60},
                         {IDC_CHILD_RPTNO, "&C.上报表号：", "STRING 0123456789\\", 15}};
  auto addGroup = [this](const char* caption, const Field* fields, int top) {
    AddGroup(-1, QString::fromUtf8(caption), 7, top, 296, 60);
    for (int i = 0; i < 3; ++i) {
      const Field& f = fields[i];
      const int y = top + 12 + i * 16;
      QLabel* label = AddLabel(-1, QString::fromUtf8(f.label), 14, y + 2, 56, 10);
      CQzEdit* edit = AddEdit(f.id, 72, y, 224, 13);
      label->setBuddy(edit);  // the mnemonic moves the focus to the edit
      edit->SetInputType(f.type, f.width);
      edit->SetLimitText(f.width);
    }
  };
  addGroup("母表", mother, 5);
  addGroup("子表", child, 69);
  // The report number a superior's account set files the data under: cut
  // short, it names another report there.
  Item<CQzEdit>(IDC_MOTHER_RPTNO)->SetKeepWhole(true);
  AddButton(IDOK, QStringLiteral("&S.确认"), 198, 136, 50, 15, true);
  AddButton(IDCANCEL, QStringLiteral("&X.取消"), 253, 136, 50, 15);
}

Database* CBbSaveDlg::Db() const { return m_pDatabase ? m_pDatabase : QzGetDatabase(); }

bool CBbSaveDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  setWindowTitle(QString::fromUtf8(kCaptions[m_nMode]));
  Database* db = Db();
  m_sNo = std::to_string(m_orig.nNo);
  try {
    if (db && db->isOpen()) {
      if (m_nMode == 0 || m_nMode == 1) {
        // One more than the largest number of the catalogue and of the
        // reports, so that the proposal is never refused as taken.
        long long most = 0;
        for (const char* table : {"bbInfo7", "bbInfo"}) {
          PreparedStatement st(*db, std::string("Select max(nNo) From ") + table);
          if (st.step() && !st.isNull(0)) most = std::max(most, static_cast<long long>(st.getInt64(0)));
        }
        m_sNo = std::to_string(most + 1);
      }
      if (m_nMode == 1 || m_nMode == 2) ProposeChild();
      m_mother.Load(m_orig.nNo, "", db);
      if (m_nMode == 4) m_child.Load(m_orig.nNo, m_orig.sSubNo, db);
    }
  } catch (const platform::db::Error& e) {
    platform::messageBox(e.what(), "", platform::MsgButtons::Ok, platform::MsgIcon::Error);
  }
  const bool motherEditable = m_nMode == 0 || m_nMode == 1 || m_nMode == 3;
  const bool childEditable = m_nMode == 1 || m_nMode == 2 || m_nMode == 4;
  for (int id : {IDC_MOTHER_NO, IDC_MOTHER_NAME, IDC_MOTHER_RPTNO}) EnableDlgItem(id, motherEditable);
  for (int id : {IDC_CHILD_NO, IDC_CHILD_NAME, IDC_CHILD_RPTNO}) EnableDlgItem(id, childEditable);
  UpdateData(false);
  GotoDlgCtrl(motherEditable ? IDC_MOTHER_NO : IDC_CHILD_NO);
  return false;
}

void CBbSaveDlg::ProposeChild() {
  m_child.sNa = "月";
  Database* db = Db();
  const int number = StrToInt(m_sNo, 0);
  const std::string& parent = m_orig.sSubNo;
  long long most = 0;
  {
    PreparedStatement st(*db, "Select RTrim(sSubNo) From bbInfo7 Where nNo=? And sSubNo<>''");
    st.bind(1, number);
    std::string rest;
    while (st.step())
      if (DirectChild(st.getText(0), parent, rest)) most = std::max(most, LeadingNumber(rest));
  }
  const std::string next = std::to_string(most + 1);
  m_child.sSubNo = parent.empty() ? next : parent + "\\" + next;
  if (m_nMode != 2) return;
  // The greatest name among the siblings, in the catalogue's own order.
  PreparedStatement st(*db,
                       "Select RTrim(sSubNo),RTrim(sNa) From bbInfo7 Where nNo=? And sSubNo<>'' "
                       "Order By sNa Desc");
  st.bind(1, number);
  std::string rest;
  while (st.step()) {
    if (!DirectChild(st.getText(0), parent, rest)) continue;
    const std::string name = st.isNull(1) ? std::string() : st.getText(1);
    if (!name.empty()) m_child.sNa = name;
    break;
  }
  st.reset();
}

void CBbSaveDlg::DoDataExchange(bool save) {
  CQzDlg::DoDataExchange(save);
  struct Link {
    int id;
    std::string* text;
  };
  const Link links[] = {{IDC_MOTHER_NO, &m_sNo},          {IDC_MOTHER_NAME, &m_mother.sNa},
                        {IDC_MOTHER_RPTNO, &m_mother.srptNo}, {IDC_CHILD_NO, &m_child.sSubNo},
                        {IDC_CHILD_NAME, &m_child.sNa},   {IDC_CHILD_RPTNO, &m_child.srptNo}};
  for (const Link& l : links) {
    if (save)
      *l.text = GetDlgItemText(l.id);
    else
      SetDlgItemText(l.id, *l.text);
  }
}

bool CBbSaveDlg::Refuse(const std::string& text, int field) {
  platform::messageBox(text, "", platform::MsgButtons::Ok, platform::MsgIcon::Error);
  GotoDlgCtrl(field);
  return false;
}

bool CBbSaveDlg::CheckData() {
  m_mother.nNo = StrToInt(m_sNo, 0);
  m_child.nNo = m_mother.nNo;
  Database* db = Db();
  try {
    if (m_nMode == 0 || m_nMode == 1 || m_nMode == 3) {
      if (m_sNo.empty()) return Refuse("母表号不能为空！", IDC_MOTHER_NO);
      if (m_mother.nNo < 1) return Refuse("母表号应为大于 0 的数！", IDC_MOTHER_NO);
      // A name of blanks only is stored as no name (the tree shows none).
      if (std::string name = m_mother.sNa; StrTrimMode(name, 0))
        return Refuse("母表名不能为空！", IDC_MOTHER_NAME);
      // A new report must not take the number of one that exists: saving
      // it would overwrite that report.
      if ((m_nMode == 0 || m_nMode == 1) && db && db->isOpen()) {
        CBbTableId existing;
        PreparedStatement st(*db, "Select Count(*) From bbInfo Where nNo=?");
        st.bind(1, m_mother.nNo);
        const bool held = (st.step() && st.getInt64(0) > 0) || existing.Load(m_mother.nNo, "", db);
        st.reset();
        if (held) return Refuse("该报表已存在！", IDC_MOTHER_NO);
      }
    }
    if (m_nMode == 1 || m_nMode == 2 || m_nMode == 4) {
      if (m_child.sSubNo.empty()) return Refuse("子表号不能为空！", IDC_CHILD_NO);
      if (!IsValidPath(m_child.sSubNo)) return Refuse("子表号不正确！", IDC_CHILD_NO);
      // A path proposed below a deep child table can outgrow what the report
      // tables hold: the table could be opened and filled but never saved.
      if (m_child.sSubNo.size() > static_cast<std::size_t>(CBbTableId::kMaxSubNo))
        return Refuse("子表号超长！", IDC_CHILD_NO);
      // A table cannot move into its own branch: it would become its own
      // parent and the branch would lose its place in the tree.
      if (m_nMode == 4 && LiesBelow(m_child.sSubNo, m_orig.sSubNo))
        return Refuse("子表号不正确！", IDC_CHILD_NO);
      const std::size_t cut = m_child.sSubNo.rfind('\\');
      if (cut != std::string::npos) {
        CBbTableId parent;
        if (!db || !db->isOpen() || !parent.Load(m_child.nNo, m_child.sSubNo.substr(0, cut), db))
          return Refuse("该子表无父级！", IDC_CHILD_NO);
      }
      // A new child table must not take the path of one that exists: that
      // table, with its values, would be opened as the new one and saved over.
      if (m_nMode != 4 && db && db->isOpen()) {
        CBbTableId existing;
        if (existing.Load(m_child.nNo, m_child.sSubNo, db))
          return Refuse("该子表已存在！", IDC_CHILD_NO);
      }
    }
    if (m_nMode == 3) return db && m_mother.Renumber(CBbTableId(m_orig.nNo, ""), db);
    if (m_nMode == 4) return db && m_child.Renumber(CBbTableId(m_orig.nNo, m_orig.sSubNo), db);
  } catch (const platform::db::Error& e) {
    platform::messageBox(e.what(), "", platform::MsgButtons::Ok, platform::MsgIcon::Error);
    return false;
  }
  return true;
}
