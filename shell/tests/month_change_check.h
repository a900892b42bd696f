#pragma once
// What the journal module answers when a business month's start is moved,
// for the month dialog's tests: the move is refused, with the module's
// message, when a saved entry lies between the old and the new date.

#include <algorithm>
#include <functional>
#include <string>

#include "foundation/dao_query.h"
#include "platform/db/database.h"
#include "platform/services/services.h"

namespace qzmonth_test {

// The answer read from the PX rows of `db` at the time of the question.
inline std::function<bool(int, const std::string&, const std::string&)> NoSavedEntryBetween(
    platform::db::Database* db) {
  return [db](int, const std::string& o, const std::string& w) {
    const std::string low = std::min(o, w), high = std::max(o, w);
    if (DaoQueryInt(db, "Select Count(*) From PX Where Cer<>'' And T>='" + low + "' And T<='" +
                            high + "'") == 0)
      return true;
    platform::messageBox("在修改的范围内已有单式账账簿记录，修改失败!", "");
    return false;
  };
}

}  // namespace qzmonth_test
