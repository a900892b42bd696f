// The ledger formula functions: xm followed by a ledger name (fj, fd, nj,
// nd, yjm, yjc, ydm, ydc, tjm, tjc, tdm, tdc and their short forms), summing
// amounts (MY) when the name after "xm" is all lower case and quantities or
// foreign amounts (NU) otherwise, over the counted records (MK "4") of PX.
#include <cmath>
#include <memory>

#include "formula/caculate_child.h"
#include "foundation/dao_query.h"
#include "foundation/qz_dbset.h"
#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "ledger/xm_data_type.h"
#include "ledger/xm_record_groups.h"
#include "platform/db/null_value.h"
#include "platform/db/recordset.h"

namespace {

std::string NumberText(double x) {
  std::string text = FormatNumber(x, 0, 0, 6, 1);
  std::string out;
  for (char c : text)
    if (c != ',') out += c;
  return out;
}

// Business months run from 1 to 12. MakeListCondition writes any month it
// reads as text, so a month of three digits would compare as text ("100"
// takes the months 01 to 10): after the list has become a condition, its
// items are read once more and a month outside 1 to 12 is refused with the
// month error.
bool MonthsInRange(CCaculateChild* calc, const std::string& list) {
  const int count = GetFieldCount(list, ';', '"');
  for (int i = 0; i < count; ++i) {
    // Read as MakeListCondition reads each item.
    std::string item;
    int type = kCalcTypeText;
    if (!calc->EvalArg(GetField(list, i, ';', '"'), item, &type, false, false)) return false;
    int months[2];
    if (!calc->ParseMonthRange(item, months)) return false;
    if (months[0] < 1 || months[1] > 12) {
      calc->SetError(kCalcErrMonth);
      return false;
    }
  }
  return true;
}

// MakeListCondition on `months`, with its months kept within 1 to 12. The
// turnovers leave the opening rows out and the opening balance takes them
// with the rows before the month; the mark column is compared with '' for
// that, so it is given as a text that is '' exactly on opening rows (a
// record with a row number is a booked record whatever its mark).
bool MakeMonthCondition(CCaculateChild* calc, std::string& months, int monthKind) {
  const std::string list = months;
  const std::string opening = "Iif(" + std::string(kXmOpeningRowSql) + ",'','1')";
  return calc->MakeListCondition(months, monthKind, "TT", opening) && MonthsInRange(calc, list);
}

}  // namespace

