// The report formula functions, answered through the report module's
// function hook: the current report's path and name, the cell being
// calculated, column letters, sums, counts and single values of report
// cells, and the page number and count of printing.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>

#include "formula/caculate_child.h"
#include "foundation/dao_file.h"
#include "foundation/dao_query.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_column.h"
#include "foundation/qz_file_helper.h"
#include "foundation/qz_local_path.h"
#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "platform/db/error.h"
#include "platform/db/prepared_statement.h"
#include "platform/text/numbers.h"
#include "report/bb_calc.h"
#include "report/bb_data_type.h"
#include "report/bb_sum.h"

namespace {

constexpr char kBlanks[] = " \t\r\n";

class ReportFunctions {
 public:
  explicit ReportFunctions(CCaculateChild& calc) : c_(calc) {}

  // 1 done, -1 failed, 0 not a report function.
  int Call(std::string_view name, const std::string& args, std::string& value, int& type) {
    if (name == "get") return Result(Get(args, value, type));
    if (name == "sum") return Result(Walk(args, false, value, type));
    if (name == "bbxh") return Result(Bbxh(args, value, type));
    if (name == "dir") return Result(Dir(args, value, type));
    if (name == "bbna") return Result(Bbna(args, value, type));
    if (name == "dirn") return Result(Dirn(args, value, type));
    if (name == "dirt") return Result(Dirt(args, value, type));
    if (name == "vert") return Result(Index(args, c_.m_nVertIndex, value, type));
    if (name == "horz") return Result(Index(args, c_.m_nHorzIndex, value, type));
    if (name == "row") return Result(Index(args, c_.m_nCurRow, value, type));
    if (name == "col") return Result(Index(args, c_.m_nCurCol, value, type));
    if (name == "char") return Result(Char(args, value, type));
    if (name == "count") return Result(Walk(args, true, value, type));
    if (name == "page") return Result(Mark(args, '\x14', value, type));
    if (name == "totalpage") return Result(Mark(args, '\x15', value, type));
    return 0;
  }

 private:
  static int Result(bool ok) { return ok ? 1 : -1; }

  // The current report's path as the evaluator keeps it.
  const std::string& CurrentPath() const { return c_.m_rptDefault.m_strName; }

  // Evaluates a formula argument in an evaluator that took the caller's
  // settings; its failure becomes the caller's.
  bool Eval(const std::string& formula, std::string& value, int& type) {
    return c_.EvalArg(formula, value, &type, false, false);
  }

  // An optional count argument: 0 when absent or blank, else a formula
  // that must give a number.
  bool CountArg(const std::string& args, int index, int& n) {
    n = 0;
    if (c_.GetArgCount(args) <= index) return true;
    const std::string arg = c_.GetArgText(args, index);
    if (!CCaculate::IsNotBlank(arg)) return true;
    std::string text;
    int t = kCalcTypeText;
    if (!Eval(arg, text, t)) return false;
    if (t != kCalcTypeNumber) {
      c_.SetError(kCalcErrType);
      return false;
    }
    n = static_cast<int>(std::clamp(StrToDouble(text), -1e6, 1e6));
    return true;
  }

  bool Bbxh(const std::string& args, std::string& value, int& type) {
    if (!c_.CheckArgRange(args, 0, 1)) return false;
    int n = 0;
    if (!CountArg(args, 0, n)) return false;
    std::string path;
    if (!Dir("", path, type)) return false;
    std::string file;
    int t = kCalcTypeText;
    if (!c_.ReportFunction("zw", "", file, t)) return false;
    const std::string rest = path.size() > file.size() ? path.substr(file.size() + 1) : std::string();
    value = n < 0 ? std::string() : GetField(rest, n, '\\');
    type = kCalcTypeAuto;
    return true;
  }

