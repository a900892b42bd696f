#pragma once
// Document templates of table documents: one document kind (nFlag) with the
// entries the user can open (template number, title, description, right,
// icon), and the opening sequence every table document goes through:
//
//   create the document; InitDocument; the parameters (SetParameters or
//   QueryParameters); LoadTemplate; the frame; OnNewDocument; LoadRows or
//   NewData; a blank row when none exists; for opened documents
//   CalcFormulaColumns and ApplyScaleFactors; the frame is shown, its menu
//   rebuilt and the operation-log line written.
//
// A document that is not shown (a refused query, a failing frame, the
// properties sheet) is released before the call returns: nothing of it
// stays in the template's document list.

#include <string>
#include <vector>

#include "platform/framework/doc_template.h"

class CQzDoc;

// One entry of a document template, and the entry a document was opened for.
class CQzTemplateEntry {
 public:
  int nForm = 0;          // template number within the kind
  int nMarker = 0;        // title marker of the loaded template (0 when registered)
  std::string sTitle;     // shown in the template box; the document title
  std::string sNote;      // description ("功能说明")
  int bOpenOnly = 0;      // 1: can only be opened, never created new
  std::string sPower;     // 4-character permission code
  int nIcon = 0;          // icon resource id
  int bEnabled = 1;       // the operator holds the permission code
  int bDeletable = 0;     // the user may delete it from the template box
};

class CQzDocTemplate : public platform::DocTemplate {
 public:
  CQzDocTemplate(int resourceId, DocumentFactory newDocument, FrameFactory newFrame,
                 ViewFactory newView, int nFlag, bool bCopies);

  // Appends an enabled entry; an empty description becomes the title.
  void AddEntry(int nForm, const std::string& title, const std::string& note, int bOpenOnly,
                const std::string& power, int icon, int bDeletable);

  // Creates the frame; a form child frame is told the template's resource id.
  platform::ChildFrame* createNewFrame(platform::Document* doc,
                                       platform::ChildFrame* other) override;

  // Opens (bOpen) or makes new a document of the entry; with bProps runs
  // the properties sheet on it instead of showing it, and gives null.
  CQzDoc* OpenEntry(const CQzTemplateEntry& entry, bool bOpen, bool bMakeVisible, bool bProps);
  // Opens the entry with the given parameters (SetParameters; when it
  // refuses them the operator is asked, QueryParameters).
  CQzDoc* OpenEntryWithParams(const CQzTemplateEntry& entry,
                              const std::vector<std::string>& params, bool bMakeVisible);
  // The common tail: frame, new document, rows, formulas, showing, log. The
  // document is released when the tail fails.
  CQzDoc* OpenEntryDocument(bool bOpen, CQzDoc* doc, bool bMakeVisible);
  // Makes the entry's document without showing it and loads its template:
  // a template never stored is stored with the kind's default layout, as
  // its first opening stores it. The document is released before return.
  void LoadEntryTemplate(const CQzTemplateEntry& entry);

  int GetSoft() const { return m_nSoft; }
  void SetSoft(int soft) { m_nSoft = soft; }
  int GetFlag() const { return m_nFlag; }
  bool CopiesAllowed() const { return m_bCopies; }
  std::vector<CQzTemplateEntry>& Entries() { return m_arEntries; }
  const std::vector<CQzTemplateEntry>& Entries() const { return m_arEntries; }
  // Texts of the kind kept from one run to the next (SysCsTab 9000).
  std::vector<std::string>& Strings() { return m_arStrings; }

 private:
  // Makes the document and gives it the entry; null (message shown) when
  // the document cannot be made.
  CQzDoc* MakeDocument(const CQzTemplateEntry& entry, bool bOpen);

  int m_nSoft = 0;
  int m_nFlag;
  bool m_bCopies;
  std::vector<CQzTemplateEntry> m_arEntries;
  std::vector<std::string> m_arStrings;
};
