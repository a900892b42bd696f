// Reading, writing, choosing and deleting stored form templates.

#include <algorithm>
#include <cstdint>
#include <string>

#include "forms/qz_form_template.h"
#include "foundation/dao_query.h"
#include "foundation/qz_dbset.h"
#include "foundation/qz_format.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/null_value.h"
#include "platform/text/gbk.h"

namespace {

// A text between single quotes, every embedded quote doubled.
std::string quoted(const std::string& text) {
  // Doubling keeps a quote inside the text from ending the SQL literal: it's becomes 'it''s'.
  // Texts must pass through here before they are put into a statement.
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  out += '\'';
  return out;
}

// Turns a null or closed database into one kNotOpen error, so the operations below stop before
// running any SQL. The reference is borrowed; the caller keeps ownership.
platform::db::Database& need(platform::db::Database* db) {
  if (db == nullptr || !db->isOpen())
    throw platform::db::Error(platform::db::errc::kNotOpen, "模板所在的数据库没有打开。");
  return *db;
}

// Refuses a text wider than its column before anything is written. The
// message names the text (its start, when long) and both widths; `shown` is
// the text as the user knows it (a title without its marker).
void checkWidth(const std::string& text, int width, const std::string& what,
                const std::string& shown) {
  const int have = platform::text::gbkWidth(text);
  if (have <= width) return;
  // Only the name in the message is shortened; the widths reported are those of the whole text. A
  // smaller size after the cut shows that something was dropped, which the ellipsis then marks.
  std::string name = platform::text::cutToWidth(shown, 40);
  if (name.size() < shown.size()) name += "…";
  throw platform::db::Error(
      platform::db::errc::kFieldTooSmall,
      StrFormat("%s“%s”太长：最多 %d 个字节（一个汉字占两个字节），现有 %d 个字节。", what, name,
                width, have));
}

void checkWidth(const std::string& text, int width, const std::string& what) {
  checkWidth(text, width, what, text);
}

// A number column of a template row; another program may have left it
// empty, which the recordset gives as its null marker and counts as 0.
int number(const QZ_Dbset& rs, int i) {
  return platform::db::orZero(rs.m_lValue[static_cast<size_t>(i)]);
}

}  // namespace

// ---- width checks ----

void CQzFormTemplate::CheckListRow() const {
  // The width is that of the stored form, so a marked title loses one place to its tab, while the
  // message shows the title without it.
  checkWidth(GetStoredTitle(), kQzFormTitleWidth, "模板标题", sFna);
}

void CQzFormTemplate::CheckFormulas() const {
  // The message counts columns from 1, although the array index and the stored nCol start at 0.
  for (std::size_t i = 0; i < arFormula.size(); ++i)
    checkWidth(arFormula[i].sFormula, kQzFormSpecWidth,
               StrFormat("第 %d 栏的栏目定义", static_cast<int>(i) + 1));
}

void CQzFormTemplate::CheckTopWords() const {
  for (const CQzFormTopWord& w : arTopWord) checkWidth(w.sWords, kQzFormTopWordWidth, "表头文字");
}

void CQzFormTemplate::CheckHeadNotes() const {
  for (const CQzFormHeadNote& n : arHeadNote) {
    checkWidth(n.sNote, kQzFormNoteWidth, "字域提示");
    checkWidth(n.sWords, kQzFormNoteWordsWidth, "字域“" + n.sNote + "”的显示内容");
  }
}

// ---- loading ----

int CQzFormTemplate::LoadListRow() {
  // Cleared before the query, so a missing row leaves no title or settings of a previously loaded
  // template behind.
  nOpen = 0;
  nTopNum = 0;
  sFna.clear();
  bTabMark = false;
  QZ_Dbset rs(2, 0, 1, &need(pDatabase));
  rs.m_strLongName[0] = "nOpen";
  rs.m_strLongName[1] = "nTopNum";
  // The trimmed title has no alias, so it is fetched under the name the engine generates for an
  // expression. The number follows the position in the SELECT list counted from 0: first here,
  // hence 1000, and fifth in LoadFormulas, hence 1004. Moving the column means changing this name
  // too.
  rs.m_strTextName[0] = "Expr1000";
  rs.Open(StrFormat("SELECT Trim(sFna),nOpen,nTopNum FROM QzFormList WHERE nFlag=%d AND nForm=%d",
                    nFlag, nForm));
  if (rs.IsEOF()) return 0;
  nOpen = number(rs, 0);
  // The column heads take 1 .. kQzFormMaxTopRows rows: with none the form
  // could neither be laid out nor have its properties changed.
  nTopNum = std::clamp(number(rs, 1), 1, kQzFormMaxTopRows);
  SetStoredTitle(rs.m_strValue[0]);
  return 1;
}