int CXmDataType::CallFunction(CCaculateChild* calc, const std::string& name,
                              const std::string& args, std::string* value, int* type) {
  if (!calc || name.size() < 3 || name.compare(0, 2, "xm") != 0) return 0;
  std::string fn = name.substr(2);
  const int lower = CCaculateChild::NormalizeText(fn);
  if (lower < 0) return 0;
  const std::string column = lower == 1 ? "My" : "Nu";
  // Amounts are stored with 2 decimals and quantities with 4, as the books
  // show them: a sum is rounded to that, so that the last bits a long sum of
  // large amounts leaves (1000000000.10 + 0.20 - 1000000000.30) neither turn
  // a zero balance into an empty text nor show as 0.000001.
  const int decimals = lower == 1 ? 2 : 4;

  if (!calc->CheckArgRange(args, 1, 3)) return -1;
  std::vector<std::string> texts = calc->GetArgTexts(args);
  texts.resize(3);
  std::string codes = texts[0];
  std::string months = CCaculate::IsNotBlank(texts[1]) ? texts[1] : "#y";
  std::string file = CCaculate::IsNotBlank(texts[2]) ? texts[2] : "#z";
  int monthKind = 0;
  if (fn[0] != 'f' && fn[0] != 'n') monthKind = fn[2] == 'c' ? 1 : 2;

  // The evaluator takes over the error state of every failing step.
  const auto bindFile = [&]() {
    std::unique_ptr<CCaculate> sub = calc->CreateSame();
    calc->CopySettingsTo(sub.get());
    std::string fileName;
    int fileType = kCalcTypeText;
    if (!sub->Calculate(fileName, fileType, file)) {
      calc->CopyState(sub.get());
      return false;
    }
    if (!calc->OpenDatabase(fileName)) return false;
    if (!calc->GetCurrentDatabase()) {
      calc->SetError(kCalcErrOpenDatabase);
      return false;
    }
    return true;
  };

  double result = 0;
  if (fn[0] != 't') {
    if (!bindFile()) return -1;
    if (!calc->MakeCodeCondition(codes, "KNO", "-")) return -1;
    if (!MakeMonthCondition(calc, months, monthKind)) return -1;
    platform::db::Database* db = calc->GetCurrentDatabase();
    // A sum over rows whose amounts are all empty (NULL, as another program
    // may leave them) counts as nothing, as in the books.
    if (fn == "fj" || fn == "fd") {
      result = platform::db::orZero(DaoQueryDouble(
          db, "Select iif(Count(*)>0,Sum(" + column + "),0) From PX Where Mk = '4' And " + codes +
                  " And " + months + " And f=" + (fn == "fj" ? "1" : "-1")));
    } else {
      result = platform::db::orZero(DaoQueryDouble(db, "Select iif(Count(*)>0,Sum(f*" + column +
                                                           "),0) From PX Where Mk = '4' And " +
                                                           codes + " And " + months));
    }
    if (fn[1] == 'd' && fn[0] != 'f') result = -result;
  } else {
    if (!calc->MakeCodeCondition(codes, "KNO", "-")) return -1;
    if (!MakeMonthCondition(calc, months, monthKind)) return -1;
    if (!bindFile()) return -1;
    platform::db::Database* db = calc->GetCurrentDatabase();
    const bool debit = fn[1] == 'j';
    auto addBalance = [&](double x) {
      x = RoundTo(x, decimals);
      if (debit && x > 1e-6) result += x;
      if (!debit && x < -1e-6) result -= x;
    };
    // One read of the counted rows: each code's values in date order.
    // Codes of digits and separators (as codes are written) are summed
    // from it, each with its sub-accounts, which follow it in code order.
    // Empty (NULL) amounts are left out, as Sum() leaves them out.
    struct Values {
      std::vector<double> values;
    };
    const auto groups = LedgerSumByCode<Values>(
        db, "PX", "F*" + column, " WHERE MK = '4' AND " + codes + " AND " + months,
        [](Values& v, const platform::db::PreparedStatement& st) {
          if (!st.isNull(2)) v.values.push_back(st.getDouble(2));
        });
    auto trimmed = [](std::string code) {
      while (!code.empty() && code.back() == ' ') code.pop_back();
      return code;
    };
    bool plain = true;
    for (const auto& g : groups)
      plain = plain && StrAllInSet(trimmed(g.kno), "0123456789-");
    if (plain) {
      for (std::size_t i = 0; i < groups.size(); ++i) {
        const std::string account = trimmed(groups[i].kno);
        double x = 0;
        for (std::size_t j = i; j < groups.size(); ++j) {
          const std::string code = trimmed(groups[j].kno);
          if (j > i && code.compare(0, account.size() + 1, account + "-") != 0) break;
          for (double v : groups[j].sums.values) x += v;
        }
        addBalance(x);
      }
    } else {
      std::vector<std::string> accounts;
      {
        QZ_Dbset rs(0, 0, 1, db);
        rs.m_strTextName = {"Expr1000"};
        rs.Open("SELECT DISTINCT RTRIM(KNO) FROM PX WHERE MK = '4' AND " + codes + " AND " +
                months);
        for (; !rs.IsEOF(); rs.MoveNext()) accounts.push_back(rs.m_strValue[0]);
      }
      for (const std::string& account : accounts) {
        std::string one = "\"" + account + "\"";
        if (!calc->MakeCodeCondition(one, "KNO", "-")) return -1;
        addBalance(platform::db::orZero(DaoQueryDouble(db, "Select iif(Count(*)>0,SUM(F*" + column +
                                                               "),0) FROM PX WHERE MK = '4' AND " +
                                                               one + " AND " + months)));
      }
    }
  }
  if (!std::isfinite(result)) result = 0;
  result = RoundTo(result, decimals);
  *value = NumberText(result);
  *type = kCalcTypeNumber;
  return 1;
}
