#pragma once
// Form templates: the user-editable layout of every table of the program.
//
// A template belongs to a document kind (nFlag) and has a number (nForm)
// within it; one template of a kind is current. It holds a title, its
// columns (CQzFormFormula), the blocks of its column head (CQzFormTopWord)
// and the fields of its page head and foot (CQzFormHeadNote), stored in the
// year data file's tables QzFormList, QzFormFormula, QzFormTopWord and
// QzFormHeadNote.
//
// A column is described by its spec text, up to six fields joined by "/":
//   caption / TYPE / ALIGN / flags / scale / formula
// TYPE is "STRING", "MDBSTRING" or "NUMBER"; ALIGN "LEFT", "MID" or "RIGHT";
// flags are two digits, the total mode (0 none, 1 vertical sum, 2 computed
// across the row; NUMBER columns only) then the column kind (0 fixed,
// 1 formula, 2 computed); scale is the decimal exponent of shown numbers;
// the formula is the rest of the text and may itself hold "/".
//
// Storage: every statement runs with fail-on-error, and database errors
// (platform::db::Error) reach the caller. Storing a whole template
// (StoreWhole), each Save* operation and DeleteStored are each one
// transaction, so a failure leaves the stored rows as they were. Texts wider
// than their columns (counted as the double-byte code page counts them) are
// refused before anything is written, with an Error of code
// platform::db::errc::kFieldTooSmall whose message names the text.

#include <string>
#include <vector>

namespace platform::db {
class Database;
}

// Column kinds (second flag digit).
inline constexpr int kQzColumnFixed = 0;     // filled by the document's data
inline constexpr int kQzColumnFormula = 1;   // formula column
inline constexpr int kQzColumnComputed = 2;  // computed for every body row

// Widths of the stored text columns.
inline constexpr int kQzFormTitleWidth = 200;     // QzFormList.sFna
inline constexpr int kQzFormSpecWidth = 200;      // QzFormFormula.sFormula
inline constexpr int kQzFormTopWordWidth = 100;   // QzFormTopWord.sWords
inline constexpr int kQzFormNoteWidth = 20;       // QzFormHeadNote.sNote
inline constexpr int kQzFormNoteWordsWidth = 200; // QzFormHeadNote.sWords

// The most column-head rows (nTopNum) and head or foot field rows (nRow
// 0 .. 14) a template can have.
inline constexpr int kQzFormMaxTopRows = 10;
inline constexpr int kQzFormMaxNoteRows = 15;

// One column of a template.
class CQzFormFormula {
 public:
  CQzFormFormula() = default;
  CQzFormFormula(const CQzFormFormula&) = default;
  CQzFormFormula& operator=(const CQzFormFormula&) = default;
  virtual ~CQzFormFormula() = default;

  bool operator==(const CQzFormFormula& o) const;
  bool operator!=(const CQzFormFormula& o) const { return !(*this == o); }

  void Set(int type, int fact, int less, int more, std::string formula);

  // Splits sFormula into its fields. Absent or empty fields keep their
  // defaults: caption "", TYPE "MDBSTRING", ALIGN "LEFT", kind 0, formula "",
  // scale 0, total mode 1. A flags field of exactly two characters gives the
  // total mode and the kind; any other gives the kind from its last
  // character. A character that is not a digit reads as 0. A TYPE that does
  // not begin with "NUMBER" has total mode 0.
  void ParseSpec(std::string& caption, std::string& type, std::string& align, int& kind,
                 std::string& formula, int& scale, int& totalMode) const;

  // Writes sFormula from the fields: an empty TYPE is "STRING", an empty
  // ALIGN "LEFT", a kind outside 0..2 is 0, the total mode counts only for a
  // TYPE beginning with "NUMBER". A column of kind 1 or 2 carries no data
  // code: nType keeps only its shown flag (nType / 100 * 100).
  void BuildSpec(const std::string& caption, const std::string& type, const std::string& align,
                 int kind, const std::string& formula, int scale, int totalMode);

  // nType % 100 is the column code; nType >= 100 means the column is shown.
  int nType = 0;
  // Display width * 100 + edit-box width, in characters.
  int nFact = 0;
  int nLess = 0;  // least decimals shown
  int nMore = 0;  // most decimals shown
  std::string sFormula;  // the column text
};

// One block of the column head: columns nCol1..nCol2 (1-based among the
// shown columns) by head rows nRow1..nRow2, inclusive.
class CQzFormTopWord {
 public:
  CQzFormTopWord() = default;
  CQzFormTopWord(const CQzFormTopWord&) = default;
  CQzFormTopWord& operator=(const CQzFormTopWord&) = default;
  virtual ~CQzFormTopWord() = default;

