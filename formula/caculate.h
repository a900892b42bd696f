#pragma once
// The evaluator of the program's formula language.
//
// A formula is a text such as  1+2*3,  iif(#a>0, "yes", "no")  or
// left("abcdef", 2). `CCaculate` evaluates one formula at a time and gives
// back a value and its type:
//
//   4    number: the value is a number text ("" reads as 0)
//   5    text
//   100  automatic: the formula was empty after comments were removed
//
// Numbers travel as texts between the steps of an evaluation. A number that
// an operator produces is written with up to six decimals, trailing zeros
// dropped and no separators; zero is the empty text (so 1-1 gives "" of
// type 4). A number written in the formula keeps its digits (007.50).
//
// Grammar, weakest binding first; binary levels are left-associative:
//   1  ||  &&
//   2  >  <  >=  <=  =  !=
//   3  +  -              (with a text operand: concatenation; "-" joins with "-")
//   4  *  /  %
//   5  ^                 (right-associative)
//   6  one prefix + - !
//   7  ( ... )  or  [ ... ]  (the bracket kinds need not match)
//   8  number, "quoted text", bare word (a text), #variable, name(arguments)
//
// Texts are UTF-8. Where the language counts or compares bytes it does so as
// the double-byte code page did: an ASCII character is one byte and any other
// character two (len, left, right, str, formatcode), and texts compare in GBK
// byte order. A cut never splits a character.
//
// Subclasses supply variables, further functions, settings and preparation
// through the virtual hooks. Every subclass must override `CreateSame`, so
// that function arguments are evaluated in an evaluator of its own class.
//
// Failures leave a negative error code in the object; `GetErrorText` turns it
// into the message shown to the user. One evaluator runs one evaluation at a
// time; arguments are evaluated in separate objects.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Error codes of the evaluator and of its built-in functions.
enum CaculateError {
  kCalcErrBracket = -1,         // "括号出错！"
  kCalcErrDivideByZero = -2,    // "除数为零！"
  kCalcErrNumber = -3,          // "数字出错！"
  kCalcErrBadName = -4,         // "函数名或变量名中有非法字符！"
  kCalcErrNoRightBracket = -5,  // "函数无右括号！"
  kCalcErrVariable = -6,        // "变量名出错！"
  kCalcErrFunction = -7,        // "函数名出错！"
  kCalcErrSymbol = -8,          // "符号出错！"
  kCalcErrOperator = -9,        // "运算符号出错！"
  kCalcErrPower = -10,          // "幂运算出错！"
  kCalcErrTooFewArgs = -11,     // "函数参数数目过少！"
  kCalcErrTooManyArgs = -12,    // "函数参数数目过多！"
  kCalcErrQuote = -13,          // "引号不配对！"
  kCalcErrType = -14,           // "数据类型不匹配！"
  kCalcErrDomain = -15,         // "数学函数的定义域出错！"
  kCalcErrDayYear = -16,        // "取月末日函数据的年参数出错！"
  kCalcErrDayMonth = -17,       // "取月末日函数据的月参数出错！"
  kCalcErrTooDeep = -18,        // "公式嵌套层数过多！"
};

// A formula read once: the outcome of its comment pre-pass and its tokens
// (caculate.cpp). Evaluations of the same text re-use it.
struct CCaculateCode;

// Value types.
constexpr int kCalcTypeNumber = 4;
constexpr int kCalcTypeText = 5;
constexpr int kCalcTypeAuto = 100;

class CCaculate {
 public:
  // Brackets, powers and nested function calls together may nest this deep;
  // deeper formulas fail with kCalcErrTooDeep instead of exhausting the stack.
  static constexpr int kMaxNesting = 100;

  CCaculate();
  virtual ~CCaculate();
  CCaculate(const CCaculate&) = delete;
  CCaculate& operator=(const CCaculate&) = delete;

  // ---- Evaluation -------------------------------------------------------

  // Evaluates `formula`. True with the value in `result` and its type in
  // `type`; false with the error code kept in the object (result and type
  // then hold whatever was reached). The comments and selector settings
  // below apply. An empty formula gives "" of type 4.
  bool Calculate(std::string& result, int& type, const std::string& formula);

