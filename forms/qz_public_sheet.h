#pragma once
// The template properties sheet ("文档属性") of a table document: four
// pages (general, columns, head blocks, page fields) edit a copy of the
// document's stored template; OK checks the general page and the head
// blocks, asks the document about each kind of change and rewrites the
// template in the year data file (renumbering its page setup and the
// remembered texts of the kind when its number changed). Cancel stores
// nothing.
//
// The year-file part of OK (renumbering the page setup, deleting the old
// rows, storing the template whole and its page setup again) is one
// transaction; the remembered texts in the parameter file move after it
// committed.

#include <QDialog>

#include <functional>
#include <string>

#include "forms/qz_form_template.h"

class CQzDoc;
class CQzPublicPage1;
class CQzPublicPage2;
class CQzPublicPage3;
class CQzPublicPage4;
class QTabWidget;
class QPushButton;

class CQzPublicSheet : public QDialog {
  Q_OBJECT

 public:
  CQzPublicSheet(CQzDoc* doc, std::string caption, QWidget* parent = nullptr);
  ~CQzPublicSheet() override;

  // Runs the sheet modally: 1 (OK) or 2 (cancelled).
  virtual int DoModal();
  // The OK sequence; closes the sheet with OK when it stores (or there is
  // nothing to store), leaves it open otherwise.
  void OnOK();
  // 1 when the head blocks tile the head exactly; 0 with the warning in
  // `message` otherwise. Blocks are clamped to the head before their cells
  // are counted.
  int CheckHeadBlocks(std::string* message) const;
  static int CheckHeadBlocks(const CQzFormTemplate& t, std::string* message);

  void accept() override { OnOK(); }

  // Number of sheets run, for tests of the callers.
  static int RunCount();
  // Replaces the modal run (tests): called with the sheet, gives its result.
  static void SetRunHook(std::function<int(CQzPublicSheet&)> hook);

  CQzPublicPage1* m_pPage1;
  CQzPublicPage2* m_pPage2;
  CQzPublicPage3* m_pPage3;
  CQzPublicPage4* m_pPage4;
  QTabWidget* m_pTabs;
  CQzDoc* m_pDoc;
  CQzFormTemplate m_template;   // edited by the pages
  CQzFormTemplate m_reference;  // as loaded; never changed

  // The manual's places: the sheet, and its OK and Cancel buttons (the
  // help contexts 333900 and 333901 of the two buttons).
  static constexpr const char* kHelpTopic = "anchor:form-props";
  // F1: the manual at the focused button's context, else at the sheet.
  void OnHelp();

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  enum class StoreResult { Stored, NumberTaken, TemplateGone, ChangedElsewhere };
  // Stores the edited template (and renumbers from oldForm when it moved).
  // Writes nothing when the new number was taken meanwhile, when the
  // template the users made is no longer stored under oldForm (deleted or
  // renumbered from the template box or by another program since the
  // document was opened), or when another window or program stored a
  // change of its title, head rows, columns, head blocks or page fields
  // since the sheet read it (m_reference) that the edited template would
  // set back.
  StoreResult Store(int oldForm);
  // Says the number is in use and puts the caret on it.
  void RefuseNumber();
  void InitPages();
  bool m_bInitialised = false;
  QPushButton* m_pOk = nullptr;
  QPushButton* m_pCancel = nullptr;
};
