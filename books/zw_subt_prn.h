#pragma once
// The account table (template 130 "账户表"): the accounts of the ledger in
// tree order with level and attributes, for viewing and printing; the
// whole tree or the subtree below one account (the browsed code), entered
// with "前进" and left level by level with "后退". The browsed code is the
// kind's one remembered text, so the table reopens where it was left.

#include <string>

#include "forms/qz_doc.h"
#include "forms/qz_forth_view.h"

class CZwSubtPrnDoc : public CQzDoc {
  Q_OBJECT

 public:
  enum : int { kCode = 2, kName = 3, kLevel = 4, kMulti = 5, kSide = 6, kAux = 7 };

  // The code whose subtree is listed; empty lists every account.
  std::string m_strCode;

  std::string AccountTable() const { return m_nSoft == 1 ? "Subt" : "XM"; }

  void MakeTitle() override;
  void InitDefaultTemplate(CQzFormTemplate* pTemplate) override;
  void InitDefaultColumns(CQzFormTemplate* pTemplate) override;
  int GetColumnVisibility(CQzFormTemplate* pTemplate, int index) override;
  void InitDefaultHeadNotes(CQzFormTemplate* pTemplate) override;
  void BuildDefaultTopWords(CQzFormTemplate* pTemplate) override;
  bool QueryParameters(int bOpened) override;
  void LoadRows() override;

  // Makes code the browsed code and remembers it.
  void SetBrowsedCode(const std::string& code);
  // True when the account has sub-accounts.
  bool HasSubAccounts(const std::string& code);
};

class CZwSubtPrnView : public CForthView {
  Q_OBJECT

 public:
  enum : int { kBack = 43012, kForward = 43013, kRefresh = 43112 };

  CZwSubtPrnView();
  CZwSubtPrnDoc* GetDoc() const { return qobject_cast<CZwSubtPrnDoc*>(GetDocument()); }

  void FillHeadNoteValue(platform::DrawContext* pDC, CQzFormHeadNote& field) override;
  void PrepareContextMenu(platform::Menu* popup) override;
  bool IsCommandEnabled(int id) override;
  // The account code under the caret, when the caret is on a code cell.
  bool CaretCode(std::string* code);

  // 43012: up one level, the caret on the account left.
  void OnBack();
  // 43013: into the caret row's account.
  void OnForward();
  // 43112: the rows again.
  void OnRefresh();

 private:
  // The framework's reload; when it fails the rows shown come back with the
  // account `browsed` and the caret row, and the error goes on.
  void ReloadKeepingShown(const std::string& browsed, int caretRow);
};