  // Evaluates a formula whose value must be a number (else kCalcErrType).
  // `value` is 0 unless the evaluation succeeds.
  bool CalculateNumber(const std::string& formula, double& value);

  // The same two for a formula whose read form the caller keeps beside it
  // (a report cell's): `kept` is used when it was read from this very text
  // with the same comments setting, and is replaced by the formula read now
  // otherwise. Results are those of the two above.
  using Code = std::shared_ptr<const CCaculateCode>;
  bool Calculate(std::string& result, int& type, const std::string& formula, Code& kept);
  bool CalculateNumber(const std::string& formula, double& value, Code& kept);
  // Calculate on a read form that Calculate above gave for the formula
  // evaluated now: the caller has already seen it match the text, so the
  // text is not compared again (it is read again only when the comments
  // setting changed). `kept` must not be null.
  bool CalculateKept(std::string& result, int& type, Code& kept);

  // ---- Hooks for subclasses --------------------------------------------

  // A new evaluator of the object's own class, with default settings. Every
  // subclass overrides it.
  virtual std::unique_ptr<CCaculate> CreateSame() const;

  // Sets `code` to the error code and `text` to its message: the token text
  // and "：" when a token was read, then the message of the code (code 0:
  // the token text alone). True with `position`, the byte offset in the
  // formula (after comments were removed) where the error was found, when
  // the code is negative; otherwise false with position 0.
  virtual bool GetErrorText(int& code, std::string& text, int& position);

  // Value of a variable (`name` with its "#"). The base knows none and
  // fails with kCalcErrVariable.
  virtual bool GetVariable(const std::string& name, std::string& value, int& type);

  // A function that the built-in dispatcher does not know; `args` is the
  // raw text between its brackets. The base fails with kCalcErrFunction.
  virtual bool CallFunction(const std::string& name, const std::string& args,
                            std::string& value, int& type);

  // Copies the settings an argument evaluator needs into `target` (a new
  // object of the same class). The base copies nothing.
  virtual void CopySettingsTo(CCaculate* target);

  // Takes over the failure of `other`: its error code, and its token text
  // and note when they are not empty.
  virtual void CopyState(CCaculate* other);

  // Called by users of a subclass before their evaluations (never by
  // Calculate itself). The base does nothing and returns true.
  virtual bool Prepare();

  // A new evaluator of the object's own class that has taken the object's
  // settings: CreateSame, then CopySettingsTo. A subclass may make it more
  // directly, with the same outcome.
  virtual std::unique_ptr<CCaculate> CreateWithSettings();

  // ---- Results and errors ----------------------------------------------

  std::string GetNote() const { return m_strNote; }
  int GetErrorCode() const { return m_nErrorCode; }
  // After a successful evaluation: the text that followed a complete
  // expression and was not read (" 234.50" stops "1 234.50" after the 1),
  // from its first token to the end of the formula; empty when the formula
  // was read to its end.
  const std::string& GetUnreadText() const { return m_strUnread; }
  // Records a failure at the current reading position; used by functions
  // supplied through CallFunction as well.
  void SetError(int code);
  // The message of a code of the evaluator's own table ("" for other codes).
  static const char* ErrorMessage(int code);

  // ---- Comment pre-pass (also used directly by computed columns) --------

  // Cuts the text at the first "//" outside double quotes. False with
  // kCalcErrQuote when a "//" lies in an unclosed quote.
  bool StripLineComment(std::string& text);
  // Removes "/*" ... "*/" comments, or with `notes` "{" ... "}" notes, the
  // last of which becomes the note. Delimiters inside double quotes stay.
  bool StripBlockComments(std::string& text, bool notes);
  // Removes a leading selector "N:" or "NN:" (one or two digits) and
  // returns its number; 0 when there is none. Leading white space is
  // removed in either case.
  int TakeSelector(std::string& text);

  // ---- Arguments of functions ------------------------------------------

