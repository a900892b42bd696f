#pragma once
// The data-bound evaluator: the formula evaluator that business code
// creates. Beyond CCaculate it resolves the variables of its variable set
// (each a formula), binds to data files (the open year file, the accounting
// file named by the variable #z, or any other data file), reads other
// reports (report references), and offers the functions co, sql and the
// report functions bb, zw, rvn, qdx, rownum and colnum. Every other unknown
// function is offered to the program's modules through the application.
//
// Use: construct; BindDatabase the year file (optional); fill m_vars (set
// nSoft and nNo, Load); set the comment and selector settings; Prepare;
// then Calculate or CalculateNumber, asking GetErrorText after a failure.
//
// Database errors inside a formula (a bad statement in sql(), a file that
// is not a data file, a missing table) do not escape the evaluation: the
// formula fails with kCalcErrDatabase and the database's message.

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formula/caculate.h"
#include "formula/qz_report_ref.h"
#include "formula/qz_var.h"
#include "platform/db/database.h"

// Error codes of the data-bound evaluator and of report references.
enum CaculateChildError {
  kCalcErrArea = -200,           // "报表区域参数出错！"
  kCalcErrNoDefaultReport = -201,  // "未设置默认报表！"
  kCalcErrNoReport = -202,       // "无此报表！"
  kCalcErrTwoFiles = -203,       // "文件名参数不能多于两个文件！"
  kCalcErrOpenDatabase = -206,   // "打开数据库失败！"
  kCalcErrMonth = -207,          // "月参数出错！"
  kCalcErrBlock = -208,          // "不能使用块参数！"
  kCalcErrList = -209,           // "不能使用并列参数！"
  kCalcErrSameEntry = -210,      // "同类分录出错！"
  kCalcErrDefaultReport = -211,  // "默认表名出错！"
  kCalcErrAccountFile = -212,    // "默认账务文件名出错！"
  kCalcErrVarCycle = -213,       // "变量循环引用！" (with the variable's name)
  kCalcErrDatabase = -214,       // the database's own message
  kCalcErrFileRefused = -215,    // a data file outside the account sets (names the root)
};

// Data files opened by formulas, by local path. Shared by an evaluator and
// every evaluator made for its arguments and variables, so that a file is
// opened once per evaluation run, not once per argument.
class QzFormulaFiles {
 public:
  // The open database of that file, opened now when needed; null when it
  // cannot be opened. Database errors other than a failed open are thrown.
  std::shared_ptr<platform::db::Database> Get(const std::string& localPath);

 private:
  std::map<std::string, std::shared_ptr<platform::db::Database>> m_files;
};

class CCaculateChild : public CCaculate {
 public:
  CCaculateChild();
  ~CCaculateChild() override;

  std::unique_ptr<CCaculate> CreateSame() const override;
  bool GetErrorText(int& code, std::string& text, int& position) override;
  bool GetVariable(const std::string& name, std::string& value, int& type) override;
  bool CallFunction(const std::string& name, const std::string& args, std::string& value,
                    int& type) override;
  // Copies the current column and row, the variable set and the report
  // references (and the shared files) into an evaluator of this class.
  void CopySettingsTo(CCaculate* target) override;
  // The base's, plus the database message of a database failure.
  void CopyState(CCaculate* other) override;
  // CreateSame and CopySettingsTo in one step, without reading the clock
  // for dates that the settings replace.
  std::unique_ptr<CCaculate> CreateWithSettings() override;
  // Opens the report named by #d as the default report when none is set
  // yet. True without a #d variable; false with kCalcErrDefaultReport when
  // #d cannot be evaluated or its report cannot be opened.
  bool Prepare() override;

  // ---- Data files ------------------------------------------------------

  // Makes the named data file the current database: the year file when the
  // name is its name (case ignored), the current one when it already is,
  // otherwise the file is opened (or taken from the open files). A relative
  // name is read from the open year file's folder. Without a
  // #z variable only the year file can be bound: any other name gives true
  // and leaves the current database as it was. False with
  // kCalcErrAccountFile when #z cannot be evaluated, false with
  // kCalcErrFileRefused when the file is not one a formula may open
  // (IsFormulaDataFile), false without a code of its own when the file
  // cannot be opened.
  bool BindDatabase(const std::string& name);
  // Whether formulas may open the data file at the local path `local`: a
  // year file ("2024.lvd": four digits and the year files' extension) in the
  // data root of the account sets or in a folder below it, or beside the
  // open year file (the open account set, wherever it lies). The path is
  // taken after "..", "." and links are resolved, so that no name climbs out
  // of the root. Otherwise false with the refusal's text in `why`.
  static bool IsFormulaDataFile(const std::string& local, std::string* why = nullptr);
  // The columns that formula SQL reads as NULL: the stored operator
  // passwords and the report passwords.
  static const std::vector<platform::db::Database::ColumnName>& HiddenColumns();
  // BindDatabase, with kCalcErrOpenDatabase on failure.
  bool OpenDatabase(const std::string& name);
  // The database the SQL functions use; null when none is bound.
  platform::db::Database* GetCurrentDatabase() const { return m_pDatabase; }