  bool operator==(const CQzFormTopWord& o) const;
  bool operator!=(const CQzFormTopWord& o) const { return !(*this == o); }

  void Set(int col1, int row1, int col2, int row2, std::string words);

  int nCol1 = 0;
  int nRow1 = 0;
  int nCol2 = 0;
  int nRow2 = 0;
  std::string sWords;
};

// One field of the page head or foot.
class CQzFormHeadNote {
 public:
  CQzFormHeadNote() = default;
  CQzFormHeadNote(const CQzFormHeadNote&) = default;
  CQzFormHeadNote& operator=(const CQzFormHeadNote&) = default;
  virtual ~CQzFormHeadNote() = default;

  bool operator==(const CQzFormHeadNote& o) const;
  bool operator!=(const CQzFormHeadNote& o) const { return !(*this == o); }

  void Set(int isTail, int row, int colPecent, int isUse, int isSystem, std::string note,
           std::string words);

  int bIsTail = 0;     // 0 head, 1 foot
  int nRow = 0;        // 0-based row of its side
  int nColPecent = 0;  // edit-box length * 100 + position in percent (0..99)
  int bIsUse = 0;      // printed in overprint mode
  int bIsSystem = 0;   // the document supplies the text
  std::string sNote;   // prompt
  std::string sWords;  // display content
};

// A whole template.
class CQzFormTemplate {
 public:
  CQzFormTemplate() = default;
  CQzFormTemplate(const CQzFormTemplate&) = default;
  CQzFormTemplate& operator=(const CQzFormTemplate&) = default;
  virtual ~CQzFormTemplate() = default;

  // Compares everything but the database.
  bool operator==(const CQzFormTemplate& o) const;
  bool operator!=(const CQzFormTemplate& o) const { return !(*this == o); }

  // Sets the database and the key; touches nothing stored.
  void Bind(platform::db::Database* db, int flag, int form);

  // Reads sFna, nOpen and nTopNum of (nFlag, nForm): 1 found, 0 not. An
  // empty number reads as 0, and nTopNum is held to 1 .. kQzFormMaxTopRows.
  int LoadListRow();
  // Makes sure the kind has exactly one current template (the lowest
  // numbered of several) and sets nForm to it; stores the template held in
  // memory as template 0 when the kind has none.
  void SelectCurrent();
  // SelectCurrent, then LoadListRow.
  int LoadCurrent();
  // Replace the arrays with the stored rows; return their count. Empty
  // numbers read as 0.
  int LoadFormulas();
  int LoadTopWords();
  int LoadHeadNotes();

  // Inserts the QzFormList row.
  void InsertListRow();
  // Replace the stored rows of the template with the arrays.
  void SaveFormulas();
  void SaveTopWords();
  void SaveHeadNotes();
  // Stores a new template whole (list row, columns, head blocks, fields)
  // in one transaction. To rewrite a stored template, run DeleteStored (or
  // delete its list row) and StoreWhole inside one platform::db::Transaction.
  void StoreWhole();

  // The number of columns shown (those whose type keeps its shown flag).
  int ShownColumnCount() const;

  // 1 + the largest nRow of the notes of `side` (0 head, 1 foot) that count,
  // 0 when none counts; a note counts when `all` is set or it is in use,
  // and only on a row 0 .. kQzFormMaxNoteRows - 1 (one placed further, by
  // another program, stays in the template but is not laid out).
  int NextNoteRow(int side, bool all) const;

  // sFna with a leading tab when bTabMark is set.
  std::string GetStoredTitle() const;
  // Strips one leading tab into bTabMark and keeps the rest in sFna.
  void SetStoredTitle(const std::string& stored);

  // Deletes every stored row of that template, its page setup included, in
  // one transaction.
  static void DeleteStored(int flag, int form, platform::db::Database* db);

  platform::db::Database* pDatabase = nullptr;  // not owned
  int nFlag = 0;
  int nForm = 0;
  std::string sFna;
  int nOpen = 0;
  int nTopNum = 0;
  bool bTabMark = false;
  std::vector<CQzFormFormula> arFormula;
  std::vector<CQzFormTopWord> arTopWord;
  std::vector<CQzFormHeadNote> arHeadNote;

 private:
  // Throw kFieldTooSmall, naming the text, when a text is too wide for its
  // column.
  void CheckListRow() const;
  void CheckFormulas() const;
  void CheckTopWords() const;
  void CheckHeadNotes() const;
  void InsertListRowUnchecked();
  void SaveFormulasUnchecked();
  void SaveTopWordsUnchecked();
  void SaveHeadNotesUnchecked();
};
