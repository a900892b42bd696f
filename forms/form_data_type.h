#pragma once
// The descriptor base of every module that shows form documents: it owns
// the module's pane in the template box (a CQzTemplateList), opens the
// entries of the module's document templates, keeps the pane's view style
// in the parameter file (SysCsTab 1201, one row per module) and registers
// the framework's own document template, the operation log (kind 990,
// module 0), once however many form modules there are.

#include <string>
#include <vector>

#include "forms/qz_data_type.h"
#include "platform/framework/doc_template.h"

class CQzDoc;
class CQzDocTemplate;
class CQzTemplateEntry;

// The operation-log template.
inline constexpr int kQzLogFlag = 990;
inline constexpr int kQzLogResource = 308;
// The SysCsTab group (parameter file) of the panes' view styles.
inline constexpr int kQzPaneStateGroup = 1201;

class CFormDataType : public CQzDataType {
 public:
  // Register, then the operation-log template.
  void Initialize() override;
  void Register() override;
  // Creates the module's CQzTemplateList as a child of parent.
  bool CreatePane(QWidget* parent) override;
  // Refills the pane; its selected row stays selected and visible.
  void RefreshPane() override;
  void LoadPaneState() override;
  void SavePaneState() override;
  // The first popup of the menu resource m_nMenuID.
  const platform::Menu* GetContextMenu() override;
  // Opens the operation log and hides the template box. True also when the
  // program has no log template.
  bool OpenLogDocument() override;
  int NewSelected() override { return OpenSelectedEntry(false, false); }
  int OpenSelected() override { return OpenSelectedEntry(true, false); }

  // Asked first by the template box's menu-item test.
  virtual bool IsCommandEnabled(int /*id*/) { return true; }
  // The properties sheet of the selected entry.
  virtual int ShowSelectedProperties() { return OpenSelectedEntry(true, true); }

  // The first template of this module and kind; null when none.
  CQzDocTemplate* FindTemplate(int nFlag) const;
  // The template of this module and kind holding an entry numbered nForm,
  // with the entry copied out; null when none.
  CQzDocTemplate* FindEntry(CQzTemplateEntry* entry, int nFlag, int nForm) const;
  // The index-th entry of the module's templates (template order, then
  // entry order: the rows of the pane); null past the end or below 0.
  CQzDocTemplate* GetEntryByIndex(int index, int* nFlag, CQzTemplateEntry* entry) const;
  // The position of that entry in the same order; -1 when absent.
  int IndexOfEntry(int nFlag, int nForm) const;
  // Opens the entry with parameters (a drill-down from another document);
  // null when the entry is missing or disabled, or the opening failed.
  CQzDoc* OpenEntry(int nFlag, int nForm, const std::vector<std::string>& params);
  // Opens, makes new or shows the properties of the pane's selected entry.
  // Returns the number of selected rows (nothing happens unless it is 1).
  int OpenSelectedEntry(bool bOpen, bool bProps);

  // Registers the operation-log template unless the application already
  // holds a table-document template of module 0.
  static void RegisterLogTemplate();
  // The document and view of the operation log, which the shell supplies.
  static void SetLogFactories(platform::DocTemplate::DocumentFactory newDocument,
                              platform::DocTemplate::ViewFactory newView);

 private:
  platform::Menu m_contextMenu;
};
