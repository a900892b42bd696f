#pragma once
// What the lower layers (data access, formulas, forms) need of the
// application shell. The shell implements QzAppServices and installs its
// object at start-up with QzSetApp; tests install a fake (qz_app_fake.h).
// Until something is installed, QzGetApp gives an application with nothing
// open: no year or parameter file, no operator, no modules.

#include <string>

#include "platform/db/database.h"

class CCaculateChild;
class CQzVarSet;

class QzAppServices {
 public:
  virtual ~QzAppServices() = default;

  // The open year data file; null when none is open. Its name() is the
  // file's full path.
  virtual platform::db::Database* GetYearDatabase() = 0;
  // The parameter file, open for the program's lifetime; null when none.
  virtual platform::db::Database* GetParamDatabase() = 0;

  // The logged-in operator's code (such as "101") and name.
  virtual std::string GetOperatorNo() = 0;
  virtual std::string GetOperatorName() = 0;

  // Finds the first registered module descriptor of module `nSoft` and has
  // it append its module's default formula variables to `set`. Adds nothing
  // when no descriptor has that number or the module has no defaults.
  virtual void GetDefaultVars(int nSoft, CQzVarSet& set) = 0;

  // Offers a formula function that the evaluator does not know to each
  // registered module descriptor in registration order and returns the
  // first non-zero result: 1 success (value and type set), any other
  // non-zero value failure with the error code left in `calc`; 0 when no
  // module handled the name.
  virtual int CallModuleFunction(CCaculateChild* calc, const std::string& name,
                                 const std::string& args, std::string* value, int* type) = 0;
};

// The application object. Never fails.
QzAppServices& QzGetApp();
// Installs the application object (not owned); null restores the empty one.
void QzSetApp(QzAppServices* app);

// Shorthands for QzGetApp().GetYearDatabase() and GetParamDatabase().
platform::db::Database* QzGetDatabase();
platform::db::Database* QzGetParamDatabase();