  // ---- Conditions for module functions ---------------------------------

  // Reads a month or a month range "a:b" (digits only, swapped when the
  // second is less) into months; false with kCalcErrMonth.
  bool ParseMonthRange(const std::string& text, int (&months)[2]);
  // Turns a ";"-separated list of month formulas into an SQL condition on
  // `field` (months written as two digits). mode 0: equal to the month or
  // within the range; 1: before the month; 2: up to the month (modes 1 and 2
  // take one month only). See the .cpp for the second field.
  bool MakeListCondition(std::string& list, int mode, const std::string& field,
                         const std::string& field2);
  // Turns a ";"-separated list of account codes (wildcards * and ?) into an
  // SQL condition on `field`: each code with its descendants below the level
  // separator.
  bool MakeCodeCondition(std::string& codes, const std::string& field,
                         const std::string& separator);
  // Checks and rewrites the name of a ledger amount function written with
  // letter codes into its lower-case normal form. 1 when the name was in
  // lower case, 0 when it held capitals, -1 (name unchanged) when it is no
  // such name.
  static int NormalizeText(std::string& name);

  // ---- Report references -----------------------------------------------

  // Makes the named report the current report (from the default report, the
  // cache, or opened now); false with kCalcErrNoReport.
  bool SelectReport(const std::string& name);
  // A cell reference: 1 or 2 capital letters, then 1 to 3 characters read
  // as the 1-based row. False with kCalcErrArea.
  bool ParseCell(std::string_view text, QzCellPoint& cell);
  // A cell or a range "A1:B2"; false with kCalcErrArea.
  bool ParseCellRange(const std::string& text, QzCellPoint& from, QzCellPoint& to);
  // The report functions bb, zw, rvn, qdx, rownum and colnum.
  bool ReportFunction(const std::string& name, const std::string& args, std::string& value,
                      int& type);
  // Is `name` one of the report functions?
  static bool IsReportFunction(const std::string& name);

  // The message of a database failure (kCalcErrDatabase).
  const std::string& GetDatabaseMessage() const { return m_strDbMessage; }

  // ---- Settings (public: callers set them directly) ---------------------

  CQzVarSet m_vars;                        // the variables this evaluator resolves
  CQzReportRef m_rptDefault;               // the report named by #d, or the first selected
  std::array<CQzReportRef, 5> m_rptCache;  // earlier reports
  CQzReportRef m_rptCurrent;               // the report the last report function selected
  int m_nCurCol = 0;                       // 0-based column of the cell being calculated
  int m_nCurRow = 0;                       // 0-based row of that cell
  // The cell an area walk (the report functions sum and count) has reached:
  // 0-based column and row. Copied into nested evaluators, so that a
  // condition evaluated for the cell sees it.
  int m_nHorzIndex = 0;
  int m_nVertIndex = 0;

 protected:
  // Sets kCalcErrDatabase with the message of `error`.
  void SetDatabaseError(const std::string& message);

 private:
  // Every report reference dated `date`.
  explicit CCaculateChild(const platform::LocalDateTime& date);
  // An evaluator holding what CopySettingsTo gives (argument evaluators).
  struct SettingsOf {};
  CCaculateChild(const CCaculateChild& from, SettingsOf);

  bool CallOwnFunction(const std::string& name, const std::string& args, std::string& value,
                       int& type);
  bool FnCo(const std::string& args, std::string& value, int& type);
  bool FnSql(const std::string& args, std::string& value, int& type);
  // Evaluates `formula` in a nested evaluator; failures are taken over.
  bool EvalNested(const std::string& formula, std::string& value, int& type);
  // Evaluates a variable in a nested evaluator. `absent` is set when the set
  // has no such variable (nothing is evaluated then, and no error is set).
  bool EvalVariable(const std::string& name, std::string& value, int& type, bool& absent);
  CCaculateChild* NewChild();

  std::shared_ptr<QzFormulaFiles> m_files;
  bool m_bFileRefused = false;  // the last BindDatabase refused the file
  std::shared_ptr<platform::db::Database> m_currentHold;  // keeps a cached file alive
  platform::db::Database* m_pDatabase = nullptr;          // not owned
  std::vector<std::string> m_varChain;  // variables being resolved by the callers
  // The expression of the variable last read as a plain number or quoted
  // text, and the value and type it reads as.
  struct LiteralVariable {
    bool known = false;
    std::string expression;
    std::string value;
    int type = 0;
  } m_literalVar;
  std::string m_strDbMessage;
};
