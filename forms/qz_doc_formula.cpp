// Computed columns and number scaling of table documents.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "forms/qz_doc.h"
#include "formula/caculate_child.h"
#include "foundation/dao_query.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_number.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/framework/application.h"
#include "platform/services/services.h"

namespace {

bool IsNumberType(const std::string& type) { return type.compare(0, 6, "NUMBER") == 0; }

// Whether another program holds `db` at this moment: a read that does not
// wait fails as busy. The connection's wait is left at none.
bool HeldElsewhere(platform::db::Database& db) {
  db.setBusyTimeout(0);
  try {
    DaoQueryInt(&db, "Select Count(*) From sqlite_master");
  } catch (const platform::db::Error& e) {
    return platform::db::isBusy(e);
  }
  return false;
}

std::string WithoutCommas(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ',') out += c;
  return out;
}

// The expression of a cell variable. Cell texts come from users and data
// files, and a variable's expression is evaluated as a formula, so a cell
// must not be able to leave its literal: a text cell is quoted with its
// double quotes turned into the full-width "＂"; a number cell is passed
// only when it is a plain number, else it is empty.
std::string CellExpression(const std::string& cell, bool number) {
  if (number) {
    const std::string plain = WithoutCommas(cell);
    const bool hasDigit = std::any_of(plain.begin(), plain.end(),
                                      [](char c) { return c >= '0' && c <= '9'; });
    return hasDigit && IsNumberText(plain, -1, -1) ? plain : std::string();
  }
  std::string out = "\"";
  for (char c : cell) {
    if (c == '"')
      out += "＂";
    else
      out += c;
  }
  out += '"';
  return out;
}

// Reads an int as "%d" does at the start of the text: optional blanks and
// sign, then digits (clamped to the int range). False when no digit follows.
bool ReadInt(const std::string& text, int* value, std::size_t* digitsEnd = nullptr) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t start = i;
  long long v = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    if (v < INT_MAX) v = v * 10 + (text[i] - '0');
    ++i;
  }
  if (i == start) return false;
  v = std::min<long long>(v, INT_MAX);
  *value = static_cast<int>(negative ? -v : v);
  if (digitsEnd) *digitsEnd = i;
  return true;
}

// Reads a double as "%lf" does at the start of the text; 0 when none reads.
double ReadDouble(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size() && text[i] == '+') ++i;
  double v = 0;
  const auto r = std::from_chars(text.data() + i, text.data() + text.size(), v);
  return r.ec == std::errc() && std::isfinite(v) ? v : 0.0;
}

// v times 10 to the power of scale, taken as a shift of the decimal point
// in the shortest text that reads back as v (the number as it was typed or
// computed). Multiplying by 0.1, 0.01 ..., which no double holds exactly,
// can land just below a half that the rounding to the column's decimals
// then drops: 0.35 at scale -1 became 0.034999... and showed 0.03.
double ShiftDecimals(double v, int scale) {
  if (scale == 0 || v == 0 || !std::isfinite(v)) return v;
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  const std::string text(buf, r.ptr);
  const std::size_t e = text.find('e');
  int exponent = 0;
  if (r.ec == std::errc() && e != std::string::npos) {
    const char* from = text.data() + e + 1;
    if (*from == '+') ++from;
    if (std::from_chars(from, text.data() + text.size(), exponent).ec == std::errc() &&
        std::abs(exponent) < 1000 && std::abs(scale) < 1000) {
      const std::string shifted = text.substr(0, e) + "e" + std::to_string(exponent + scale);
      double out = 0;
      const auto s = std::from_chars(shifted.data(), shifted.data() + shifted.size(), out);
      if (s.ec == std::errc() && std::isfinite(out)) return out;
    }
  }
  return v * std::pow(10.0, scale);
}

}  // namespace