  bool Dir(const std::string& args, std::string& value, int& type) {
    if (!c_.CheckArgRange(args, 0, 2)) return false;
    int n = 0;
    if (!CountArg(args, 0, n)) return false;
    std::string path = CurrentPath();
    if (c_.GetArgCount(args) > 1) {
      const std::string arg = c_.GetArgText(args, 1);
      int t = kCalcTypeText;
      if (CCaculate::IsNotBlank(arg) && !Eval(arg, path, t)) return false;
    }
    for (int i = 0; i < n && !path.empty(); ++i) path = GetPathDir(path);
    value = path;
    type = kCalcTypeText;
    return true;
  }

  bool Dirt(const std::string& args, std::string& value, int& type) {
    std::string path;
    if (!Dir(args, path, type)) return false;
    const std::string dir = GetPathDir(path);
    if (!dir.empty()) {
      value = path.substr(std::min(path.size(), dir.size() + 1));
    } else {
      value = path;
      if (!value.empty() && value[0] == '\\') value.erase(0, 1);
    }
    type = kCalcTypeText;
    return true;
  }

  bool Dirn(const std::string& args, std::string& value, int& type) {
    if (!Dirt(args, value, type)) return false;
    if (!IsAllDigits(value)) {
      c_.SetError(kCalcErrType);
      return false;
    }
    type = kCalcTypeNumber;
    return true;
  }

  bool Bbna(const std::string& args, std::string& value, int& type) {
    if (!c_.CheckArgRange(args, 0, 1)) return false;
    std::string path;
    const std::string arg = c_.GetArgCount(args) > 0 ? c_.GetArgText(args, 0) : std::string();
    if (!CCaculate::IsNotBlank(arg)) {
      if (!Dir("1", path, type)) return false;
    } else {
      int t = kCalcTypeText;
      if (!Eval(arg, path, t)) return false;
    }
    std::string root, sub;
    int nNo = 0;
    // Only a report of a data file has a name in the catalogue.
    if (CQzFileHelper().ParseReportPath(path, root, nNo, sub, true) != 1) {
      c_.SetError(kCalcErrNoReport);
      return false;
    }
    platform::db::Database* db = QzGetDatabase();
    if (db && !db->isOpen()) db = nullptr;
    // A path into another data file (last year's) is answered from that
    // file: the open year file may hold other reports under that number.
    // Only the year files formulas may read are opened.
    platform::db::Database other;
    if (const std::string local = QzLocalPath(root);
        !root.empty() && (!db || local != QzLocalPath(db->name()))) {
      if (local.empty() || !CCaculateChild::IsFormulaDataFile(local)) {
        c_.SetError(kCalcErrNoReport);
        return false;
      }
      // Waited for briefly, as every other data file a report reads; a file
      // another program holds is named as busy: the report may well be there.
      other.setBusyTimeout(kBbSourceBusyWaitMs);
      if (bool busy = false; !OpenDaoDatabase(&other, local, &busy)) {
        if (busy)
          throw platform::db::Error(platform::db::errc::kFileInUse, BbBusyFileMessage(local));
        c_.SetError(kCalcErrNoReport);
        return false;
      }
      db = &other;
    }
    if (!db) {
      c_.SetError(kCalcErrOpenDatabase);
      return false;
    }
    // A mother table's row may have been left without a child path (NULL)
    // by another program; it is the mother table's all the same.
    platform::db::PreparedStatement st(
        *db, sub.empty() ? "Select max(RTrim(sNa)) From bbInfo7 Where nNo=? And "
                           "(sSubNo='' Or sSubNo Is Null)"
                         : "Select max(RTrim(sNa)) From bbInfo7 Where nNo=? And sSubNo=?");
    st.bind(1, nNo);
    if (!sub.empty()) st.bind(2, sub);
    value = st.step() && !st.isNull(0) ? st.getText(0) : std::string();
    st.reset();
    type = kCalcTypeText;
    return true;
  }

  bool Index(const std::string& args, int index, std::string& value, int& type) {
    if (!c_.CheckArgCount(args, 0)) return false;
    value = std::to_string(index + 1);
    type = kCalcTypeNumber;
    return true;
  }

  bool Mark(const std::string& args, char mark, std::string& value, int& type) {
    if (!c_.CheckArgCount(args, 0)) return false;
    value.assign(1, mark);
    type = kCalcTypeText;
    return true;
  }

