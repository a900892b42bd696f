#include "foundation/qz_app_services.h"

#include "foundation/qz_wnd_rects.h"
#include "platform/services/services.h"

namespace {

// The application before the shell installs its own: nothing is open and no
// module is registered.
class EmptyApp final : public QzAppServices {
 public:
  platform::db::Database* GetYearDatabase() override { return nullptr; }
  platform::db::Database* GetParamDatabase() override { return nullptr; }
  std::string GetOperatorNo() override { return {}; }
  std::string GetOperatorName() override { return {}; }
  void GetDefaultVars(int, CQzVarSet&) override {}
  int CallModuleFunction(CCaculateChild*, const std::string&, const std::string&, std::string*,
                         int*) override {
    return 0;
  }
};

EmptyApp g_emptyApp;
// Not owned: the installed object must outlive its use or be replaced through QzSetApp first.
QzAppServices* g_app = nullptr;

}  // namespace

QzAppServices& QzGetApp() { return g_app ? *g_app : g_emptyApp; }

void QzSetApp(QzAppServices* app) { g_app = app; }

std::string QzMissingRightText(const std::string& code) {
  const std::string name = QzGetApp().GetPowerName(code);
  if (name.empty()) return "您没有操作权限（" + code + "）！";
  return "您没有“" + name + "”（" + code + "）的操作权限！";
}

void QzLogStored(const std::vector<std::pair<int, std::string>>& entries) {
  try {
    QzAppServices& app = QzGetApp();
    // Entries written before a failing one stay in the log. Only platform::db::Error is caught;
    // other exceptions reach the caller.
    for (const auto& [operation, note] : entries) app.WriteLog(operation, note);
  } catch (const platform::db::Error& e) {
    platform::errorBox(std::string("操作已完成，但未能写入操作日志：") + e.what());
  }
}

void QzLogStored(int operation, const std::string& note) { QzLogStored({{operation, note}}); }

platform::db::Database* QzGetDatabase() { return QzGetApp().GetYearDatabase(); }

platform::db::Database* QzGetParamDatabase() { return QzGetApp().GetParamDatabase(); }

CQzWndRects& QzAppServices::GetWndRects() {
  // Created on the first call and shared by all application objects that don't override this, so
  // its contents survive QzSetApp.
  static CQzWndRects store;
  return store;
}
