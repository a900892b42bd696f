#pragma once
// Report sheets for tests and benchmarks of the report module.
//
//   CQzrnData sheet;
//   QzrnMakeSampleReport(sheet);          // the 900 x 60 report
//   QzrnMakeSampleReport(sheet, 10, 5);   // the same pattern, smaller

#include "report/qz_rn_data.h"

// Sizes every array of the sheet to rows x cols with the values of new
// cells: empty texts, background 0xFFFFFF, alignments and spans (0, 0),
// number format (2, 2), lines (1, 1) and colours 0xC0C0C0 at every grid
// point, row height 80 and column width 200.
void QzrnSizeSheet(CQzrnData& sheet, int rows, int cols);

// A filled report of rows x cols: every cell holds three layers (a display
// text, with font codes in the title row and the first column and numbers
// elsewhere; a fetch formula; an audit formula) and attributes that differ
// from the defaults (backgrounds, alignments, number formats, a text span
// per ten rows, thick and dotted lines, coloured lines); varied row heights
// and column widths, page breaks, landscape paper, an aggregation note and
// two formula variables. Deterministic.
void QzrnMakeSampleReport(CQzrnData& sheet, int rows = kQzrnMaxRows, int cols = kQzrnMaxCols);
