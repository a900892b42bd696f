#include "platform/db/dialect.h"

#include "platform/db/ddl.h"

namespace platform::db {

// Minimal form: only data-definition statements are translated.
std::string translateSql(std::string_view sql) { return translateDdl(sql); }

}  // namespace platform::db
