#include "forms/qz_public_sheet.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>

#include "forms/form_data_type.h"
#include "forms/qz_doc.h"
#include "forms/qz_doc_template.h"
#include "forms/qz_property_dlgs.h"
#include "forms/qz_property_pages.h"
#include "forms/qz_template_list.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_format.h"
#include "foundation/qz_sys_cs.h"
#include "platform/db/database.h"
#include "platform/services/help.h"
#include "platform/services/services.h"
#include "ui/qz_command_target.h"
#include "ui/qz_dlg.h"
#include "ui/qz_edit.h"
#include "ui/qz_page_setup.h"

namespace {
int g_runs = 0;
std::function<int(CQzPublicSheet&)>& runHook() {
  static std::function<int(CQzPublicSheet&)> hook;
  return hook;
}
}  // namespace

int CQzPublicSheet::RunCount() { return g_runs; }
void CQzPublicSheet::SetRunHook(std::function<int(CQzPublicSheet&)> hook) { runHook() = std::move(hook); }

CQzPublicSheet::CQzPublicSheet(CQzDoc* doc, std::string caption, QWidget* parent)
    : QDialog(parent), m_pDoc(doc) {
  setWindowTitle(QString::fromStdString(caption));
  // The copies: the stored template when there is one, else the document's.
  if (doc) {
    m_template.Bind(doc->m_pDatabase, doc->m_nFlag, doc->m_template.nForm);
    bool stored = false;
    if (doc->m_pDatabase && doc->m_pDatabase->isOpen()) stored = m_template.LoadListRow() > 0;
    if (!stored) {
      m_template = doc->m_template;
    } else {
      m_template.LoadFormulas();
      m_template.LoadTopWords();
      m_template.LoadHeadNotes();
      doc->ApplyColumnVisibility(&m_template);
    }
  }
  m_reference = m_template;

  m_pTabs = new QTabWidget(this);
  m_pPage1 = new CQzPublicPage1;
  m_pPage2 = new CQzPublicPage2;
  m_pPage3 = new CQzPublicPage3;
  m_pPage4 = new CQzPublicPage4;
  m_pTabs->addTab(m_pPage1, QStringLiteral("综合设置"));
  m_pTabs->addTab(m_pPage2, QStringLiteral("栏 属 性  "));
  m_pTabs->addTab(m_pPage3, QStringLiteral("栏头属性"));
  m_pTabs->addTab(m_pPage4, QStringLiteral("表头表尾属性"));
  for (CQzPublicPage* page : std::initializer_list<CQzPublicPage*>{m_pPage1, m_pPage2, m_pPage3, m_pPage4}) {
    page->m_pDoc = doc;
    page->m_pTemplate = &m_template;
  }
  auto* buttons = new QDialogButtonBox(this);
  m_pOk = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
  m_pCancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
  // Context help of the two buttons (the caption's "?" button, Shift+F1).
  setWindowFlag(Qt::WindowContextHelpButtonHint, true);
  m_pOk->setWhatsThis(QStringLiteral("保存对文档模板（标题、栏目、栏头和表头表尾）所作的全部修改，并关闭对话框。"));
  m_pCancel->setWhatsThis(QStringLiteral("放弃所作的全部修改，关闭对话框；年度数据文件中的模板不变。"));
  // The help command of the pages' lists opens the sheet's place.
  setProperty(kQzHelpTopicProperty, QString::fromLatin1(kHelpTopic));
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_pTabs);
  layout->addWidget(buttons);
  resize(640, 400);
  InitPages();
  connect(m_pTabs, &QTabWidget::currentChanged, this, [this](int index) {
    if (auto* page = qobject_cast<CQzPublicPage*>(m_pTabs->widget(index))) page->OnSetActive();
  });
}

CQzPublicSheet::~CQzPublicSheet() = default;

void CQzPublicSheet::InitPages() {
  if (m_bInitialised) return;
  m_bInitialised = true;
  m_pPage1->OnInitDialog();
  m_pPage2->OnInitDialog();
  m_pPage3->OnInitDialog();
  m_pPage4->OnInitDialog();
  m_pPage1->OnSetActive();
}

void CQzPublicSheet::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
}

void CQzPublicSheet::OnHelp() {
  QWidget* focus = focusWidget();
  if (focus && focus == m_pOk)
    platform::showHelp("anchor:ctx-333900");
  else if (focus && focus == m_pCancel)
    platform::showHelp("anchor:ctx-333901");
  else
    platform::showHelp(kHelpTopic);
}

void CQzPublicSheet::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    OnHelp();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

int CQzPublicSheet::DoModal() {
  ++g_runs;
  if (runHook()) return runHook()(*this);
  return exec() == QDialog::Accepted ? 1 : 2;
}

int CQzPublicSheet::CheckHeadBlocks(std::string* message) const {
  return CheckHeadBlocks(m_template, message);
}

