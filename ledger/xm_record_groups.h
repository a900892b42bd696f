#pragma once
// Sums of the ledger records per account code from one read of a record
// table (PX, or P0 of the double-entry module), for the engine's sums over
// many accounts: balances and turnovers, month turnovers, interest and the
// ledger formula functions.

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/qz_data.h"
#include "platform/db/collation.h"
#include "platform/db/prepared_statement.h"

// The sums of the records of one account code, accumulated in the order a
// grouped query ("Group By KNO") reads them through the index on (KNO, T):
// the rows of the code in date order, rows of one date in the order they
// were written. Sums of floating-point amounts depend on that order in
// their last bits; keeping it keeps every figure as it was.
template <class Sums>
struct LedgerCodeGroup {
  std::string kno;    // the code as its last row (in that order) holds it
  std::string lastT;  // the date of the last row added
  bool dirty = false; // a row came before an earlier-dated one: read again
  Sums sums{};
};

// The key under which the text collation takes codes as equal, for the
// common case: trailing blanks dropped, ASCII letters lowered. Codes that
// the collation still takes as one after this are merged afterwards.
inline void LedgerGroupKey(std::string_view kno, std::string* key) {
  while (!kno.empty() && kno.back() == ' ') kno.remove_suffix(1);
  key->assign(kno);
  for (char& c : *key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
}

// Reads the record table once, in the order its rows were written (one
// sequential pass, whatever the order of the codes), and sums the rows per
// account code with add(sums, statement): `columns` are read after KNO (0)
// and T (1). Returns the codes in code order (the text collation's). Where
// the rows of a code are not in date order in the file (a record entered
// for an earlier date later), that code's rows are read again with one query
// in (KNO, T) order for all such codes, so that every sum adds the same
// values in the same order as a grouped query over the index would.
template <class Sums, class Add>
std::vector<LedgerCodeGroup<Sums>> LedgerSumByCode(platform::db::Database* db, const std::string& table,
                                                const std::string& columns,
                                                const std::string& where, Add add) {
  using Group = LedgerCodeGroup<Sums>;
  std::vector<Group> groups;
  std::unordered_map<std::string, std::size_t> at;
  std::string key;
  {
    platform::db::PreparedStatement st(
        *db, "Select KNO,T," + columns + " From " + table + where + " Order By rowid");
    while (st.step()) {
      const std::string_view kno = st.getTextView(0);
      const std::string_view t = st.getTextView(1);
      LedgerGroupKey(kno, &key);
      auto found = at.find(key);
      if (found == at.end()) {
        found = at.emplace(key, groups.size()).first;
        groups.emplace_back();
        groups.back().lastT.assign(t);
      }
      Group& g = groups[found->second];
      if (g.dirty) continue;
      if (platform::db::compareText(t, g.lastT) < 0) {
        g.dirty = true;
        continue;
      }
      if (g.lastT != t) g.lastT.assign(t);
      if (g.kno != kno) g.kno.assign(kno);
      add(g.sums, st);
    }
  }
  auto byCode = [](const Group& a, const Group& b) {
    return platform::db::compareText(a.kno, b.kno) < 0;
  };
  std::stable_sort(groups.begin(), groups.end(), byCode);
  // Codes the collation takes as one group are summed together.
  std::vector<Group> merged;
  for (Group& g : groups) {
    if (!merged.empty() && platform::db::compareText(merged.back().kno, g.kno) == 0)
      merged.back().dirty = true;
    else
      merged.push_back(std::move(g));
  }
  std::vector<std::string> reread;
  for (Group& g : merged)
    if (g.dirty) {
      reread.push_back(SqlQuote(g.kno));
      g.sums = {};
    }
  if (!reread.empty()) {
    std::string in;
    for (std::size_t i = 0; i < reread.size(); ++i) in += (i ? "," : "") + reread[i];
    platform::db::PreparedStatement st(
        *db, "Select KNO,T," + columns + " From " + table + where +
                 (where.empty() ? " Where" : " And") + " KNO In (" + in + ") Order By KNO,T");
    std::size_t i = 0;
    while (st.step()) {
      const std::string_view kno = st.getTextView(0);
      while (i < merged.size() && platform::db::compareText(merged[i].kno, kno) < 0) ++i;
      if (i == merged.size()) break;
      Group& g = merged[i];
      g.kno.assign(kno);
      add(g.sums, st);
    }
  }
  return merged;
}