std::string CQzDoc::ExpandColumnRanges(const std::string& formula) {
  std::string text = formula;
  for (std::size_t colon; (colon = text.find(':')) != std::string::npos;) {
    const std::string left = text.substr(0, colon);
    const std::string right = text.substr(colon + 1);
    const std::size_t hash = left.rfind('#');
    if (hash == std::string::npos || hash + 1 >= left.size() || left[hash + 1] != 'c' ||
        left.size() < 3 || right.empty())
      break;
    // The start of the range is the number written between "#c" and ":".
    const std::string start = left.substr(hash + 2);
    const bool digitsOnly = !start.empty() && std::all_of(start.begin(), start.end(), [](char c) {
      return c >= '0' && c <= '9';
    });
    int a = 0, b = 0;
    std::size_t digitsEnd = 0;
    if (!digitsOnly || !ReadInt(start, &a) || right[0] < '0' || right[0] > '9' ||
        !ReadInt(right, &b, &digitsEnd))
      break;
    std::string last = right.substr(0, digitsEnd);
    // A range ends at the last shown column.
    const int most = std::max(m_nColNum, 1);
    if (b > most) {
      b = most;
      last = std::to_string(b);
    }
    a = std::max(a, 0);
    std::string out = left.substr(0, hash) + "(#c";
    for (int i = a; i < b; ++i) out += std::to_string(i) + "+#c";
    out += last + ")" + right.substr(digitsEnd);
    text = std::move(out);
  }
  return text;
}

bool CQzDoc::CompileColumnFormula(CCaculateChild& calc, std::vector<int>& columns,
                                  std::vector<std::string>& formulas, bool tell) {
  columns.clear();
  formulas.clear();
  for (int i = 0; i < m_nColNum && i < static_cast<int>(m_arColIndex.size()); ++i) {
    const int c = m_arColIndex[static_cast<std::size_t>(i)];
    if (c < 0 || c >= static_cast<int>(m_arKind.size()) || m_arKind[c] != kQzColumnComputed)
      continue;
    columns.push_back(i);
    formulas.push_back(c < static_cast<int>(m_arFormula.size()) ? m_arFormula[c] : std::string());
  }
  if (columns.empty() || m_arRows.empty()) return false;

  std::vector<int> keys(columns.size(), 0);
  for (std::size_t k = 0; k < formulas.size(); ++k) {
    std::string text = formulas[k];
    if (!calc.StripLineComment(text) || !calc.StripBlockComments(text, false) ||
        !calc.StripBlockComments(text, true)) {
      if (tell) {
        platform::Application* app = platform::Application::instance();
        platform::messageBox("栏公式：“" + formulas[k] + "”出错！", app ? app->title() : "",
                             platform::MsgButtons::Ok, platform::MsgIcon::Error);
      }
      return false;
    }
    keys[k] = calc.TakeSelector(text);
    formulas[k] = ExpandColumnRanges(text);
  }
  for (std::size_t j = 0; j < keys.size(); ++j)
    for (std::size_t h = j + 1; h < keys.size(); ++h)
      if (keys[h] < keys[j]) {
        std::swap(keys[h], keys[j]);
        std::swap(columns[h], columns[j]);
        std::swap(formulas[h], formulas[j]);
      }

  calc.m_vars.items.clear();
  for (int i = 0; i < m_nColNum; ++i) {
    const int c = i < static_cast<int>(m_arColIndex.size()) ? m_arColIndex[i] : -1;
    const bool number = c >= 0 && c < static_cast<int>(m_arType.size()) && IsNumberType(m_arType[c]);
    calc.m_vars.Add(CQzVarItem("#c" + std::to_string(i + 1), "", number ? 4 : 5, ""));
  }
  if (m_pDatabase) calc.BindDatabase(m_pDatabase->name());
  calc.Prepare();
  calc.m_bComments = true;
  calc.m_bSelectorFilter = true;
  calc.m_nFoundSelector = 0;
  return true;
}

