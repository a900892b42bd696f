#pragma once
// The reads and writes of the code-table engine (qz_data.h): records of
// long, double and text columns in select-list order, a count or maximum
// read as one int, and the inserts and deletes whose refusal the engine
// finds out by counting afterwards.

#include <memory>
#include <string>
#include <vector>

namespace platform::db {
class Database;
}

namespace qz_data_access {

// A forward-reading query whose columns are the engine's fields: first the
// longs, then the doubles, then the texts, by position. Texts are read
// without trailing white space; NULL values read as the null markers of the
// database layer (1246576928, -9.123e19, the empty text). Errors are
// platform::db::Error.
class Records {
 public:
  Records(platform::db::Database* db, int longs, int doubles, int texts);
  ~Records();
  Records(const Records&) = delete;
  Records& operator=(const Records&) = delete;

  void open(const std::string& sql);
  bool isEof() const;
  void moveNext();
  // Reads to the last record; recordCount() then counts them all.
  void moveLast();
  int recordCount() const;
  // Copies the current record's values.
  void read(std::vector<long>& longs, std::vector<double>& doubles,
            std::vector<std::string>& texts) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The first column of the first row as an int; 0 when there is no row.
int QueryInt(platform::db::Database* db, const std::string& sql);

// Runs an insert or delete whose row the database may refuse: a refused row
// (a duplicate key, a value too long or of the wrong kind for its column)
// is simply not written and the caller counts afterwards. Any other
// failure (a locked or full file, a broken statement) is raised as
// platform::db::Error: it is not a refusal.
void ExecuteRefusable(platform::db::Database* db, const std::string& sql);

}  // namespace qz_data_access
