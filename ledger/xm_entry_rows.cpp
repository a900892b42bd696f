#include "ledger/xm_entry_rows.h"

#include <algorithm>
#include <cmath>

#include "foundation/dao_query.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_data.h"
#include "foundation/qz_dbset.h"
#include "foundation/qz_format.h"
#include "foundation/qz_month.h"
#include "foundation/qz_number.h"
#include "ledger/xm_data_type.h"
#include "platform/db/collation.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/null_value.h"
#include "platform/db/prepared_statement.h"
#include "platform/db/row_fingerprint.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"

namespace {

std::string RTrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The rows journal entry numbers: every row that is no opening row (no
// mark and row number 0 or none). Besides the rows numbered 1, 2, ... that
// is a marked row another program left with row number 0, below 0 or none:
// the books count it like any record, so the entry shows it and a save
// numbers it with the others.
//
// Only a row with a side, debit (F 1) or credit (F -1), is an entry row. The
// books count F times the amount, so a record another program left without
// a side counts as nothing (and one of another number as that many times
// its amount); the entry would show it as a debit or credit and its save
// would store it so. Such a record is neither shown nor replaced: it stays
// as stored. So is one whose record mark is not the one a save gives it
// ("0" for a counterpart item, mark 1, else "4"): the books count only mark
// "4", and a save would count or drop it.
const std::string kXmEntryRowNumber = "Not " + std::string(kXmOpeningRowSql) +
                                      " And (F=1 Or F=-1) And ((MK='0' And Trim(CER)='1') Or "
                                      "(MK='4' And (CER Is Null Or Trim(CER)<>'1')))";

// The rows an operator's entry treats as their own: those with the
// operator's code and those without one (records of files from before the
// operator column, or written by another program without it).
std::string OwnRows(const std::string& opno) {
  return "(Opno=" + SqlQuote(opno) + " Or Opno='' Or Opno Is Null)";
}

}  // namespace

void CEntryRow::Reset() { *this = CEntryRow(); }

bool CEntryRow::SameContent(const CEntryRow& o) const {
  return T == o.T && KNO == o.KNO && MRY == o.MRY && DZ == o.DZ && CER == o.CER && F == o.F &&
         std::fabs(NU - o.NU) < 0.000001 && std::fabs(MY - o.MY) < 0.000001;
}

void LoadEntryRows(const std::string& code, const std::string& monthOrDate,
                   std::vector<CEntryRow>& rows, platform::db::Database* db, bool byAccount) {
  // The mark is read without blanks on either side, as the balance
  // reconciliation reads it: " 1" written by another program is mark 1.
  std::string sql =
      "Select F,NU,MY,RTrim(T),RTrim(KNO),Rtrim(MRY),Trim(CER),RTrim(Opno),RTrim(DZ) From PX";
  if (byAccount)
    sql += " Where KNO=" + SqlQuote(code) + " And " + kXmEntryRowNumber +
           " And Left(T,6)=" + SqlQuote(monthOrDate) + " Order By T,RN";
  else
    sql += " Where " + kXmEntryRowNumber + " And T=" + SqlQuote(monthOrDate) + " And " +
           OwnRows(QzGetApp().GetOperatorNo()) + " Order By RN,KNO";
  QZ_Dbset rs(1, 2, 6, db);
  rs.m_strLongName = {"F"};
  rs.m_strDoubleName = {"NU", "MY"};
  rs.m_strTextName = {"Expr1003", "Expr1004", "Expr1005", "Expr1006", "Expr1007", "Expr1008"};
  rs.Open(sql);
  for (; !rs.IsEOF(); rs.MoveNext()) {
    CEntryRow r;
    r.F = static_cast<int>(rs.m_lValue[0]);
    // A peer may leave an amount or quantity empty (NULL); it counts as
    // nothing, as in the books, and is saved back as 0, never as the
    // reader's null marker.
    r.NU = platform::db::orZero(rs.m_dValue[0]);
    r.MY = platform::db::orZero(rs.m_dValue[1]);
    r.T = RTrim(rs.m_strValue[0]);
    r.KNO = RTrim(rs.m_strValue[1]);
    r.MRY = RTrim(rs.m_strValue[2]);
    r.CER = RTrim(rs.m_strValue[3]);
    r.OPNO = RTrim(rs.m_strValue[4]);
    r.DZ = RTrim(rs.m_strValue[5]);
    rows.push_back(r);
  }
}

const char* const kXmRowsChangedText =
    "没有存盘：您读入这些记录之后，它们已在别处（另一个窗口或另一个程序）被修改并存了盘。"
    "为免覆盖那些修改，本次什么也没有写，表中的内容保持不变。\n"
    "请记下您的改动，重新打开本文档读入最新的记录，再录入并存盘。";

namespace {

// The condition of the rows one save replaces: the rows the entry shows as
// the operator's own, those with the operator's code and those without one,
// so that a save replaces them rather than adding copies.
std::string EntryRowsWhere(const std::string& code, const std::string& monthOrDate, bool byAccount,
                           const std::string& opno) {
  return byAccount ? " Where KNO=" + SqlQuote(code) + " And " + kXmEntryRowNumber +
                         " And Left(T,6)=" + SqlQuote(monthOrDate) + " And " + OwnRows(opno)
                   : " Where T=" + SqlQuote(monthOrDate) + " And " + kXmEntryRowNumber + " And " +
                         OwnRows(opno);
}

// A fingerprint of every stored column of the rows, in a fixed order.
std::string StampOfRows(platform::db::Database* db, const std::string& where) {
  platform::db::PreparedStatement q(
      *db, "Select T,KNO,DZ,MRY,CER,F,NU,MY,MK,RN,TT From PX" + where + " Order By RN,T,KNO,MRY");
  std::string stamp = platform::db::FingerprintRows(q, 11);
  q.reset();
  return stamp;
}

}  // namespace

std::string EntryRowsStamp(const std::string& code, const std::string& monthOrDate,
                           platform::db::Database* db, bool byAccount) {
  try {
    return StampOfRows(db, EntryRowsWhere(code, monthOrDate, byAccount, QzGetApp().GetOperatorNo()));
  } catch (const platform::db::Error&) {
    return {};
  }
}

bool SaveEntryRows(const std::string& code, const std::string& monthOrDate,
                   const std::vector<CEntryRow>& rows, platform::db::Database* db, bool byAccount,
                   std::string* stamp, const std::function<std::string()>& refusal) {
  const std::string opno = QzGetApp().GetOperatorNo();
  const std::string where = EntryRowsWhere(code, monthOrDate, byAccount, opno);
  const std::string del = "Delete From PX" + where;
  std::unique_ptr<platform::db::Transaction> tx;
  try {
    // The write transaction waits a moment for another instance's save.
    tx = std::make_unique<platform::db::Transaction>(*db);
    // The transaction holds the write lock: nobody can change the rows
    // (or what the caller checks) between these looks and the delete.
    if (refusal) {
      const std::string why = refusal();
      if (!why.empty()) {
        tx.reset();
        platform::messageBox(why, "", platform::MsgButtons::Ok, platform::MsgIcon::Warning);
        return false;
      }
    }
    if (stamp && StampOfRows(db, where) != *stamp) {
      tx.reset();
      platform::messageBox(kXmRowsChangedText, "", platform::MsgButtons::Ok, platform::MsgIcon::Warning);
      return false;
    }
    db->execute(del);
  } catch (const platform::db::Error& e) {
    tx.reset();
    // Only another program holding the file is "someone saving"; any other
    // failure (a full disk) is said as what it is.
    platform::errorBox(platform::db::isBusy(e) ? std::string("有人正在存盘！")
                                               : "存盘失败，数据未作改动：" + e.message());
    return false;
  }
  try {
    // The business months as the write lock holds them: another program may
    // have moved them while this save waited for the file.
    std::vector<QzNameTriple> calendar;
    QzLoadMonths(calendar, db);
    // Checked once for all rows: over a calendar that places no date, the
    // damage is what the user has to mend, not the date.
    std::string damage;
    const bool placesDates = QzCheckMonths(calendar, 0, damage);
    // One prepared insert with bound values for all rows.
    platform::db::PreparedStatement insert(
        *db,
        "Insert Into PX(T,KNO,DZ,MRY,CER,F,NU,MY,MK,RN,TT,OPNO,LY,bz) "
        "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,'0','0')");
    int rn = 1;
    for (const CEntryRow& r : rows) {
      if (std::fabs(r.NU) + std::fabs(r.MY) < 0.00001) continue;
      const std::string date = byAccount ? r.T : monthOrDate;
      if (date.size() != 8) continue;
      if (!placesDates) throw platform::db::Error(0, damage, "");
      const int month = QzMonthOfCheckedDate(calendar, date);
      if (month < 1 || month > 12)
        throw platform::db::Error(0, "日期" + date + "不在本年度的业务月内。", "");
      std::string tt = StrFormat("%2d", month);
      if (tt[0] == ' ') tt[0] = '0';
      insert.bind(1, date);
      insert.bind(2, byAccount ? code : r.KNO);
      insert.bind(3, r.DZ);
      insert.bind(4, r.MRY);
      insert.bind(5, r.CER);
      insert.bind(6, r.F);
      insert.bind(7, RoundTo(r.NU, 4));
      insert.bind(8, RoundTo(r.MY, 2));
      insert.bind(9, r.CER == "1" ? "0" : "4");
      insert.bind(10, rn);
      insert.bind(11, tt);
      insert.bind(12, opno);
      insert.execute();
      ++rn;
    }
    const std::string saved = stamp ? StampOfRows(db, where) : std::string();
    tx->commit();
    if (stamp) *stamp = saved;
  } catch (const platform::db::Error& e) {
    tx.reset();
    platform::errorBox("存盘失败，数据未作改动：" + e.message());
    return false;
  }
  return true;
}

double MonthOpeningBalance(const std::string& code, const std::string& month,
                           platform::db::Database* db) {
  try {
    const std::string own = "MK='4' And KNO=" + SqlQuote(code);
    double sum = DaoQueryDouble(db, "Select iif(Count(*)>0,Sum(F*MY),0) From PX Where " + own +
                                        " And Not " + kXmDateNotDigitsSql + " And (Left(T,6)<" +
                                        SqlQuote(month) + " Or (Left(T,6)=" + SqlQuote(month) +
                                        " And " + kXmOpeningRowSql + "))");
    // A date another program wrote with separators ("2026-6-2") sorts below
    // every month in the text order: it counts by the day it names, as in
    // the books.
    platform::db::PreparedStatement rs(*db, "Select T,F*MY,Iif(" + std::string(kXmOpeningRowSql) +
                                                ",1,0) From PX Where " + own + " And " +
                                                kXmDateNotDigitsSql);
    while (rs.step()) {
      if (rs.isNull(1)) continue;
      const std::string key = XmDateKey(rs.getTextView(0)).substr(0, 6);
      const int c = platform::db::compareText(key, month);
      if (c < 0 || (c == 0 && rs.getInt64(2) != 0)) sum += rs.getDouble(1);
    }
    return sum;
  } catch (const platform::db::Error&) {
    return 0;
  }
}

// ---- grid rows into records ----

namespace {

std::string TrimBlanksOfCell(const std::string& s) {
  const auto a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// What a row without an amount holds, for the message that names it; empty
// when nothing was typed in it.
std::string DescribeUnsavedRow(const std::string& summary, const std::string& voucher,
                               const std::string& account, bool amountCells) {
  std::vector<std::string> parts;
  if (!voucher.empty()) parts.push_back("凭证号" + voucher);
  if (!summary.empty()) parts.push_back("摘要“" + summary + "”");
  if (!account.empty()) parts.push_back("账户“" + account + "”");
  if (parts.empty() && amountCells) parts.push_back("金额为零");
  std::string text;
  for (const std::string& p : parts) text += (text.empty() ? "" : "，") + p;
  return text;
}

}  // namespace

std::vector<XmRowFault> XmCollectEntryRows(std::vector<std::vector<std::string>>& cells,
                                           const XmEntryColumns& c, const XmRowContext& context,
                                           std::vector<CEntryRow>& out,
                                           std::vector<XmRowFault>* leftOut) {
  std::vector<XmRowFault> faults;
  auto cell = [&cells](std::size_t row, int column) -> std::string& {
    static std::string none;
    none.clear();
    if (column < 0 || static_cast<std::size_t>(column) >= cells[row].size()) return none;
    return cells[row][static_cast<std::size_t>(column)];
  };
  if (c.summary < 0 || c.voucher < 0) {
    for (std::size_t i = 0; i < cells.size(); ++i)
      faults.push_back({static_cast<int>(i), "没有摘要栏或凭证号栏"});
    return faults;
  }
  for (std::size_t i = 0; i < cells.size(); ++i) {
    CEntryRow r;
    r.MRY = cell(i, c.summary);
    const std::string typedVoucher = TrimBlanksOfCell(cell(i, c.voucher));
    std::string& voucher = cell(i, c.voucher);
    ZeroPadText(voucher, 4, 0);
    r.DZ = voucher;
    r.NU = c.quantity >= 0 ? StrToDouble(cell(i, c.quantity)) : 0.0;
    r.MY = c.debit >= 0 ? StrToDouble(cell(i, c.debit)) : 0.0;
    bool noAmount = false;
    if (std::fabs(r.MY) > 0.001) {
      r.F = 1;
    } else {
      if (c.credit >= 0) r.MY = StrToDouble(cell(i, c.credit));
      if (std::fabs(r.MY) > 0.001)
        r.F = -1;
      else if (std::fabs(r.NU) > 0.000001)
        r.F = 1;
      else
        noAmount = true;
    }
    // A row the save cannot keep: nothing to record. Blank rows are simply
    // empty; a row with something typed in it is named to the user.
    if (noAmount || std::fabs(r.NU) + std::fabs(r.MY) < 0.00001) {
      const bool amountCells = !TrimBlanksOfCell(cell(i, c.debit)).empty() ||
                               !TrimBlanksOfCell(cell(i, c.credit)).empty() ||
                               !TrimBlanksOfCell(cell(i, c.quantity)).empty();
      // The voucher as rewritten, or as typed when that gave none ("0").
      const std::string shownVoucher = r.DZ.empty() ? typedVoucher : r.DZ;
      const std::string held = DescribeUnsavedRow(TrimBlanksOfCell(r.MRY), shownVoucher,
                                                   TrimBlanksOfCell(cell(i, c.account)), amountCells);
      if (leftOut && !held.empty()) leftOut->push_back({static_cast<int>(i), held});
      continue;
    }
    bool auxiliary = false;
    std::string reason;
    // The summary column holds 40 bytes: a longer summary is refused, never cut.
    if (platform::text::gbkWidth(r.MRY) > 40) {
      faults.push_back({static_cast<int>(i), "摘要超过40个字节（20个汉字）"});
      continue;
    }
    if (context && !context(static_cast<int>(i), r, &auxiliary, &reason)) {
      faults.push_back({static_cast<int>(i), reason});
      continue;
    }
    if (auxiliary && r.MY * r.NU < 0) {
      faults.push_back({static_cast<int>(i), "金额与数量（外币）的符号相反"});
      continue;
    }
    out.push_back(r);
  }
  return faults;
}

std::string XmFaultMessage(const std::vector<XmRowFault>& faults) {
  std::string text = "下列数据行有错，不能存盘：";
  for (const XmRowFault& f : faults)
    text += StrFormat("\n第%d行：%s", f.row + 1, f.reason);
  return text;
}

std::string XmLeftOutMessage(const std::vector<XmRowFault>& leftOut) {
  std::string text = "下列数据行没有金额，没有存盘：";
  for (const XmRowFault& f : leftOut) text += StrFormat("\n第%d行：%s", f.row + 1, f.reason);
  return text;
}

bool XmClearRowFaults(std::vector<std::string>& rowMarks) {
  bool cleared = false;
  for (std::string& marks : rowMarks)
    for (char& flag : marks)
      if (flag == kXmSaveFaultFlag) {
        flag = '0';
        cleared = true;
      }
  return cleared;
}

void XmShowRowFaults(const std::vector<XmRowFault>& faults, int column,
                     std::vector<std::string>& rowMarks) {
  for (const XmRowFault& f : faults) {
    const auto row = static_cast<std::size_t>(f.row);
    if (column >= 0 && row < rowMarks.size() &&
        static_cast<std::size_t>(column) < rowMarks[row].size()) {
      char& flag = rowMarks[row][static_cast<std::size_t>(column)];
      if (flag == '0') flag = kXmSaveFaultFlag;
    }
  }
  platform::messageBox(XmFaultMessage(faults), "", platform::MsgButtons::Ok,
                       platform::MsgIcon::Warning);
}

// ---- the grid rules ----

std::string XmCellNumber(double x, int precision) {
  std::string out;
  for (char ch : FormatNumber(x, 0, 0, precision, 0))
    if (ch != ',') out += ch;
  return out;
}

double XmProduct(double a, double b) {
  const double x = a * b;
  if (!std::isfinite(x) || x == 0) return x;
  // 15 significant digits: the noise of the multiplication (the 17th) goes,
  // every decimal the factors can carry stays.
  const int whole = static_cast<int>(std::floor(std::log10(std::fabs(x)))) + 1;
  return RoundTo(x, std::max(0, 15 - whole));
}

std::string XmLoadedRate(double my, double nu) {
  if (std::fabs(nu) <= 0.0000001) return {};
  return XmCellNumber(my / nu, 6);
}

std::string XmMarkText(const std::string& cell) {
  if (cell == "0") return "本账达";
  if (cell == "1") return "对方达";
  if (cell == "2") return "双方达";
  return {};
}

bool XmIsFlagged(const std::string& flags, int column) {
  return column >= 0 && static_cast<std::size_t>(column) < flags.size() &&
         flags[static_cast<std::size_t>(column)] != '0';
}

namespace {

// The recalculation; `exactRate`, when given, is the rate table's rate, of
// which the rate cell shows only 6 decimals: the amount is made from it.
XmRecalc RecalculateCells(XmAmountCells& v, XmChangedCell changed, const double* exactRate) {
  constexpr double kTiny = 0.0000001;
  XmRecalc done;
  double quantity = v.hasQuantity ? StrToDouble(v.quantity) : 0.0;
  double rate = exactRate ? *exactRate : v.hasRate ? StrToDouble(v.rate) : 0.0;
  double debit = v.hasDebit ? StrToDouble(v.debit) : 0.0;
  double credit = v.hasCredit ? StrToDouble(v.credit) : 0.0;
  // 1. A negative rate turns positive.
  if (rate < 0) {
    rate = -rate;
    if (v.hasRate) {
      v.rate = XmCellNumber(rate, 6);
      done.rate = true;
    }
  }
  // 2 and 3. One side empties the other.
  if (changed == XmChangedCell::Debit && v.hasCredit && std::fabs(debit) > kTiny) {
    v.credit.clear();
    credit = 0;
    done.credit = true;
  }
  if (changed == XmChangedCell::Credit && v.hasDebit && std::fabs(credit) > kTiny) {
    v.debit.clear();
    debit = 0;
    done.debit = true;
  }
  // 4. Quantity and amount give the rate.
  if ((changed == XmChangedCell::Quantity || changed == XmChangedCell::Debit ||
       changed == XmChangedCell::Credit) &&
      v.hasRate && std::fabs(quantity) > kTiny) {
    const double amount = std::fabs(debit) > kTiny ? debit : credit;
    rate = amount / quantity;
    if (rate < 0) rate = 0;
    v.rate = XmCellNumber(rate, 6);
    done.rate = true;
  }
  // 5. Quantity and rate give the amount, with the exact rate. Without a
  // rate column there is no rate to multiply, and the amount stays.
  if ((changed == XmChangedCell::Quantity || changed == XmChangedCell::Rate) && v.hasRate &&
      v.hasDebit && v.hasCredit) {
    const double amount = XmProduct(rate, quantity);
    if (std::fabs(credit) > kTiny) {
      v.credit = XmCellNumber(amount, 2);
      done.credit = true;
    } else {
      v.debit = XmCellNumber(amount, 2);
      done.debit = true;
    }
  }
  return done;
}

}  // namespace

XmRecalc XmRecalculate(XmAmountCells& v, XmChangedCell changed) {
  return RecalculateCells(v, changed, nullptr);
}

bool XmFillRate(XmAmountCells& v, double rate) {
  if (!v.hasRate || !v.rate.empty()) return false;
  if (std::fabs(rate) < 0.000001) return false;
  v.rate = XmCellNumber(rate, 6);
  // Without a quantity the amount typed stays (rate times nothing would
  // clear it). With one, the amount is the table's rate times it: a rate
  // such as 5213.47 for a million won has eight decimals, and the cell's
  // six (0.005213) would make ten million won 52130 instead of 52134.70.
  const double quantity = v.hasQuantity ? StrToDouble(v.quantity) : 0.0;
  if (std::fabs(quantity) > 0.0000001) RecalculateCells(v, XmChangedCell::Rate, &rate);
  return true;
}