void CQzDoc::CalcRowFormulas(CCaculateChild& calc, const std::vector<int>& columns,
                             const std::vector<std::string>& formulas,
                             std::vector<std::string>* row) {
  auto& vars = calc.m_vars.items;
  const std::size_t n = std::min(vars.size(), row->size());
  for (std::size_t i = 0; i < n; ++i) vars[i].expression = CellExpression((*row)[i], vars[i].type == 4);
  for (std::size_t i = n; i < vars.size(); ++i) vars[i].expression = CellExpression("", vars[i].type == 4);
  calc.m_nWantSelector = 0;
  calc.m_nFoundSelector = 0;
  for (std::size_t k = 0; k < columns.size() && k < formulas.size(); ++k) {
    const std::size_t p = static_cast<std::size_t>(columns[k]);
    if (p >= row->size()) continue;
    std::string text = (*row)[p];
    if (!formulas[k].empty()) {
      int type = 0;
      if (!calc.Calculate(text, type, formulas[k])) text.clear();
    }
    if (calc.m_nFoundSelector != calc.m_nWantSelector) continue;
    (*row)[p] = text;
    if (p < vars.size()) vars[p].expression = CellExpression(text, vars[p].type == 4);
  }
}

void CQzDoc::CalcFormulaColumns() {
  CCaculateChild calc;
  std::vector<int> columns;
  std::vector<std::string> formulas;
  if (!CompileColumnFormula(calc, columns, formulas)) return;
  // Once a formula has found the year file held by another program past the
  // usual wait, the rest of the rows do not wait for it again (a table of
  // many rows reading it would otherwise wait that long for each): their
  // readings fail at once and the busy file is said once.
  platform::db::Database* year = QzGetDatabase();
  if (year && !year->isOpen()) year = nullptr;
  struct Wait {
    platform::db::Database* db;
    int ms;
    bool busy = false;
    ~Wait() {
      if (db) db->setBusyTimeout(ms);
    }
  } wait{year, year ? year->busyTimeout() : 0};
  for (auto& row : m_arRows) {
    CalcRowFormulas(calc, columns, formulas, &row);
    if (year && !wait.busy && !calc.GetDatabaseMessage().empty()) {
      wait.busy = HeldElsewhere(*year);
      if (!wait.busy) year->setBusyTimeout(wait.ms);
    }
  }
  // The usual wait is back before the message runs.
  if (year) year->setBusyTimeout(wait.ms);
  wait.db = nullptr;
  if (wait.busy) {
    platform::Application* app = platform::Application::instance();
    platform::messageBox("数据库正被其他用户使用，请稍后再试。", app ? app->title() : "",
                         platform::MsgButtons::Ok, platform::MsgIcon::Warning);
  }
}

int CQzDoc::ApplyScaleFactors() {
  m_arScaled.resize(m_arRows.size(), 0);
  for (std::size_t r = 0; r < m_arRows.size(); ++r) {
    if (m_arScaled[r]) continue;
    std::vector<std::string>& row = m_arRows[r];
    for (int i = 0; i < m_nColNum && i < static_cast<int>(m_arColIndex.size()); ++i) {
      const int c = m_arColIndex[i];
      if (c < 0 || c >= static_cast<int>(m_arType.size()) || !IsNumberType(m_arType[c])) continue;
      if (static_cast<std::size_t>(i) >= row.size()) continue;
      const double v = ReadDouble(WithoutCommas(row[i]));
      const int scale = c < static_cast<int>(m_arScale.size()) ? m_arScale[c] : 0;
      const int more = c < static_cast<int>(m_arMore.size()) ? m_arMore[c] : 0;
      const double scaled = ShiftDecimals(v, scale);
      row[i] = std::isfinite(scaled) ? WithoutCommas(FormatNumber(scaled, 0, 0, more, 0)) : "";
    }
    m_arScaled[r] = 1;
  }
  return m_nColNum;
}
