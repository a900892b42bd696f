/*
 * Runs SQL text and copies the current record into typed value arrays. Open resolves the column
 * names to indexes once, and a move that lands on a record refills the arrays through
 * DoFieldExchange. The database is borrowed, so it must outlive an open set; the recordset is
 * owned and released by Close.
 */
#include "foundation/qz_dbset.h"

namespace db = platform::db;

namespace {

void trimTrailingWhite(std::string& s) {
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\r' || s[n - 1] == '\n' ||
                   s[n - 1] == '\v' || s[n - 1] == '\f'))
    --n;
  s.resize(n);
}

}  // namespace

// Counts must not be negative, as the casts would turn -1 into a huge size.
QZ_Dbset::QZ_Dbset(int nLongs, int nDoubles, int nTexts, db::Database* database)
    : m_nLongs(nLongs),
      m_nDoubles(nDoubles),
      m_nTexts(nTexts),
      m_lValue(static_cast<std::size_t>(nLongs), 0),
      m_dValue(static_cast<std::size_t>(nDoubles), 0.0),
      m_strValue(static_cast<std::size_t>(nTexts)),
      m_strLongName(static_cast<std::size_t>(nLongs)),
      m_strDoubleName(static_cast<std::size_t>(nDoubles)),
      m_strTextName(static_cast<std::size_t>(nTexts)),
      m_nFields(nLongs + nDoubles + nTexts),
      m_pDatabase(database) {}

QZ_Dbset::~QZ_Dbset() { Close(); }

void QZ_Dbset::Open(const std::string& sql) {
  Close();
  if (!m_pDatabase) throw db::Error(db::errc::kNotOpen, "数据库没有打开。", sql);
  // Kept local until every name is bound, so a throw leaves this object closed.
  auto rs = std::make_unique<db::Recordset>(*m_pDatabase);
  rs->open(sql);
  auto bind = [&](const std::vector<std::string>& names, std::vector<int>& cols) {
    cols.clear();
    for (const auto& name : names) cols.push_back(rs->fieldIndex(name));
  };
  bind(m_strLongName, m_longCol);
  bind(m_strDoubleName, m_doubleCol);
  bind(m_strTextName, m_textCol);
  m_rs = std::move(rs);
  // An empty result leaves the arrays with their earlier values, so test IsEOF before reading
  // them.
  if (!m_rs->isEof()) DoFieldExchange();
}

void QZ_Dbset::Close() { m_rs.reset(); }

bool QZ_Dbset::IsOpen() const { return m_rs != nullptr; }

bool QZ_Dbset::IsEOF() const { return !m_rs || m_rs->isEof(); }

void QZ_Dbset::MoveNext() {
  if (!m_rs) throw db::Error(db::errc::kNoCurrentRecord, "没有当前记录。");
  m_rs->moveNext();
  // Past the last record the arrays still hold that record's values.
  if (!m_rs->isEof()) DoFieldExchange();
}

void QZ_Dbset::MoveLast() {
  if (!m_rs) throw db::Error(db::errc::kNoCurrentRecord, "没有当前记录。");
  m_rs->moveLast();
  DoFieldExchange();
}

long QZ_Dbset::GetRecordCount() const { return m_rs ? m_rs->recordCount() : 0; }

void QZ_Dbset::DoFieldExchange() {
  // The index lists take their length from the name arrays, which therefore must not outgrow the
  // value arrays.
  for (std::size_t i = 0; i < m_longCol.size(); ++i) m_lValue[i] = m_rs->getLong(m_longCol[i]);
  for (std::size_t i = 0; i < m_doubleCol.size(); ++i) m_dValue[i] = m_rs->getDouble(m_doubleCol[i]);
  for (std::size_t i = 0; i < m_textCol.size(); ++i) {
    m_strValue[i] = m_rs->getText(m_textCol[i]);
    trimTrailingWhite(m_strValue[i]);
  }
}
