#pragma once
// The balance reconciliation table (template 129 "余额调节表"): the book
// balance of one ledger account against the balance its counterpart
// reports, with the unreconciled items of both sides and the adjusted
// balances. The query parameters are eight remembered texts.

#include <functional>
#include <string>

#include "forms/qz_doc.h"
#include "forms/qz_forth_view.h"

class CQzlvDoc4 : public CQzDoc {
  Q_OBJECT

 public:
  enum : int { kOwnDate = 2, kOwnSummary = 3, kOtherDate = 4, kOtherSummary = 5,
               kOwnAmount = 20, kOtherAmount = 21 };

  std::string m_strAccount;
  std::string m_strAccountName;
  std::string m_strPeriod;  // "时间" head field
  std::string m_strStartDate, m_strEndDate;
  double m_dOtherBalance = 0;

  void MakeTitle() override;
  void InitDefaultTemplate(CQzFormTemplate* pTemplate) override;
  void InitDefaultColumns(CQzFormTemplate* pTemplate) override;
  int GetColumnVisibility(CQzFormTemplate* pTemplate, int index) override;
  void InitDefaultHeadNotes(CQzFormTemplate* pTemplate) override;
  void BuildDefaultTopWords(CQzFormTemplate* pTemplate) override;
  bool QueryParameters(int bOpened) override;
  void LoadRows() override;

  // Takes the answers of the query: sets the members and the remembered
  // texts and builds the period text.
  void SetParameters(const std::string& start, const std::string& end, const std::string& code,
                     double otherBalance);

  // The remembered texts (eight query parameters).
  std::vector<std::string>& Parameters() { return RememberedTexts(); }

  // Runs the query dialog; tests replace it. True with OK.
  std::function<bool(CQzlvDoc4& doc)> m_fnQuery;
};

class CQzlvView4 : public CForthView {
  Q_OBJECT

 public:
  enum : int { kRefresh = 43112 };

  CQzlvView4();
  CQzlvDoc4* GetDoc() const { return qobject_cast<CQzlvDoc4*>(GetDocument()); }

  void SetupLayout() override;
  void FillHeadNoteValue(platform::DrawContext* pDC, CQzFormHeadNote& field) override;
  void PrepareContextMenu(platform::Menu* popup) override;
  bool IsCommandEnabled(int id) override;
  void OnRefresh();
};