  // Arguments are separated by commas outside double quotes and outside
  // brackets ("(" and "[" open, ")" and "]" close, in any pairing).
  // 0 for a blank text, else the number of separating commas plus 1.
  int GetArgCount(const std::string& args);
  // Raw text of argument `index` (from 0), blanks kept; `start` its first
  // byte (-1 and "" when there is no such argument), `end` the byte after.
  std::string GetArgText(const std::string& args, int index, int& start, int& end);
  std::string GetArgText(const std::string& args, int index);
  // The raw texts of all arguments, found in one pass (as GetArgText gives
  // them one by one); empty for a blank text.
  std::vector<std::string> GetArgTexts(const std::string& args);
  // True when there are exactly n arguments; else kCalcErrTooFewArgs or
  // kCalcErrTooManyArgs and false.
  bool CheckArgCount(const std::string& args, int n);
  // True when the count lies in [least, most]; else as CheckArgCount.
  bool CheckArgRange(const std::string& args, int least, int most);
  // Evaluates an argument formula in a new evaluator of this object's class
  // that has taken this object's settings. `asNumber`: the formula must give
  // a number, written into `value` as a number text (`type` not written).
  // On failure this object takes over the argument evaluator's state.
  bool EvalArg(const std::string& formula, std::string& value, int* type, bool asNumber,
               bool comments);
  // Whether `args` is a single argument that is one quoted text of ASCII
  // letters and digits only (a cell name such as "A1"), which EvalArg would
  // give as it stands: true with that text (a view of `args`). False for any
  // other argument text, also once the nesting limit is reached (EvalArg
  // then fails), and the caller evaluates the argument as usual.
  bool PlainQuotedArg(const std::string& args, std::string_view& text) const;
  // A new evaluator for nested evaluations made by subclasses (variables
  // that are themselves formulas, arguments of their own functions): of this
  // object's class, with this object's settings, one nesting level deeper.
  // Null when the nesting limit is reached (the error is then set here).
  std::unique_ptr<CCaculate> NewNestedEvaluator();

  // ---- Character helpers -----------------------------------------------

  static bool CharInSet(char c, const std::string& set);  // NUL never is
  static bool IsBlankChar(char c) {                       // blank, tab, CR, LF
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
  }
  // Every byte an ASCII letter, digit or "_" (true for "").
  static bool IsVarNameChars(std::string_view name);
  // The text is not empty once blanks, tabs, CR and LF are trimmed.
  static bool IsNotBlank(const std::string& text);

  // ---- Settings and state (public, as callers set them directly) --------

  int m_nErrorCode = 0;        // 0 or the code of the last failure
  std::string m_strToken;      // last operator, name or function-call token
  std::string m_strNote;       // last note removed by the pre-pass
  bool m_bComments = false;    // run the comment pre-pass
  bool m_bSelectorFilter = false;  // evaluate only the wanted selector
  int m_nWantSelector = 0;
  int m_nFoundSelector = 0;    // output: selector of the last formula

 protected:
  // Dispatches the current function-call token to the built-in functions
  // and then to CallFunction.
  bool CallBuiltin(std::string& value, int& type);

  // A formula that is one number or one quoted text and nothing else
  // (blanks aside, and with `comments` nothing the pre-pass would take
  // off): true with the value and type that Calculate would give, read
  // without an evaluation. False for any other formula, which the caller
  // then evaluates.
  static bool LiteralValue(const std::string& formula, bool comments, std::string& value, int& type);

  // Token types.
  enum { kTokNone = 0, kTokOperator = 1, kTokName = 2, kTokCall = 3, kTokNumber = 4,
         kTokText = 5 };

  std::string_view m_work;  // the formula being evaluated (in its read form)
  std::size_t m_pos = 0;  // reading position in m_work
  std::string_view m_token;  // current token: a part of m_work
  int m_nTokenType = kTokNone;
  // A number token replayed from the read form: the number it reads as.
  double m_tokenNumber = 0;
  bool m_tokenNumberKnown = false;
  int m_nDepth = 0;       // bracket depth of operator tokens
  int m_nNesting = 0;     // current nesting of brackets, powers and calls
  int m_nErrorPos = 0;    // reading offset of the last failure
  std::string m_strUnread;  // what the last evaluation left unread

