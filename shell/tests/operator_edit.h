#pragma once
// Drives the operator edit dialog the operator list runs for New and
// Modify.

#include <functional>
#include <optional>
#include <string>

#include "shell/qz_operator_dlg.h"
#include "ui/qz_dlg.h"
#include "ui/qz_list_commands.h"

namespace qzshell_test {

// The edit dialog's run for the list: the first time, `code` (unless empty)
// and `name` (unless absent) are typed and OK is pressed; every later time it
// is cancelled. `runs` counts the times.
inline std::function<int(CQzOperatorEditDlg&)> TypeOnce(std::string code,
                                                        std::optional<std::string> name,
                                                        int* runs) {
  return [=](CQzOperatorEditDlg& d) {
    if ((*runs)++ > 0) return IDCANCEL;
    d.show();
    if (!code.empty()) d.SetDlgItemText(CQzOperatorEditDlg::IDC_CODE, code);
    if (name) d.SetDlgItemText(CQzOperatorEditDlg::IDC_NAME, *name);
    d.OnOK();
    const int result = d.result() == IDOK ? IDOK : IDCANCEL;
    d.hide();
    return result;
  };
}

// In the running operator dialog: renames the first operator of the list
// to `name` through 修改 and its edit dialog, then closes the dialog.
inline void RenameFirstOperator(CQzOperatorDlg* dlg, const std::string& name) {
  CQzOperatorList* list = dlg->m_pOperators;
  int runs = 0;
  list->m_fnRunEdit = TypeOnce("", name, &runs);
  list->ClearSelection();
  list->SetItemSelected(0, true);
  list->OnCommand(qz_list_cmd::kModify);
  list->m_fnRunEdit = {};
  dlg->EndDialog(IDCANCEL);
}

}  // namespace qzshell_test