  bool Char(const std::string& args, std::string& value, int& type) {
    if (!c_.CheckArgCount(args, 1)) return false;
    std::string text;
    int t = kCalcTypeText;
    if (!Eval(c_.GetArgText(args, 0), text, t)) return false;
    if (t != kCalcTypeNumber) {
      c_.SetError(kCalcErrType);
      return false;
    }
    const double n = StrToDouble(text);
    // Past the sheet's 60 columns there is no cell to name; the bound keeps
    // the letters short.
    value = n < 1 ? std::string() : ColumnLetters(static_cast<int>(std::min(n, 18278.0)) - 1);
    type = kCalcTypeText;
    return true;
  }

  // Evaluates a list item and trims it.
  bool EvalItem(const std::string& item, std::string& text) {
    text.clear();
    if (!CCaculate::IsNotBlank(item)) return true;
    int t = kCalcTypeText;
    if (!Eval(item, text, t)) return false;
    // Most items have nothing to trim.
    if (!text.empty() &&
        (CCaculate::IsBlankChar(text.front()) || CCaculate::IsBlankChar(text.back())))
      text = StrTrimSet(text, kBlanks);
    return true;
  }

  // Makes the named report (empty: the default report) the current one.
  bool Select(const std::string& report) {
    if (report.empty()) {
      if (!c_.m_rptDefault.m_bInUse) {
        c_.SetError(kCalcErrNoDefaultReport);
        return false;
      }
      return c_.SelectReport(c_.m_rptDefault.m_strName);
    }
    return c_.SelectReport(report);
  }

  // The value text of a cell of the current report.
  std::string CellValue(int col, int row) const {
    std::string text = c_.m_rptCurrent.GetCellText(col, row);
    c_.m_rptCurrent.PlainCellText(text);
    return text;
  }

  bool Walk(const std::string& args, bool count, std::string& value, int& type) {
    if (!c_.CheckArgRange(args, 1, 3)) return false;
    const int argc = c_.GetArgCount(args);
    const std::string areas = c_.GetArgText(args, 0);
    const std::string reports = argc > 1 ? c_.GetArgText(args, 1) : std::string();
    const std::string condition = argc > 2 ? c_.GetArgText(args, 2) : std::string();
    // Without a condition (or with the condition "1") every cell counts.
    const bool always = !CCaculate::IsNotBlank(condition) || condition == "1";
    double total = 0;
    const int reportCount = GetFieldCount(reports, ';', '"');
    const int areaCount = GetFieldCount(areas, ';', '"');
    for (int r = 0; r < reportCount; ++r) {
      std::string report;
      if (!EvalItem(GetField(reports, r, ';', '"'), report)) return false;
      for (int a = 0; a < areaCount; ++a) {
        std::string area;
        if (!EvalItem(GetField(areas, a, ';', '"'), area)) return false;
        QzCellPoint from, to;
        if (!c_.ParseCellRange(area, from, to)) return false;
        if (!Select(report)) return false;
        // The report walked stays the same while conditions select others.
        const CQzReportRef sheet = c_.m_rptCurrent;
        const int left = std::max(std::min(from.x, to.x), 0);
        const int right = std::min(std::max(from.x, to.x), sheet.m_nCols - 1);
        const int top = std::max(std::min(from.y, to.y), 0);
        const int bottom = std::min(std::max(from.y, to.y), sheet.m_nRows - 1);
        // Texts of other reports than report files are read in place.
        const bool layered = sheet.HasLayeredCells();
        std::string plain;
        for (int y = top; y <= bottom; ++y) {
          for (int x = left; x <= right; ++x) {
            c_.m_nHorzIndex = x;
            c_.m_nVertIndex = y;
            if (!always) {
              std::string text;
              int t = kCalcTypeText;
              if (!Eval(condition, text, t)) return false;
              if (t != kCalcTypeNumber) {
                c_.SetError(kCalcErrType);
                return false;
              }
              if (static_cast<long long>(StrToDouble(text)) == 0) continue;
            }
            if (count) {
              total += 1;
            } else {
              const std::string* cell = &sheet.GetCellText(x, y);
              if (layered) {
                plain = *cell;
                sheet.PlainCellText(plain);
                cell = &plain;
              }
              const std::string& text = *cell;
              // A number text with thousands separators counts whole; any
              // other text adds the number it begins with (a plain number
              // text being all of it). Only a text with a "," is looked at
              // twice.
              double v = 0;
              const bool grouped = text.find(',') != std::string::npos;
              const bool read = (grouped && CQzReportRef::CellNumber(text, v)) ||
                                platform::text::parseDouble(text, v);
              if (read && std::isfinite(v)) total += v;
            }
          }
        }
      }
    }
    value = platform::text::formatFixed(total, 6);
    type = kCalcTypeNumber;
    return true;
  }