// May write to the database as well as read it. For a kind with no templates, the caller must have
// filled the title, head row count and arrays beforehand, because they are what gets stored.
void CQzFormTemplate::SelectCurrent() {
  platform::db::Database& db = need(pDatabase);
  if (DaoQueryInt(&db, StrFormat("SELECT Count(*) FROM QzFormList WHERE nFlag=%d", nFlag)) == 0) {
    // The first template of a kind gets number 0, is current and carries no title marker, whatever
    // these members held before.
    nOpen = 1;
    nForm = 0;
    bTabMark = false;
    StoreWhole();
    return;
  }
  // Ordered, so that of several current templates the lowest numbered one
  // stays current whatever order the engine would return them in.
  QZ_Dbset rs(1, 0, 0, &db);
  rs.m_strLongName[0] = "nForm";
  rs.Open(StrFormat("SELECT nForm FROM QzFormList WHERE nFlag=%d AND nOpen = 1 Order By nForm",
                    nFlag));
  // Templates exist but none is marked current: number 0 is chosen. The recordset is closed first,
  // so it is not open on the table while the update runs.
  if (rs.IsEOF()) {
    rs.Close();
    nForm = 0;
    db.execute(StrFormat("Update QzFormList Set nOpen = 1 WHERE nFlag=%d AND nForm=0", nFlag));
    return;
  }
  // Read before MoveNext, while the recordset still stands on the lowest numbered row.
  nForm = static_cast<int>(rs.m_lValue[0]);
  rs.MoveNext();
  // A second row means several templates are marked current. With 2, 5 and 7 marked, nForm becomes
  // 2 and the update below clears the mark on the others.
  const bool several = !rs.IsEOF();
  rs.Close();
  if (several)
    db.execute(StrFormat("Update QzFormList Set nOpen = 0 WHERE nFlag=%d AND nForm!=%d", nFlag,
                         nForm));
}

int CQzFormTemplate::LoadCurrent() {
  // Must come first: it sets the nForm by which LoadListRow looks up the row.
  SelectCurrent();
  return LoadListRow();
}

// The position in arFormula stands for the column number: rows arrive in nCol order and nCol
// itself is not kept. Stored columns 0, 1 and 3 become elements 0, 1 and 2, and the next save
// numbers them that way.
int CQzFormTemplate::LoadFormulas() {
  arFormula.clear();
  QZ_Dbset rs(4, 0, 1, &need(pDatabase));
  // The order of these names fixes the indexes passed to number() below, and those must match the
  // parameter order of Set.
  rs.m_strLongName = {"nType", "nFact", "nLess", "nMore"};
  rs.m_strTextName[0] = "Expr1004";
  rs.Open(StrFormat("Select nType,nFact,nLess,nMore,Trim(sFormula) From QzFormFormula "
                    "Where nFlag=%d And nForm=%d Order By nCol",
                    nFlag, nForm));
  for (; !rs.IsEOF(); rs.MoveNext()) {
    CQzFormFormula f;
    f.Set(number(rs, 0), number(rs, 1), number(rs, 2), number(rs, 3), rs.m_strValue[0]);
    arFormula.push_back(std::move(f));
  }
  return static_cast<int>(arFormula.size());
}

