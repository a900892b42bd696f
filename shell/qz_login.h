#pragma once
// The decisions of the login (the open-data-file dialog), kept apart from
// its widgets so that they can be tested alone.

#include <string>
#include <vector>

#include "platform/db/database.h"

// The operator entry preselected in the dialog's operator list: `entries`
// are the list's texts ("code name", ordered by code), `remembered` the
// code of the last login. The first entry that begins with the remembered
// code is taken; without one (or without a remembered code) the second
// entry when there are several (the first is normally the system operator
// "101"), else none (-1). `focusPassword` tells whether the focus goes to
// the password edit.
struct QzOperatorChoice {
  int index = -1;
  bool focusPassword = false;
};
QzOperatorChoice QzChooseOperatorEntry(const std::vector<std::string>& entries,
                                       const std::string& remembered);

// The data-version rows of a year file: (9133, 1) gives the format mark
// (its CsNa), the data version (the first 4 characters of its CsVal) and
// the revision (the rest); (9133, 2) the program that wrote the file.
// Without row (9133, 1) mark, version and revision are -1.
struct QzDataVersion {
  int mark = -1;
  int version = -1;
  int revision = -1;
  std::string writer;
};
QzDataVersion QzReadDataVersion(platform::db::Database* db);
// Reads a version text ("%-4d%d") into version and revision.
void QzParseDataVersion(const std::string& value, int& version, int& revision);

// How a file's data version compares with the program's.
enum class QzVersionVerdict {
  kSame,   // opens
  kOlder,  // the operator is asked whether to upgrade it
  kNewer,  // refused
};
QzVersionVerdict QzCompareDataVersion(const QzDataVersion& file, int version, int revision);

// The message of a verdict other than kSame, naming the writer.
std::string QzDataVersionMessage(QzVersionVerdict verdict, const std::string& writer);

// The check code of a year file as the environment's file checks give it:
// 1 when the file passes, else the negative code. `ext` is the data-file
// extension expected (a path with another extension sets it).
int QzCheckYearFile(const std::string& path, const std::string& ext);