int CQzPublicSheet::CheckHeadBlocks(const CQzFormTemplate& t, std::string* message) {
  message->clear();
  const std::int64_t n = t.ShownColumnCount();
  const std::int64_t rows = std::max(t.nTopNum, 0);
  // Cells inside the head are listed; cells outside it only count.
  std::set<std::pair<std::int64_t, std::int64_t>> cells;
  std::int64_t count = 0;
  bool repeated = false;
  for (const CQzFormTopWord& w : t.arTopWord) {
    if (w.nCol2 < w.nCol1 || w.nRow2 < w.nRow1) {
      *message = StrFormat(
          "警告：栏头单元格定义存在不合适的矩形块\n左上角(%d,%d)，右下角(%d,%d)！！\n存盘吗？", w.nCol1,
          w.nRow1, w.nCol2, w.nRow2);
      return 0;
    }
    count += (static_cast<std::int64_t>(w.nCol2) - w.nCol1 + 1) *
             (static_cast<std::int64_t>(w.nRow2) - w.nRow1 + 1);
    const std::int64_t c1 = std::max<std::int64_t>(w.nCol1, 1), c2 = std::min<std::int64_t>(w.nCol2, n);
    const std::int64_t r1 = std::max<std::int64_t>(w.nRow1, 1), r2 = std::min<std::int64_t>(w.nRow2, rows);
    for (std::int64_t c = c1; c <= c2; ++c)
      for (std::int64_t r = r1; r <= r2; ++r)
        if (!cells.emplace(c, r).second) repeated = true;
  }
  if (repeated) {
    *message = "警告：栏头单元格定义存在重复矩形块！！ 存盘吗？";
    return 0;
  }
  if (count != rows * n) {
    *message = "警告：栏头单元块未定义完备！ 存盘吗？";
    return 0;
  }
  return 1;
}

void CQzPublicSheet::OnOK() {
  if (!m_pDoc) return;
  // 1-3: the general page.
  m_pPage1->UpdateData(true);
  m_template.sFna = QzTrimRight(m_template.sFna);
  if (m_template.sFna.empty()) {
    platform::messageBox("标题名称不能为空，返回修改。", "");
    return;
  }
  if (!m_pPage1->m_pSpin->InRange()) {
    platform::messageBox("栏头行数不合适，返回修改。", "");
    return;
  }
  m_template.nTopNum = m_pPage1->m_pSpin->GetPos();
  // 4: the head blocks.
  std::string message;
  if (CheckHeadBlocks(&message) == 0 &&
      platform::messageBox(message, "", platform::MsgButtons::YesNo, platform::MsgIcon::Warning) !=
          platform::MsgAnswer::Yes)
    return;
  const bool changed = m_template != m_reference;
  if (changed && !m_pDoc->CanChangeTemplate(true, -1, 0, &m_reference, &m_template)) return;
  // 6: a new number must be free.
  const int oldForm = m_reference.nForm;
  const bool renumbered = m_template.nForm != oldForm;
  if (renumbered) {
    CQzFormTemplate scratch;
    scratch.Bind(m_pDoc->m_pDatabase, m_template.nFlag, m_template.nForm);
    const bool stored = scratch.LoadListRow() > 0;
    auto* type = dynamic_cast<CFormDataType*>(QzGetApp().FindDataType(m_pDoc->m_nSoft));
    const bool registered = type && type->FindEntry(nullptr, m_template.nFlag, m_template.nForm);
    if (stored || registered) {
      RefuseNumber();
      return;
    }
    if (!m_pDoc->CanChangeTemplate(true, 5, 0, &m_reference, &m_template)) return;
  }
  // 7: each further kind of change.
  auto firstDiff = [](const auto& a, const auto& b) {
    if (a.size() != b.size()) return -1;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) return static_cast<int>(i);
    return -2;
  };
  if (m_template.sFna != m_reference.sFna &&
      !m_pDoc->CanChangeTemplate(true, 3, 0, &m_reference, &m_template))
    return;
  if (m_template.nTopNum != m_reference.nTopNum &&
      !m_pDoc->CanChangeTemplate(true, 4, 0, &m_reference, &m_template))
    return;
  if (m_template.bTabMark != m_reference.bTabMark &&
      !m_pDoc->CanChangeTemplate(true, 6, 0, &m_reference, &m_template))
    return;
  const std::pair<int, int> diffs[] = {
      {0, firstDiff(m_template.arFormula, m_reference.arFormula)},
      {1, firstDiff(m_template.arTopWord, m_reference.arTopWord)},
      {2, firstDiff(m_template.arHeadNote, m_reference.arHeadNote)}};
  for (const auto& [kind, value] : diffs)
    if (value != -2 && !m_pDoc->CanChangeTemplate(true, kind, value, &m_reference, &m_template))
      return;
  // 8-9: the year file in one transaction, then the parameter file.
  if (changed) {
    try {
      switch (Store(oldForm)) {
        case StoreResult::Stored:
          break;
        case StoreResult::NumberTaken:
          RefuseNumber();
          return;
        case StoreResult::TemplateGone:
          platform::messageBox("文档模板已被删除或改号，所作修改不能存盘！", "",
                               platform::MsgButtons::Ok, platform::MsgIcon::Error);
          return;
        case StoreResult::ChangedElsewhere:
          // Said once the year file is free again; the edits stay in the
          // sheet.
          platform::errorBox(QzChangedElsewhereText("文档属性"));
          return;
      }
    } catch (const std::exception& e) {
      platform::messageBox(e.what(), "", platform::MsgButtons::Ok, platform::MsgIcon::Error);
      return;
    }
  }
  // 10: the template box shows the new title or number.
  if (renumbered || m_template.sFna != m_reference.sFna) {
    auto* type = dynamic_cast<CFormDataType*>(QzGetApp().FindDataType(m_pDoc->m_nSoft));
    if (auto* list = type ? qobject_cast<CQzTemplateList*>(type->GetPane()) : nullptr) {
      list->Refresh();
      const int row = type->IndexOfEntry(m_template.nFlag, m_template.nForm);
      list->ClearSelection();
      if (row >= 0) {
        list->SetItemSelected(row, true);
        list->EnsureVisible(row);
      }
    }
  }
  done(QDialog::Accepted);
}

