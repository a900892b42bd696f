#include "ui/qz_list_ctrl.h"

// The find dialog and the calculator come with the dialog base.
bool CQzListCtrl::RunFindDialog(std::string&) { return false; }
void CQzListCtrl::RunCalculator() {}
