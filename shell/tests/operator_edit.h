#pragma once
// Drives the operator edit dialog the operator list runs for New and
// Modify.

#include <functional>
#include <optional>
#include <string>

#include "shell/qz_operator_dlg.h"
#include "ui/qz_dlg.h"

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

}  // namespace qzshell_test
