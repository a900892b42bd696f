/*
 * Rewrites Access-style data definition statements into ones SQLite runs, and hands every other
 * statement back as it came. A statement is cut once into a flat token list; the translators then
 * check its shape by index and build the new SQL from the tokens' written text, so the caller's
 * own quoting survives wherever a name is copied over. Column definitions of CREATE TABLE, ALTER
 * TABLE ADD and ALTER COLUMN go through one routine, which makes them accept the same types.
 * Malformed input ends in an Error that carries the whole statement. No state is kept between
 * calls.
 */
#include "platform/db/ddl.h"

#include <cctype>
#include <optional>
#include <vector>

#include "platform/db/collation.h"
#include "platform/db/error.h"
#include "platform/text/numbers.h"

namespace platform::db {

namespace {

enum class DdlKind { Word, Name, String, Number, Punct };

// Both spellings are kept because they serve different ends: text goes back into the output with
// its quotes, name is used where the bare identifier is compared, combined or quoted anew. For [My
// Table] text has the brackets and name is My Table.
struct DdlToken {
  DdlKind kind;
  std::string text;  // as written
  std::string name;  // identifier without its quotes (Word and Name)
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Bytes from 0x80 up count as word characters, so a name in a multi-byte encoding stays one token.
// The cast comes first because isalnum is undefined for negative char values.
bool isDdlWordChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || c == '$' || u >= 0x80;
}

// Folds ASCII letters only and ignores the locale, so the bytes of multi-byte names pass through
// unchanged.
std::string upperDdl(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  return out;
}

// Being noreturn, it lets callers use a value right after the check that guards it, and lets a
// function that returns a string end in a call to it.
[[noreturn]] void fail(std::string_view sql, const std::string& why) {
  throw Error(errc::kSyntax, "数据定义语句中的语法错误：" + why + "。", std::string(sql));
}

// The order of the tests matters: quotes come first, so that blanks, commas and parentheses inside
// them are never seen as syntax, and digits come before words, so that a token starting with a
// digit is a Number. Whatever matches nothing becomes a one-character Punct.
std::vector<DdlToken> tokenize(std::string_view sql) {
  std::vector<DdlToken> out;
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (isBlank(c)) {
      ++i;
      continue;
    }
    if (c == '[' || c == '"' || c == '`') {
      const char close = c == '[' ? ']' : c;
      std::size_t j = i + 1;
      std::string name;
      while (j < sql.size()) {
        if (sql[j] == close) {
          // A doubled quote stands for one quote inside the name, so "a""b" is named a"b. Brackets
          // have no such escape: the first ] ends the name.
          if (close != ']' && j + 1 < sql.size() && sql[j + 1] == close) {
            name += close;
            j += 2;
            continue;
          }
          break;
        }
        name += sql[j++];
      }
      // The scan stops on the closing quote, so reaching the end of the text means that it was
      // never closed.
      if (j >= sql.size()) fail(sql, "名称的引号未结束");
      out.push_back({DdlKind::Name, std::string(sql.substr(i, j + 1 - i)), name});
      i = j + 1;
      continue;
    }
    if (c == '\'') {
      std::size_t j = i + 1;
      while (j < sql.size()) {
        if (sql[j] == '\'') {
          // Steps over both quotes of a doubled pair, so 'it''s' stays one token. The text is kept
          // as written, doubling included, and can go straight back into SQL.
          if (j + 1 < sql.size() && sql[j + 1] == '\'') {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      if (j >= sql.size()) fail(sql, "文本常量的引号未结束");
      out.push_back({DdlKind::String, std::string(sql.substr(i, j + 1 - i)), {}});
      i = j + 1;
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t j = i;
      while (j < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '.')) ++j;
      out.push_back({DdlKind::Number, std::string(sql.substr(i, j - i)), {}});
      i = j;
      continue;
    }
    if (isDdlWordChar(c)) {
      std::size_t j = i;
      while (j < sql.size() && isDdlWordChar(sql[j])) ++j;
      std::string w(sql.substr(i, j - i));
      out.push_back({DdlKind::Word, w, w});
      i = j;
      continue;
    }
    out.push_back({DdlKind::Punct, std::string(1, c), {}});
    ++i;
  }
  while (!out.empty() && out.back().kind == DdlKind::Punct && out.back().text == ";") out.pop_back();
  // Trailing semicolons are gone by now, which the exact token counts below rely on. One in the
  // middle stays as a token, and CREATE TABLE, for one, refuses what follows its closing
  // parenthesis.
  return out;
}

// upperWord must be given in capitals. Quoted names never match, so a column called [Primary] is
// not taken for the start of a constraint.
bool isWord(const DdlToken& t, std::string_view upperWord) {
  return t.kind == DdlKind::Word && upperDdl(t.text) == upperWord;
}

bool isPunct(const DdlToken& t, char c) { return t.kind == DdlKind::Punct && t.text.size() == 1 && t.text[0] == c; }

bool isIdentifier(const DdlToken& t) { return t.kind == DdlKind::Word || t.kind == DdlKind::Name; }

// Doubles inner quotes, so that any name, even one with a blank or a period, is a single SQLite
// identifier.
std::string quoteName(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string quoteString(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

// Puts tokens back together as written, with one blank between them except around commas and
// inside parentheses. An opening parenthesis also sticks to the word before it: PRIMARY KEY ( ID )
// becomes PRIMARY KEY(ID), a fixed form that translateCreateTable searches for.
std::string join(const std::vector<DdlToken>& tokens, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to && i < tokens.size(); ++i) {
    const bool tight = isPunct(tokens[i], ',') || isPunct(tokens[i], ')') ||
                       (i > from && (isPunct(tokens[i - 1], '(') || isPunct(tokens[i - 1], ',') ||
                                     (isPunct(tokens[i], '(') && isIdentifier(tokens[i - 1]))));
    if (!out.empty() && !tight) out += ' ';
    out += tokens[i].text;
  }
  return out;
}

// Splits tokens[from, to) at the commas outside parentheses.
std::vector<std::pair<std::size_t, std::size_t>> splitTopLevel(const std::vector<DdlToken>& t,
                                                               std::size_t from, std::size_t to) {
  // There is always at least one part, and an empty item yields a part whose two ends are equal.
  // The items of "A LONG,,B LONG" give three parts, the middle one empty, which lets the caller
  // report the stray comma.
  std::vector<std::pair<std::size_t, std::size_t>> parts;
  int depth = 0;
  std::size_t start = from;
  for (std::size_t i = from; i < to; ++i) {
    if (isPunct(t[i], '(')) ++depth;
    else if (isPunct(t[i], ')')) --depth;
    else if (depth == 0 && isPunct(t[i], ',')) {
      parts.emplace_back(start, i);
      start = i + 1;
    }
  }
  parts.emplace_back(start, to);
  return parts;
}

// Index of the ')' matching the '(' at `open`, or npos.
std::size_t matchParen(const std::vector<DdlToken>& t, std::size_t open) {
  // `open` must be the index of a '(' token, so the depth is 1 after the first step and returns to
  // 0 only at its partner.
  int depth = 0;
  for (std::size_t i = open; i < t.size(); ++i) {
    if (isPunct(t[i], '(')) ++depth;
    else if (isPunct(t[i], ')') && --depth == 0) return i;
  }
  return std::string::npos;
}

enum class JetType { Long, Short, Double, Single, Text, Memo, Date, Bit, Byte, Currency, Binary, Counter };

// Expects the word in capitals. INTEGER and INT are the 32-bit type here, the 16-bit one being
// SHORT or SMALLINT, and FLOAT is double precision while REAL is single.
std::optional<JetType> jetType(const std::string& w) {
  static const std::pair<const char*, JetType> kTypes[] = {
      {"LONG", JetType::Long},         {"INTEGER", JetType::Long},      {"INT", JetType::Long},
      {"INTEGER4", JetType::Long},     {"SHORT", JetType::Short},       {"SMALLINT", JetType::Short},
      {"INTEGER2", JetType::Short},    {"DOUBLE", JetType::Double},     {"FLOAT", JetType::Double},
      {"FLOAT8", JetType::Double},     {"NUMBER", JetType::Double},     {"IEEEDOUBLE", JetType::Double},
      {"SINGLE", JetType::Single},     {"REAL", JetType::Single},       {"FLOAT4", JetType::Single},
      {"IEEESINGLE", JetType::Single}, {"CHAR", JetType::Text},         {"TEXT", JetType::Text},
      {"VARCHAR", JetType::Text},      {"CHARACTER", JetType::Text},    {"STRING", JetType::Text},
      {"ALPHANUMERIC", JetType::Text}, {"NCHAR", JetType::Text},        {"NVARCHAR", JetType::Text},
      {"MEMO", JetType::Memo},         {"LONGTEXT", JetType::Memo},     {"LONGCHAR", JetType::Memo},
      {"NOTE", JetType::Memo},         {"NTEXT", JetType::Memo},        {"DATETIME", JetType::Date},
      {"DATE", JetType::Date},         {"TIME", JetType::Date},         {"TIMESTAMP", JetType::Date},
      {"BIT", JetType::Bit},           {"BOOLEAN", JetType::Bit},       {"LOGICAL", JetType::Bit},
      {"LOGICAL1", JetType::Bit},      {"YESNO", JetType::Bit},         {"BYTE", JetType::Byte},
      {"TINYINT", JetType::Byte},      {"INTEGER1", JetType::Byte},     {"CURRENCY", JetType::Currency},
      {"MONEY", JetType::Currency},    {"BINARY", JetType::Binary},     {"VARBINARY", JetType::Binary},
      {"LONGBINARY", JetType::Binary}, {"OLEOBJECT", JetType::Binary},  {"GENERAL", JetType::Binary},
      {"IMAGE", JetType::Binary},      {"COUNTER", JetType::Counter},   {"AUTOINCREMENT", JetType::Counter},
      {"IDENTITY", JetType::Counter},
  };
  for (const auto& [name, type] : kTypes)
    if (w == name) return type;
  return std::nullopt;
}

struct Column {
  std::string text;     // translated definition
  std::string name;     // unquoted
  bool counter = false;
};

// Translates one column definition tokens[from, to).
Column translateColumn(std::string_view sql, const std::vector<DdlToken>& t, std::size_t from,
                       std::size_t to) {
  // The checks run before each index is used, so a range that is empty or holds only a name fails
  // here rather than reading past its end.
  if (from >= to || !isIdentifier(t[from])) fail(sql, "缺少字段名");
  Column col;
  col.name = t[from].name;
  const std::string qname = quoteName(col.name);
  if (from + 1 >= to || t[from + 1].kind != DdlKind::Word) fail(sql, "字段 " + col.name + " 缺少类型");
  const auto type = jetType(upperDdl(t[from + 1].text));
  if (!type) fail(sql, "未知的字段类型 " + t[from + 1].text);
  std::size_t i = from + 2;
  // -1 means that no length was given; a text column then gets 255 below.
  int size = -1;
  if (i < to && isPunct(t[i], '(')) {
    const std::size_t close = matchParen(t, i);
    if (close == std::string::npos || close >= to) fail(sql, "括号不匹配");
    // Only a single number between the parentheses counts as a length. NUMBER(10,2) has three
    // tokens there, so they are skipped and the column is a plain DOUBLE, while a text type in
    // that form is refused.
    if (close == i + 2 && t[i + 1].kind == DdlKind::Number) {
      int n = 0;
      std::size_t used = 0;
      // The number must be used up whole: a token such as 10a is a Number to the tokenizer, but
      // parsing stops before its end.
      if (!platform::text::parseInt(t[i + 1].text, n, &used) || used != t[i + 1].text.size() || n <= 0)
        fail(sql, "字段 " + col.name + " 的长度无效");
      size = n;
    } else if (*type == JetType::Text) {
      fail(sql, "字段 " + col.name + " 的长度无效");
    }
    i = close + 1;
  }
  std::string decl;
  bool text = false;
  switch (*type) {
    case JetType::Long: decl = "LONG"; break;
    case JetType::Short: decl = "SHORT"; break;
    case JetType::Double: decl = "DOUBLE"; break;
    case JetType::Single: decl = "SINGLE"; break;
    case JetType::Text:
      if (size < 0) size = 255;
      if (size > 255) fail(sql, "字段 " + col.name + " 的长度超过 255");
      decl = "TEXT(" + platform::text::formatInt(size) + ")";
      text = true;
      break;
    case JetType::Memo: decl = "LONGTEXT"; text = true; break;
    case JetType::Date: decl = "DATETIME"; break;
    case JetType::Bit: decl = "BIT"; break;
    case JetType::Byte: decl = "BYTE"; break;
    case JetType::Currency: decl = "CURRENCY"; break;
    case JetType::Binary: decl = "LONGBINARY"; break;
    case JetType::Counter:
      // SQLite accepts AUTOINCREMENT only on a column declared exactly INTEGER PRIMARY KEY, hence
      // INTEGER here and not the LONG of other 32-bit fields.
      decl = "INTEGER PRIMARY KEY AUTOINCREMENT";
      col.counter = true;
      break;
  }
  // The remaining constraints, without Jet's compression option and, for a
  // counter, without its own PRIMARY KEY (already part of the declaration).
  std::vector<DdlToken> rest;
  for (std::size_t k = i; k < to; ++k) {
    if (isWord(t[k], "WITH") && k + 1 < to &&
        (isWord(t[k + 1], "COMPRESSION") || isWord(t[k + 1], "COMP"))) {
      ++k;
      continue;
    }
    if (col.counter && isWord(t[k], "PRIMARY") && k + 1 < to && isWord(t[k + 1], "KEY")) {
      // Also takes back a "CONSTRAINT name" already copied, which would otherwise be left with
      // nothing to name. ID COUNTER CONSTRAINT pk PRIMARY KEY comes out as "ID" INTEGER PRIMARY
      // KEY AUTOINCREMENT.
      if (!rest.empty() && rest.size() >= 2 && isWord(rest[rest.size() - 2], "CONSTRAINT"))
        rest.resize(rest.size() - 2);
      ++k;
      continue;
    }
    rest.push_back(t[k]);
  }
  col.text = qname + " " + decl;
  if (text) {
    col.text += " COLLATE ";
    col.text += kTextCollation;
    // SQLite does not enforce the n of TEXT(n) itself, so the limit is a CHECK calling the layer's
    // own function with the value, the length and the column name as a string. Memo fields get the
    // collation but no limit.
    if (*type == JetType::Text) {
      col.text += " CHECK(";
      col.text += kFitsFunction;
      col.text += "(" + qname + "," + platform::text::formatInt(size) + "," + quoteString(col.name) + "))";
    }
  }
  // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on
  // "literal" + string temporaries.
  if (!rest.empty()) {
    col.text += ' ';
    col.text += join(rest, 0, rest.size());
  }
  return col;
}

// Tells a table constraint from a column by its first word, so a column with one of these names
// has to be quoted.
bool startsTableConstraint(const DdlToken& t) {
  return isWord(t, "CONSTRAINT") || isWord(t, "PRIMARY") || isWord(t, "UNIQUE") ||
         isWord(t, "FOREIGN") || isWord(t, "CHECK");
}

// Columns and constraints are gathered apart and written columns first, since SQLite wants table
// constraints after all the columns.
std::string translateCreateTable(std::string_view sql, const std::vector<DdlToken>& t) {
  // CREATE TABLE name ( items )
  if (t.size() < 5 || !isIdentifier(t[2]) || !isPunct(t[3], '(')) fail(sql, "CREATE TABLE 的格式不对");
  const std::size_t close = matchParen(t, 3);
  if (close == std::string::npos) fail(sql, "括号不匹配");
  // `close` matches the first parenthesis, so it must be the last token; table options or a second
  // statement are refused.
  if (close + 1 != t.size()) fail(sql, "语句结束之后还有字符");
  std::vector<Column> columns;
  std::vector<std::string> constraints;
  for (auto [from, to] : splitTopLevel(t, 4, close)) {
    if (from >= to) fail(sql, "多余的逗号");
    if (startsTableConstraint(t[from])) {
      constraints.push_back(join(t, from, to));
      continue;
    }
    columns.push_back(translateColumn(sql, t, from, to));
  }
  int counters = 0;
  for (const auto& c : columns) counters += c.counter;
  // Each counter carries its own PRIMARY KEY, and a table can have only one.
  if (counters > 1) fail(sql, "一个表只能有一个自动编号字段");
  std::string out = "CREATE TABLE " + t[2].text + "(";
  bool first = true;
  for (const auto& c : columns) {
    if (!first) out += ",";
    out += c.text;
    first = false;
  }
  for (const auto& c : constraints) {
    // A primary key over the counter alone is the counter's own.
    if (counters == 1) {
      // Works on a capitalised copy; the constraint itself is written out in its own case.
      const std::string u = upperDdl(c);
      if (u.find("PRIMARY KEY") != std::string::npos) {
        for (const auto& col : columns) {
          std::string key(1, '(');
          key += upperDdl(col.name);
          key += ')';
          // For the counter Id the key is (ID), found in CONSTRAINT PK PRIMARY KEY(ID), and the
          // constraint is dropped because SQLite refuses a second primary key. A key over
          // (ID,NAME) does not contain it and fails.
          if (col.counter && u.find(key) != std::string::npos) goto skip;
        }
        fail(sql, "自动编号字段之外的主键不受支持");
      }
    }
    out += "," + c;
  skip:;
  }
  out += ")";
  return out;
}

// The caller has made sure that INDEX stands at position 1, or at 2 after UNIQUE, so skipping it
// needs no check.
std::string translateCreateIndex(std::string_view sql, const std::vector<DdlToken>& t) {
  // CREATE [UNIQUE] INDEX name ON table ( cols ) [WITH ...]
  std::size_t i = 1;
  bool unique = false;
  if (isWord(t[i], "UNIQUE")) {
    unique = true;
    ++i;
  }
  ++i;  // INDEX
  if (i + 3 >= t.size() || !isIdentifier(t[i]) || !isWord(t[i + 1], "ON") || !isIdentifier(t[i + 2]) ||
      !isPunct(t[i + 3], '('))
    fail(sql, "CREATE INDEX 的格式不对");
  const DdlToken& index = t[i];
  const DdlToken& table = t[i + 2];
  const std::size_t open = i + 3;
  const std::size_t close = matchParen(t, open);
  if (close == std::string::npos) fail(sql, "括号不匹配");
  for (std::size_t k = close + 1; k < t.size(); ++k) {
    if (isWord(t[k], "WITH") || isWord(t[k], "IGNORE") || isWord(t[k], "DISALLOW") || isWord(t[k], "NULL"))
      continue;
    // An index made WITH PRIMARY becomes a UNIQUE one, as SQLite cannot add a primary key to a
    // table that exists. The other accepted option words leave no trace in the result.
    if (isWord(t[k], "PRIMARY")) {
      unique = true;
      continue;
    }
    fail(sql, "索引选项 " + t[k].text + " 不受支持");
  }
  // The index name is built from the bare names, so [T] and T lead to the same index, while the
  // table and the columns keep their written form.
  return std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX " +
         quoteName(sqliteIndexName(table.name, index.name)) + " ON " + table.text + "(" +
         join(t, open + 1, close) + ")";
}

std::string translateAlterTable(std::string_view sql, const std::vector<DdlToken>& t) {
  // ALTER TABLE name ADD [COLUMN] def | DROP [COLUMN] name
  if (t.size() < 5 || !isIdentifier(t[2])) fail(sql, "ALTER TABLE 的格式不对");
  std::size_t i = 4;
  if (isWord(t[3], "ADD")) {
    if (isWord(t[i], "CONSTRAINT") || isWord(t[i], "PRIMARY") || isWord(t[i], "UNIQUE") || isWord(t[i], "FOREIGN"))
      fail(sql, "ALTER TABLE ADD CONSTRAINT 不受支持");
    if (isWord(t[i], "COLUMN")) ++i;
    // Commas inside parentheses do not split, so ADD c NUMBER(10,2) is still one field.
    if (splitTopLevel(t, i, t.size()).size() != 1) fail(sql, "一次只能添加一个字段");
    const Column col = translateColumn(sql, t, i, t.size());
    // SQLite cannot add a PRIMARY KEY column to an existing table, and a counter always is one.
    if (col.counter) fail(sql, "不能向已有的表添加自动编号字段");
    return "ALTER TABLE " + t[2].text + " ADD COLUMN " + col.text;
  }
  if (isWord(t[3], "DROP")) {
    if (isWord(t[i], "CONSTRAINT")) fail(sql, "ALTER TABLE DROP CONSTRAINT 不受支持");
    if (isWord(t[i], "COLUMN")) ++i;
    // Nothing may follow the name. The count is tested first, so t[i] is not read when the
    // statement ends at COLUMN.
    if (i + 1 != t.size() || !isIdentifier(t[i])) fail(sql, "ALTER TABLE DROP 的格式不对");
    return "ALTER TABLE " + t[2].text + " DROP COLUMN " + t[i].text;
  }
  // ALTER TABLE t ALTER ends here too: a caller has to try parseAlterColumn first and rebuild the
  // table itself.
  fail(sql, "ALTER TABLE " + t[3].text + " 不受支持");
}

}  // namespace

// Looks at the first word only, without tokenizing, so other statements pass cheaply and cannot
// fail here over their quotes.
bool isDdl(std::string_view sql) {
  std::size_t i = 0;
  while (i < sql.size() && isBlank(sql[i])) ++i;
  std::size_t j = i;
  while (j < sql.size() && isDdlWordChar(sql[j])) ++j;
  const std::string w = upperDdl(sql.substr(i, j - i));
  return w == "CREATE" || w == "ALTER" || w == "DROP";
}

// Gives nullopt for anything that is not an ALTER TABLE ... ALTER of at least six tokens, such as
// ALTER TABLE t ALTER c LONG. Once the form is recognised, a bad definition throws instead.
std::optional<AlterColumn> parseAlterColumn(std::string_view sql) {
  if (!isDdl(sql)) return std::nullopt;
  const std::vector<DdlToken> t = tokenize(sql);
  if (t.size() < 6 || !isWord(t[0], "ALTER") || !isWord(t[1], "TABLE") || !isIdentifier(t[2]) ||
      !isWord(t[3], "ALTER"))
    return std::nullopt;
  std::size_t i = 4;
  if (isWord(t[i], "COLUMN")) ++i;
  if (i + 1 >= t.size() || !isIdentifier(t[i])) fail(sql, "ALTER COLUMN 的格式不对");
  // Check the definition now, so that a bad one fails before any work.
  translateColumn(sql, t, i, t.size());
  // The definition goes out in its original Access form, not translated, while the table and
  // column names are without quotes.
  return AlterColumn{t[2].name, t[i].name, join(t, i, t.size())};
}

// SQLite keeps index names in one space for the whole file, where two tables may each want an
// index of the same name. Creating and dropping must both build the name here: index A on T is
// "T.A" in either case.
std::string sqliteIndexName(std::string_view table, std::string_view index) {
  // Jet names cannot hold a period, so "table.index" is unique.
  return std::string(table) + "." + std::string(index);
}

// The whole statement is tokenized before its kind is known, so an unclosed quote throws even in
// forms that are otherwise returned unchanged, such as DROP TABLE or CREATE VIEW.
std::string translateDdl(std::string_view sql) {
  if (!isDdl(sql)) return std::string(sql);
  const std::vector<DdlToken> t = tokenize(sql);
  // With two tokens certain, t[0] and t[1] can be read below without further checks.
  if (t.size() < 2) fail(sql, "语句不完整");
  if (isWord(t[0], "CREATE")) {
    if (isWord(t[1], "TABLE")) return translateCreateTable(sql, t);
    if (isWord(t[1], "INDEX") || (isWord(t[1], "UNIQUE") && t.size() > 2 && isWord(t[2], "INDEX")))
      return translateCreateIndex(sql, t);
    return std::string(sql);
  }
  if (isWord(t[0], "ALTER") && isWord(t[1], "TABLE")) return translateAlterTable(sql, t);
  if (isWord(t[0], "DROP") && isWord(t[1], "INDEX")) {
    // DROP INDEX name ON table
    if (t.size() != 5 || !isIdentifier(t[2]) || !isWord(t[3], "ON") || !isIdentifier(t[4]))
      fail(sql, "DROP INDEX 的格式不对");
    // The table is needed only to find the index's full name; SQLite's own DROP INDEX takes no ON
    // clause.
    return "DROP INDEX " + quoteName(sqliteIndexName(t[4].name, t[2].name));
  }
  return std::string(sql);
}

}  // namespace platform::db
