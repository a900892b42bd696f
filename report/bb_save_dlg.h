#pragma once
// Dialog 832 "文件保存": the number, name and report-up number of a mother
// table and the path, name and report-up number of a child table. It
// proposes free numbers, checks the input and, when it changes an existing
// table (modes 3 and 4), renames or renumbers it in the report tables.
//
// Modes: 0 "保存母表", 1 "新增母、子表", 2 "新增子表", 3 "修改母表",
// 4 "修改子表". After IDOK the caller reads m_mother and m_child.

#include <string>

#include "report/bb_table_id.h"
#include "ui/qz_dlg.h"

namespace platform::db {
class Database;
}

class CBbSaveDlg : public CQzDlg {
  Q_OBJECT

 public:
  enum { IDD = 832 };
  enum {
    IDC_MOTHER_NO = 1045,
    IDC_MOTHER_NAME = 1046,
    IDC_MOTHER_RPTNO = 1047,
    IDC_CHILD_NO = 1048,
    IDC_CHILD_NAME = 1049,
    IDC_CHILD_RPTNO = 1050,
  };

  // `sSubNo` may be written with "/" for "\". The open year file is used
  // unless `db` names another.
  CBbSaveDlg(int mode, int nNo, const std::string& sSubNo, QWidget* parent = nullptr,
             platform::db::Database* db = nullptr);

  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  bool CheckData() override;

  CBbTableId m_mother;
  CBbTableId m_child;
  CBbTableId m_orig;
  std::string m_sNo;
  int m_nMode = 0;

 private:
  platform::db::Database* Db() const;
  // Shows a refusal and puts the focus on the field.
  bool Refuse(const std::string& text, int field);
  // Proposes the next free child number below m_orig.sSubNo of report
  // m_sNo, and in mode 2 the greatest sibling name.
  void ProposeChild();

  platform::db::Database* m_pDatabase;
};