int CQzFormTemplate::LoadTopWords() {
  arTopWord.clear();
  QZ_Dbset rs(4, 0, 1, &need(pDatabase));
  rs.m_strLongName = {"nCol1", "nRow1", "nCol2", "nRow2"};
  rs.m_strTextName[0] = "Expr1004";
  // Blocks come from left to right, and from top to bottom within the same starting column.
  rs.Open(StrFormat("Select nCol1,nRow1,nCol2,nRow2,Trim(sWords) From QzFormTopWord "
                    "Where nFlag=%d And nForm=%d Order By nCol1,nRow1",
                    nFlag, nForm));
  for (; !rs.IsEOF(); rs.MoveNext()) {
    CQzFormTopWord w;
    w.Set(number(rs, 0), number(rs, 1), number(rs, 2), number(rs, 3), rs.m_strValue[0]);
    arTopWord.push_back(std::move(w));
  }
  return static_cast<int>(arTopWord.size());
}

int CQzFormTemplate::LoadHeadNotes() {
  arHeadNote.clear();
  QZ_Dbset rs(5, 0, 2, &need(pDatabase));
  rs.m_strLongName = {"bIsTail", "nRow", "nColPecent", "bIsUse", "bIsSystem"};
  rs.m_strTextName = {"Expr1005", "Expr1006"};
  // Sorts head before foot, then by row, then by position across the page. The last two digits of
  // nColPecent are the position; adding 100 keeps the leading zero, so 5 gives "05" and sorts
  // before 2030, which gives "30". The edit-box length plays no part in the order.
  rs.Open(StrFormat("Select bIsTail,nRow,nColPecent,bIsUse,bIsSystem,Trim(sNote),"
                    "Trim(sWords) From QzFormHeadNote Where nFlag=%d And nForm=%d Order By "
                    "bIsTail,nRow,Right(100+nColPecent,2)",
                    nFlag, nForm));
  for (; !rs.IsEOF(); rs.MoveNext()) {
    CQzFormHeadNote n;
    n.Set(number(rs, 0), number(rs, 1), number(rs, 2), number(rs, 3), number(rs, 4),
          rs.m_strValue[0], rs.m_strValue[1]);
    arHeadNote.push_back(std::move(n));
  }
  return static_cast<int>(arHeadNote.size());
}

// ---- storing ----

void CQzFormTemplate::InsertListRowUnchecked() {
  // Only inserts, so a row already stored under this key has to be removed beforehand, as
  // StoreWhole does. GetStoredTitle puts the tab marker back in front of the title.
  need(pDatabase).execute(
      StrFormat("Insert into QzFormList(nFlag,nForm,sFna,nOpen,nTopNum) Values(%d,%d,%s,%d,%d)",
                nFlag, nForm, quoted(GetStoredTitle()), nOpen, nTopNum));
}

// Neither checks widths nor opens a transaction; SaveFormulas and StoreWhole do both around it.
// Deleting first means that columns removed from the array also vanish from the table, and an
// empty array leaves none stored.
void CQzFormTemplate::SaveFormulasUnchecked() {
  platform::db::Database& db = need(pDatabase);
  db.execute(StrFormat("Delete From QzFormFormula WHERE nFlag=%d AND nForm=%d", nFlag, nForm));
  // The index is written as nCol, which is what LoadFormulas sorts by, so reordering the array
  // reorders the stored columns.
  for (std::size_t i = 0; i < arFormula.size(); ++i) {
    const CQzFormFormula& f = arFormula[i];
    db.execute(StrFormat("Insert into QzFormFormula("
                         "nFlag,nForm,nCol,nType,nFact,nLess,nMore,sFormula)"
                         "Values(%d,%d,%d,%d,%d,%d,%d,%s)",
                         nFlag, nForm, static_cast<int>(i), f.nType, f.nFact, f.nLess, f.nMore,
                         quoted(f.sFormula)));
  }
}

// Same contract as SaveFormulasUnchecked. No sequence number is stored, so the array order is lost
// and loading sorts the blocks by their first column and row.
void CQzFormTemplate::SaveTopWordsUnchecked() {
  platform::db::Database& db = need(pDatabase);
  db.execute(StrFormat("Delete From QzFormTopWord WHERE nFlag=%d AND nForm=%d", nFlag, nForm));
  for (const CQzFormTopWord& w : arTopWord)
    db.execute(StrFormat("Insert into QzFormTopWord("
                         "nFlag,nForm,nCol1,nRow1,nCol2,nRow2,sWords)"
                         "Values(%d,%d,%d,%d,%d,%d,%s)",
                         nFlag, nForm, w.nCol1, w.nRow1, w.nCol2, w.nRow2, quoted(w.sWords)));
}

