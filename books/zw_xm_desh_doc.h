#pragma once
// The accountant-versus-cashier check (template 131 "会计与出纳对账单"):
// for one business month, the accountant's records of a subject of the
// double-entry module against the cashier's records of a ledger account,
// grouped by voucher number with each side's net, the single records below
// each group, an opening and a closing balance line. It opens only while a
// double-entry module (number 1) is registered. Six remembered texts hold
// the query parameters.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "forms/qz_doc.h"
#include "forms/qz_forth_view.h"
#include "ledger/zw_subt.h"

class CZwXmDeshDoc : public CQzDoc {
  Q_OBJECT

 public:
  // Column codes.
  enum : int { kVoucher = 1, kSummary0 = 2, kSide0 = 3, kAmount0 = 4, kDay = 11, kSummary1 = 12,
               kSide1 = 13, kAmount1 = 14 };

  CZwXmDeshDoc();

  CZwSubt m_subject[2];         // side 0: Subt (table flag 1); side 1: XM (table flag 0)
  int m_nInclude[2] = {0, 0};   // unreviewed vouchers; unreconciled items
  int m_nOnlyDifferences = 0;
  std::string m_strMonth;       // business month "01" to "12"
  std::string m_strFullName;    // side 1's account and its parents, "/" between

  // The lines shown while 刷新 reads them again: a read that fails (the year
  // file held by another program) puts them back, so that a print or export
  // after it is not an empty check.
  struct Shown {
    ShownRows rows;
    std::string fullName;
  };
  std::optional<Shown> m_shownBefore;

  void MakeTitle() override;
  void InitDefaultTemplate(CQzFormTemplate* pTemplate) override;
  void InitDefaultColumns(CQzFormTemplate* pTemplate) override;
  int GetColumnVisibility(CQzFormTemplate* pTemplate, int index) override;
  void InitDefaultHeadNotes(CQzFormTemplate* pTemplate) override;
  bool QueryParameters(int bOpened) override;
  void LoadRows() override;

  // Takes the answers of the query into the members and the remembered
  // texts.
  void SetParameters(const std::string& month, const std::string& code0, const std::string& code1,
                     int include0, int include1, int onlyDifferences);

  // The remembered texts (six query parameters).
  std::vector<std::string>& Parameters() { return RememberedTexts(); }

  // Runs the query dialog in place of dialog 966 (tests). True with OK.
  std::function<bool(CZwXmDeshDoc& doc)> m_fnQuery;
};

class CZwXmDeshView : public CForthView {
  Q_OBJECT

 public:
  enum : int { kVoucherCmd = 43111, kLedgerCmd = 43512, kRefresh = 43112 };

  CZwXmDeshView();
  CZwXmDeshDoc* GetDoc() const { return qobject_cast<CZwXmDeshDoc*>(GetDocument()); }

  void FillHeadNoteValue(platform::DrawContext* pDC, CQzFormHeadNote& field) override;
  void PrepareContextMenu(platform::Menu* popup) override;
  bool IsCommandEnabled(int id) override;

  void OnVoucher();
  void OnLedger();
  void OnRefresh();

 private:
  // The caret row's cell at shown position col (the extra cell at
  // m_nColNum); empty outside the rows.
  std::string CaretCell(int col) const;
};
