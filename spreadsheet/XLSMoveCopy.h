#pragma once

// Moving, copying, inserting and deleting blocks of cells, rows and columns (the
// TCells, TRows and TColumns operations are defined with these helpers), and how the
// rectangles of ranges follow lines moved past the sheet's end.
//
// Source and destination may overlap: every operation carries each stored item's
// content before anything lands on it, and leaves at most one item per position.

class TRangeRects;
class TSheet;

/// Makes the rectangles follow rows first..last moved to start at dest. dest may lie
/// past row 65535 (an insertion pushing rows off the sheet): rectangles starting in
/// the moved rows are then dropped and those reaching into them end at row 65535.
void FollowMovedRows(TRangeRects &rects, int first, int last, int dest);
/// The same for columns, whose last is 255.
void FollowMovedColumns(TRangeRects &rects, int first, int last, int dest);

/// Makes every range of the sheet, merged or not, follow rows (or columns) first..last
/// moved to dest; merged ranges are merged again where they land.
void FollowMovedLines(TSheet &sheet, bool rows, int first, int last, int dest);