void CQzFormTemplate::SaveHeadNotesUnchecked() {
  platform::db::Database& db = need(pDatabase);
  db.execute(StrFormat("Delete From QzFormHeadNote WHERE nFlag=%d AND nForm=%d", nFlag, nForm));
  for (const CQzFormHeadNote& n : arHeadNote)
    db.execute(StrFormat("Insert into QzFormHeadNote("
                         "nFlag,nForm,bIsTail,nRow,nColPecent,bIsUse,bIsSystem,sNote,sWords)"
                         "Values(%d,%d,%d,%d,%d,%d,%d,%s,%s)",
                         nFlag, nForm, n.bIsTail, n.nRow, n.nColPecent, n.bIsUse, n.bIsSystem,
                         quoted(n.sNote), quoted(n.sWords)));
}

void CQzFormTemplate::InsertListRow() {
  CheckListRow();
  InsertListRowUnchecked();
}

void CQzFormTemplate::SaveFormulas() {
  // Checked before the transaction starts, so a text that is too wide costs no database work.
  CheckFormulas();
  platform::db::Transaction tx(need(pDatabase));
  SaveFormulasUnchecked();
  // If an insert throws, this is not reached and the delete is undone together with the inserts
  // already made.
  tx.commit();
}

void CQzFormTemplate::SaveTopWords() {
  CheckTopWords();
  platform::db::Transaction tx(need(pDatabase));
  SaveTopWordsUnchecked();
  tx.commit();
}

void CQzFormTemplate::SaveHeadNotes() {
  CheckHeadNotes();
  platform::db::Transaction tx(need(pDatabase));
  SaveHeadNotesUnchecked();
  tx.commit();
}

void CQzFormTemplate::StoreWhole() {
  // All four checks run before the first statement, so a wide note is refused before even the list
  // row is touched.
  CheckListRow();
  CheckFormulas();
  CheckTopWords();
  CheckHeadNotes();
  platform::db::Database& db = need(pDatabase);
  platform::db::Transaction tx(db);
  // The template's list row is replaced, as its other rows are: another
  // program that found no template either may have stored it meanwhile,
  // and a second row would show it twice.
  db.execute(StrFormat("Delete From QzFormList WHERE nFlag=%d AND nForm=%d", nFlag, nForm));
  // The unchecked variants are used because the checks are done and this transaction covers all
  // four tables; the list row and its details become valid together at the commit.
  InsertListRowUnchecked();
  SaveFormulasUnchecked();
  SaveTopWordsUnchecked();
  SaveHeadNotesUnchecked();
  tx.commit();
}

// ---- deleting ----

void CQzFormTemplate::DeleteStored(int flag, int form, platform::db::Database* db) {
  // Does not choose a successor when the deleted template was the current one; the next
  // SelectCurrent on the kind does that.
  platform::db::Database& d = need(db);
  platform::db::Transaction tx(d);
  d.execute(StrFormat("Delete From QzFormList WHERE nFlag=%d And nForm=%d", flag, form));
  d.execute(StrFormat("Delete From QzFormFormula WHERE nFlag=%d And nForm=%d", flag, form));
  d.execute(StrFormat("Delete From QzFormTopWord WHERE nFlag=%d And nForm=%d", flag, form));
  d.execute(StrFormat("Delete From QzFormHeadNote WHERE nFlag=%d And nForm=%d", flag, form));
  // In the page setup tables the template number is held as text in SFIELDMODE, so it is compared
  // as a quoted string, '3' for template 3. Here RTrim also drops trailing blanks from the stored
  // value.
  d.execute(StrFormat("DELETE FROM FIELDWIDTH WHERE nFlag=%d AND RTrim(SFIELDMODE) = '%d'", flag,
                      form));
  d.execute(StrFormat("DELETE FROM QZPAGESET WHERE nFlag=%d AND SFIELDMODE='%d'", flag, form));
  d.execute(StrFormat("DELETE FROM QZFONT WHERE nFlag=%d AND SFIELDMODE='%d'", flag, form));
  tx.commit();
}