 private:
  // The read form of `formula` (with or without the pre-pass).
  static Code Read(const std::string& formula, bool comments);
  // The same, from the cache of this thread, or read now and kept there.
  static Code Compile(const std::string& formula, bool comments);
  // The end of CalculateNumber: the value of a number result, else
  // kCalcErrType.
  bool NumberResult(const std::string& result, int type, double& value);
  // Calculate on the read form of the formula.
  bool Run(std::string& result, int& type, const std::string& formula, Code code);
  // Reads the tokens of `text` as GetToken would, one after another from
  // the start, into `code`.
  static void RecordTokens(const std::string& text, CCaculateCode& code);
  // The read form of the formula being evaluated, and the next of its
  // tokens: GetToken replays them instead of reading the text again.
  Code m_code;
  std::size_t m_nextToken = 0;
  // A replayed token that names itself in m_strToken is written there only
  // when the text is looked at: before a variable or function is asked (it
  // may read or set the text), before a token is read from the text, and
  // when the evaluation ends. Until then it is this part of m_work.
  std::string_view m_pendingToken;
  bool m_tokenPending = false;
  void FlushToken() {
    if (m_tokenPending) {
      m_strToken.assign(m_pendingToken.data(), m_pendingToken.size());
      m_tokenPending = false;
    }
  }

  // A value between the steps of an evaluation: its text and type, and
  // the number the text reads as once it was read. A whole number that an
  // operator computed is carried as that number alone until its text is
  // needed (the text is then written exactly as the operator would have
  // written it), so that the next operator need not read it back.
  struct Value {
    std::string text;
    int type = kCalcTypeNumber;
    double number = 0;
    bool numberKnown = false;  // `number` is what `text` reads as
    bool textPending = false;  // `text` is still to be written from `number`
    // The number the value reads as (the text read once).
    double Number();
    // The text, written now when it is pending.
    std::string& Text();
    // The text, for a step that writes it: the number is read again after.
    std::string& TextToWrite();
    // The text and type as a token or function gave them.
    void SetText(std::string_view text, int type);
    // A number an operator computed, as written with numberText.
    void SetComputed(double x);
  };

  bool GetToken();
  bool ReadToken();
  bool EvalLevel1(Value& v);
  bool EvalLevel2(Value& v);
  bool EvalLevel3(Value& v);
  bool EvalLevel4(Value& v);
  bool EvalLevel5(Value& v);
  bool EvalLevel6(Value& v);
  bool EvalLevel7(Value& v);
  bool EvalAtom(Value& v);
  bool EvalName(std::string_view name, Value& v);
  bool ApplyBinary(std::string_view op, Value& lv, Value& rv);
  bool ApplyUnary(char op, Value& v);
  bool Enter();
  void Leave() { --m_nNesting; }

  // Built-in functions.
  bool CallMath(const std::string& name, const std::string& args, std::string& value, int& type,
                bool& known);
  bool FnIif(const std::string& args, std::string& value, int& type);
  bool FnCase(const std::string& args, bool accumulate, std::string& value, int& type);
  bool FnStrRepl(const std::string& args, std::string& value, int& type);
  bool FnFormatCode(const std::string& args, std::string& value, int& type);
  bool FnRound(const std::string& args, std::string& value, int& type);
  bool FnLen(const std::string& args, std::string& value, int& type);
  bool FnVal(const std::string& args, std::string& value, int& type);
  bool FnStr(const std::string& args, std::string& value, int& type);
  bool FnLeftRight(const std::string& args, bool left, std::string& value, int& type);
  bool FnTrim(const std::string& args, int mode, std::string& value, int& type);
  bool FnDate(const std::string& args, std::string& value, int& type);
  bool FnDay(const std::string& args, std::string& value, int& type);
  bool FnChangeDay(const std::string& args, std::string& value, int& type);
  bool FnNum(const std::string& args, bool money, std::string& value, int& type);
  bool EvalTextArg(const std::string& args, int index, std::string& value);
  bool EvalIntArg(const std::string& args, int index, int& value);
};
