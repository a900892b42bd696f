#pragma once
// The record search results (template 127 "账簿记录搜索", title
// "账簿记录搜索结果"): the document keeps the criteria in its nine
// settings, asks for them with dialog 871 and lists the found records with
// a total line; the view shows them with the criteria caption in the head.

#include <functional>
#include <string>
#include <vector>

#include "books/rec_search.h"
#include "forms/qz_doc.h"
#include "forms/qz_forth_view.h"

// Column codes of the search results.
enum VelkyColumn {
  kVkColYear = 2,
  kVkColMonth = 3,
  kVkColDay = 4,
  kVkColVoucher = 5,
  kVkColAccount = 6,
  kVkColName = 7,
  kVkColSummary = 8,
  kVkColDirection = 9,
  kVkColAmount = 20,
};

class CVelkyDoc : public CQzDoc {
  Q_OBJECT

 public:
  CVelkyDoc();
  ~CVelkyDoc() override;

  bool IsDoubleEntry() const { return m_nSoft == 1; }

  void MakeTitle() override;
  void InitDefaultTemplate(CQzFormTemplate* pTemplate) override;
  void InitDefaultColumns(CQzFormTemplate* pTemplate) override;
  int GetColumnVisibility(CQzFormTemplate* pTemplate, int index) override;
  void InitDefaultHeadNotes(CQzFormTemplate* pTemplate) override;
  bool QueryParameters(int bOpened) override;
  void LoadRows() override;
  void BuildDefaultTopWords(CQzFormTemplate* pTemplate) override;

  // Runs the search and turns the lines into rows.
  void FillRows();
  std::vector<std::string>& Settings() { return RememberedTexts(); }

  // The criteria query: takes the settings, gives caption, SQL and the new
  // settings; false when cancelled. Dialog 871 by default; tests replace it.
  using QueryFunction = std::function<bool(CVelkyDoc& doc, std::string* caption,
                                           std::string* sql, std::vector<std::string>* settings)>;
  static void SetQueryFunction(QueryFunction query);

  std::string m_strSql;
  std::string m_strYearText;
  std::string m_strCaption;
};

class CVelkyView : public CForthView {
  Q_OBJECT

 public:
  CVelkyView();
  ~CVelkyView() override;

  CVelkyDoc* GetVelkyDoc() const;

  void PrepareHeadNote(CQzFormHeadNote& note) override;
  bool DrawCellCustom(platform::DrawContext* pDC, int row, int col,
                      const std::string& region) override;
  // The account name in the account-code cell while the name column is
  // hidden, as drawn, so that the workbook export writes what is shown.
  std::string GetShownCellText(int row, int col) override;
  void PrepareContextMenu(platform::Menu* popup) override;
  bool IsCommandEnabled(int id) override;
  // Command 43112: the search run again.
  void Refresh();
};
