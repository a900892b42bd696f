/*
 * Cuts cell texts into layers, puts changed layers back and applies number formats for display.
 * Single cells are read through GetCellLayer in the current edit layer and written through
 * SetCellText; the two whole-sheet methods carry one plain layer of every cell out and back. Both
 * ways of writing end in MergeCellLayer, which holds the rules between layers. Rich-text codes are
 * measured in one place, TextPosToRawPos. The vectors of texts and formats may be shorter than the
 * sheet, so an index is checked against their size as well as against the sheet.
 */
#include "report/qz_rn_doc_model.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "foundation/qz_number.h"
#include "foundation/qz_rich_text.h"

namespace {

// The result has at least one element, even for an empty text, so callers may read element 0
// unchecked. A separator at the end adds an empty last layer.
std::vector<std::string> SplitLayers(const std::string& text) {
  std::vector<std::string> layers;
  std::size_t start = 0;
  for (;;) {
    const std::size_t sep = text.find(kQzrnLayerSep, start);
    if (sep == std::string::npos) {
      layers.push_back(text.substr(start));
      return layers;
    }
    layers.push_back(text.substr(start, sep - start));
    start = sep + 1;
  }
}

// A number text that the number format applies to: a plain decimal number
// with at least one digit ("-" and "." alone are words, not zeros).
bool IsFormattableNumber(const std::string& text) {
  return IsNumberText(text, -1, -1) &&
         std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// The offset returned counts bytes of the text as passed in, while text itself is replaced by its
// visible part. Callers that still need the codes therefore pass a copy and cut the original.
int CQzrnDocModel::TextPosToRawPos(std::string& text, int& pos) {
  std::string shown;
  const std::size_t raw = QzEscRawPos(text, pos, &shown);
  text = std::move(shown);
  return static_cast<int>(raw);
}

// An empty layer and a missing one both give "", so the result does not tell them apart. A
// negative layer skips no separator and reads as layer 0, unlike in GetPlainLayer, where it gives
// "".
std::string CQzrnDocModel::LayerText(const std::string& cellText, int layer) {
  std::size_t start = 0;
  for (int i = 0; i < layer; ++i) {
    const std::size_t sep = cellText.find(kQzrnLayerSep, start);
    if (sep == std::string::npos) return {};
    start = sep + 1;
  }
  const std::size_t end = cellText.find(kQzrnLayerSep, start);
  return cellText.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string CQzrnDocModel::StripTextCodes(const std::string& text) {
  // Without an escape byte every character is shown as it stands.
  if (text.find(kQzEsc) == std::string::npos) return text;
  std::string copy = text;
  // Asking for more visible bytes than a text holds runs the scan to its end, which leaves the
  // whole visible text in copy.
  int pos = INT_MAX;
  TextPosToRawPos(copy, pos);
  return copy;
}

// At position 0 only the leading codes are passed, so raw is their length: with 5 bytes of codes
// before the first visible character of base, the result is those 5 bytes and then text. A base
// without leading codes adds nothing.
std::string CQzrnDocModel::ApplyLeadCodes(const std::string& base, const std::string& text) {
  std::string copy = base;
  int pos = 0;
  const int raw = TextPosToRawPos(copy, pos);
  return base.substr(0, static_cast<std::size_t>(raw)) + text;
}

std::string CQzrnDocModel::GetCellLayer(const std::string& cellText, int layer, bool keepCodes) {
  const std::string l0 = LayerText(cellText, 0);
  const std::string ln = layer > 0 ? LayerText(cellText, layer) : std::string();
  if (!keepCodes) return layer > 0 && !ln.empty() ? ln : StripTextCodes(l0);
  if (layer <= 0 || ln.empty()) return l0;
  return ApplyLeadCodes(l0, ln);
}

std::string CQzrnDocModel::GetPlainLayer(const std::string& cellText, int layer) {
  std::string out;
  GetPlainLayer(cellText, layer, out);
  return out;
}

void CQzrnDocModel::GetPlainLayer(const std::string& cellText, int layer, std::string& out) {
  if (layer < 0) {
    out.clear();
    return;
  }
  // The layer's bounds in one pass; a cell with fewer layers has none.
  const char* from = cellText.data();
  const char* const last = from + cellText.size();
  for (int i = 0; i < layer; ++i) {
    const void* sep = std::memchr(from, kQzrnLayerSep, static_cast<std::size_t>(last - from));
    if (!sep) {
      out.clear();
      return;
    }
    from = static_cast<const char*>(sep) + 1;
  }
  // After a separator that is the last byte, from equals last: the search covers no bytes and the
  // layer comes out empty.
  const void* end = std::memchr(from, kQzrnLayerSep, static_cast<std::size_t>(last - from));
  const std::size_t size =
      static_cast<std::size_t>((end ? static_cast<const char*>(end) : last) - from);
  if (size == 0) {
    out.clear();
  } else if (std::memchr(from, kQzEsc, size)) {
    out = StripTextCodes(std::string(from, size));
  } else if (out.size() != size || std::memcmp(out.data(), from, size) != 0) {
    // A buffer kept from an earlier call mostly holds this very text
    // already (the same formulas calculated again): it is then left as is.
    out.assign(from, size);
  }
}

void CQzrnDocModel::MergeCellLayer(std::string& cellText, const std::string& text, int layer) {
  if (layer < 0) return;
  std::vector<std::string> rest = SplitLayers(cellText);
  std::string fresh = text;
  if (layer == 0 || layer == 3) {
    // Commas do not count as display text. A display text of ",," lets a child value in; "1,5"
    // leaves "15" here, so the child value is refused and layer 3 is written empty.
    std::string visible = StripTextCodes(rest[0]);
    visible.erase(std::remove(visible.begin(), visible.end(), ','), visible.end());
    if (layer == 3 && !visible.empty()) fresh.clear();
    if (layer == 0 && !visible.empty() && rest.size() >= 4) rest.pop_back();
  }
  if (layer != 0) fresh = StripTextCodes(fresh);
  std::string out;
  // Missing layers before the target are filled in as empty ones, so that the new text lands at
  // its own number: layer 2 put into a cell holding just "5" gives "5", two separators and the
  // text.
  for (int i = 0; i < layer; ++i) {
    if (static_cast<std::size_t>(i) < rest.size()) out += rest[static_cast<std::size_t>(i)];
    out += kQzrnLayerSep;
  }
  out += fresh;
  for (std::size_t i = static_cast<std::size_t>(layer) + 1; i < rest.size(); ++i) {
    out += kQzrnLayerSep;
    out += rest[i];
  }
  cellText = std::move(out);
}

// An empty layer does not fall back to the display text as it does in GetCellLayer; the result is
// then the leading codes alone.
std::string CQzrnDocModel::GetCellText(int col, int row, int layer) const {
  if (!m_data.IsCellInside(col, row)) return {};
  const std::size_t idx = static_cast<std::size_t>(m_data.CellIndex(col, row));
  if (idx >= m_data.m_cellTexts.size()) return {};
  const std::string& cell = m_data.m_cellTexts[idx];
  const std::string l0 = LayerText(cell, 0);
  if (layer == 0) return l0;
  return ApplyLeadCodes(l0, LayerText(cell, layer));
}

std::string CQzrnDocModel::GetFormattedText(int col, int row, bool keepCodes, bool applyFormat) const {
  if (!m_data.IsCellInside(col, row)) return {};
  const std::size_t idx = static_cast<std::size_t>(m_data.CellIndex(col, row));
  if (idx >= m_data.m_cellTexts.size()) return {};
  const std::string t = GetCellLayer(m_data.m_cellTexts[idx], m_nEditState, keepCodes);
  if (!applyFormat) return t;
  std::string copy = t;
  int pos = 0;
  // The number test and the conversion must see the text without its leading codes, which are put
  // back in front of the formatted number.
  const std::size_t raw = static_cast<std::size_t>(TextPosToRawPos(copy, pos));
  const std::string rest = t.substr(raw);
  const QzCellPair format = idx < m_data.m_cellFormats.size() ? m_data.m_cellFormats[idx] : QzCellPair{2, 2};
  if (format.first < 0 || !IsFormattableNumber(rest)) return t;
  return t.substr(0, raw) + FormatNumber(StrToDouble(rest), 0, format.first, format.second, 0);
}

// Makes the same tests as GetFormattedText, with the same default format, and the two must change
// together. The offset also fits the formatted text, since formatting replaces only what follows
// the leading codes.
int CQzrnDocModel::FormattedNumberStart(int col, int row) const {
  if (!m_data.IsCellInside(col, row)) return -1;
  const std::size_t idx = static_cast<std::size_t>(m_data.CellIndex(col, row));
  if (idx >= m_data.m_cellTexts.size()) return -1;
  const std::string t = GetCellLayer(m_data.m_cellTexts[idx], m_nEditState, true);
  std::string copy = t;
  int pos = 0;
  const int raw = TextPosToRawPos(copy, pos);
  const QzCellPair format =
      idx < m_data.m_cellFormats.size() ? m_data.m_cellFormats[idx] : QzCellPair{2, 2};
  if (format.first < 0 || !IsFormattableNumber(t.substr(static_cast<std::size_t>(raw)))) return -1;
  return raw;
}

void CQzrnDocModel::SetCellText(int col, int row, const std::string& text) {
  if (!m_data.IsCellInside(col, row)) return;
  const std::size_t idx = static_cast<std::size_t>(m_data.CellIndex(col, row));
  if (idx >= m_data.m_cellTexts.size()) return;
  // The merge works on a copy so that the layer can be compared before and after. A refused child
  // value comes out empty, so a cell that had none stays untouched.
  std::string merged = m_data.m_cellTexts[idx];
  MergeCellLayer(merged, text, m_nEditState);
  // A layer given the text it already holds leaves the cell as it is: only
  // empty layers and their separators would be added, which is no edit.
  if (LayerText(merged, m_nEditState) == LayerText(m_data.m_cellTexts[idx], m_nEditState)) return;
  m_data.m_cellTexts[idx] = std::move(merged);
}

void CQzrnDocModel::GetAllCellTexts(std::vector<std::string>& texts, int layer) const {
  // Widened before multiplying, so that a large sheet does not overflow int.
  const long long n = static_cast<long long>(m_data.m_nRows) * m_data.m_nCols;
  if (n < 0) return;
  // Written in place: a vector kept from an earlier call re-uses its texts'
  // buffers.
  texts.resize(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i < m_data.m_cellTexts.size())
      GetPlainLayer(m_data.m_cellTexts[i], layer, texts[i]);
    else
      texts[i].clear();
  }
}

void CQzrnDocModel::SetAllCellTexts(const std::vector<std::string>& texts, int layer) {
  const long long n = static_cast<long long>(m_data.m_nRows) * m_data.m_nCols;
  // The batch is taken whole or not at all: a wrong count would put texts into the wrong cells.
  if (n < 0 || texts.size() != static_cast<std::size_t>(n) || m_data.m_cellTexts.size() < texts.size()) return;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::string& cell = m_data.m_cellTexts[i];
    // The codes are read from the cell before the merge overwrites it. Only those before the first
    // visible character survive; codes further inside the old display text go with it.
    const std::string fresh = layer == 0 ? ApplyLeadCodes(cell, texts[i]) : texts[i];
    MergeCellLayer(cell, fresh, layer);
  }
}