  bool Get(const std::string& args, std::string& value, int& type) {
    QzCellPoint from, to;
    bool twoArgs = false;
    if (std::string_view name; c_.PlainQuotedArg(args, name)) {
      // The commonest call, get("A1"): one quoted cell name, read as the
      // steps below would read it.
      if (!c_.ParseCell(name, from)) return false;
    } else {
      if (!c_.CheckArgRange(args, 1, 2)) return false;
      // A comma after the first argument: there is a second one.
      int start = 0, end = 0;
      const std::string cellArg = c_.GetArgText(args, 0, start, end);
      twoArgs = end < static_cast<int>(args.size());
      if (GetFieldCount(cellArg, ';', '"') > 1) {
        c_.SetError(kCalcErrArea);
        return false;
      }
      std::string cellText;
      if (!EvalItem(cellArg, cellText)) return false;
      if (!c_.ParseCellRange(cellText, from, to)) return false;
      if (!(from == to)) {
        c_.SetError(kCalcErrArea);
        return false;
      }
    }
    // The report named by the second argument, or the own report.
    std::string named;
    bool own = true;
    if (twoArgs) {
      const std::string arg = c_.GetArgText(args, 1);
      if (GetFieldCount(arg, ';', '"') > 1) {
        c_.SetError(kCalcErrTwoFiles);
        return false;
      }
      if (CCaculate::IsNotBlank(arg)) {
        int t = kCalcTypeText;
        if (!Eval(arg, named, t)) return false;
        own = false;
      }
    }
    // SelectReport reads the name it is given before it changes the
    // default report, so the own report's name needs no copy. Selecting the
    // own report once it is set makes it the current one and nothing else:
    // that is done directly, without looking for the name.
    if (own && c_.m_rptDefault.m_bInUse)
      c_.m_rptCurrent.SetFrom(c_.m_rptDefault);
    else if (!c_.SelectReport(own ? CurrentPath() : named))
      return false;
    if (from.x >= c_.m_rptCurrent.m_nCols || from.y >= c_.m_rptCurrent.m_nRows) {
      // A cell outside the report: said plainly, not failed in silence.
      c_.SetError(kCalcErrArea);
      return false;
    }
    std::string text = CellValue(from.x, from.y);
    if (BbIsPlainWholeNumber(text)) {
      // Read and written again as a number it would be these very digits.
      value = std::move(text);
      type = kCalcTypeNumber;
    } else if (double v = 0; CQzReportRef::CellNumber(text, v)) {
      value = DoubleToText(v);
      type = kCalcTypeNumber;
    } else {
      value = text;
      type = kCalcTypeText;
    }
    return true;
  }

  CCaculateChild& c_;
};

}  // namespace

int CBbDataType::CallFunction(CCaculateChild* calc, const std::string& name, const std::string& args,
                              std::string* value, int* type) {
  if (!calc || !value || !type) return 0;
  try {
    return ReportFunctions(*calc).Call(name, args, *value, *type);
  } catch (const platform::db::Error& e) {
    // A year file another program holds: the evaluator fails the formula
    // with the database's message, which says the file is busy.
    if (platform::db::isBusy(e)) throw;
    // A catalogue that cannot be read: the formula fails with the reason.
    calc->SetError(kCalcErrDatabase);
    return -1;
  }
}
