/*
 * Reads and writes a module's tab label in the registry under a name built from m_nSoft, which a
 * subclass must therefore set before Register runs, and builds permission codes.
 */
#include "forms/qz_data_type.h"

#include "foundation/qz_app_services.h"
#include "foundation/qz_registry.h"

namespace {

std::string LabelName(int soft) { return "tablabel_" + std::to_string(soft); }

}  // namespace

void CQzDataType::Initialize() { Register(); }

void CQzDataType::Register() {
  // Only a read: the key is not created here.
  CQzRegKey key;
  std::string label;
  if (key.GetString(HKEY_CURRENT_USER, kQzLabelKey, LabelName(m_nSoft), label))
    m_strLabel = label;
}

bool CQzDataType::CreatePane(QWidget* /*parent*/) { return true; }

void CQzDataType::AddTemplate(platform::DocTemplate* first) {
  QzGetApp().AddDataType(this, first);
}

void CQzDataType::SaveLabel() {
  CQzRegKey key;
  key.SetString(HKEY_CURRENT_USER, kQzLabelKey, LabelName(m_nSoft), m_strLabel);
}

std::string CQzDataType::GetPowerCode(int soft, const std::string& item) {
  // Adding 100 keeps the leading zero of small numbers: module 7 with item "05" gives "10705", cut
  // to "0705".
  std::string code = std::to_string(soft + 100) + item;
  return code.size() > 4 ? code.substr(code.size() - 4) : code;
}