void CQzPublicSheet::RefuseNumber() {
  platform::messageBox("文档模板的序号已被使用，返回修改！", "", platform::MsgButtons::Ok,
                       platform::MsgIcon::Error);
  m_pTabs->setCurrentWidget(m_pPage1);
  m_pPage1->m_pNumber->setFocus();
  m_pPage1->m_pNumber->selectAll();
}

CQzPublicSheet::StoreResult CQzPublicSheet::Store(int oldForm) {
  platform::db::Database* db = m_pDoc->m_pDatabase;
  if (!db || !db->isOpen())
    throw platform::db::Error(platform::db::errc::kNotOpen, "年度数据文件没有打开。");
  const int nFlag = m_template.nFlag;
  const int newForm = m_template.nForm;
  // The remembered texts move first, in a transaction of the parameter file
  // kept open until the template is stored: a parameter file that refuses
  // them leaves the template where it was (to be stored by OK again), and a
  // template that cannot be stored leaves the texts where they were.
  std::optional<platform::db::Transaction> texts;
  platform::db::Database* param = newForm != oldForm ? QzGetParamDatabase() : nullptr;
  if (param && param->isOpen()) {
    texts.emplace(*param);
    // The moved texts replace any left under the new number, rather than
    // being read mixed with them.
    CQzSysCs(param).DeleteList(kQzRememberedTextsGroup, nFlag, newForm, param);
    param->execute(StrFormat("Update SysCsTab Set CsNa='%d' Where Cs=9000 And CsN=%d And CsNa='%d'",
                             newForm, nFlag, oldForm));
  }
  {
    platform::db::Transaction tx(*db);
    // A template the users made exists only while it is stored: rewriting
    // it after it went would bring it back beside its new number, or undo
    // the delete.
    CQzFormTemplate now;
    now.Bind(db, nFlag, oldForm);
    const bool stored = now.LoadListRow() > 0;
    if (!stored && m_pDoc->m_entry.bDeletable != 0) return StoreResult::TemplateGone;
    m_pDoc->ApplyColumnVisibility(&m_template);
    if (stored) {
      // The template is rewritten whole: a part another window or program
      // changed since the sheet read it would be set back, unless the
      // sheet's own edit makes it the same.
      now.LoadFormulas();
      now.LoadTopWords();
      now.LoadHeadNotes();
      m_pDoc->ApplyColumnVisibility(&now);
      const auto elsewhere = [](const auto& inStore, const auto& read, const auto& edited) {
        return inStore != read && edited != inStore;
      };
      if (elsewhere(now.sFna, m_reference.sFna, m_template.sFna) ||
          elsewhere(now.bTabMark, m_reference.bTabMark, m_template.bTabMark) ||
          elsewhere(now.nTopNum, m_reference.nTopNum, m_template.nTopNum) ||
          elsewhere(now.arFormula, m_reference.arFormula, m_template.arFormula) ||
          elsewhere(now.arTopWord, m_reference.arTopWord, m_template.arTopWord) ||
          elsewhere(now.arHeadNote, m_reference.arHeadNote, m_template.arHeadNote))
        return StoreResult::ChangedElsewhere;
      // Which template of the kind is the current one is not edited here.
      m_template.nOpen = now.nOpen;
    }
    if (newForm != oldForm) {
      // Checked again under the write lock: another program may have
      // stored a template under the number since OK checked it.
      CQzFormTemplate other;
      other.Bind(db, nFlag, newForm);
      if (other.LoadListRow() > 0) return StoreResult::NumberTaken;
      for (const char* table : {"QZPAGESET", "QZFONT", "FIELDWIDTH"})
        db->execute(StrFormat("Update %s Set SFIELDMODE='%d' WHERE nFlag=%d AND SFIELDMODE='%d'",
                              table, newForm, nFlag, oldForm));
    }
    m_template.Bind(db, nFlag, newForm);
    CQzPageSetup setup;
    setup.Load(db, nFlag, StrFormat("%d", newForm));
    CQzFormTemplate::DeleteStored(nFlag, oldForm, db);
    m_template.StoreWhole();
    setup.Save(db, nFlag, StrFormat("%d", newForm));
    tx.commit();
  }
  if (texts) texts->commit();
  return StoreResult::Stored;
}
