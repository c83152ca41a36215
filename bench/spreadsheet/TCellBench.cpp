// A million cells of one sheet: values and ten distinct looks set, then read back
// through the same collection, beside the floor of such a store: a QHash of plain cell
// records keyed by row and column, the looks as the same format indexes and bold flags.

#include "TCustomRowCol.h"

#include "BenchSupport.h"

#include <QHash>

namespace {

using benchsupport::Run;

// Together 4000 rows by 250 columns give the million cells; both counts fit the quint16 casts
// below and the 16-bit column field of the hash key.
constexpr int rows = 4000;
constexpr int columns = 250;

// The floor's whole cell: the value, the same format index the other side sets, and the bold flag,
// with no other cell state.
struct PlainCell
{
    double value = 0;
    qsizetype format = 0;
    bool bold = false;
};

} // namespace

int main()
{
    benchsupport::Compare(
        "set and read back a million cells with ten looks", "TSheetItems cells",
        [](Run &run) {
            TCommonWorkbookCellData data;
            TSheetItems sheet(&data);
            // Ten looks: five number formats, plain or bold.
            qsizetype formats[5] = {1, 2, 26};
            formats[3] = data.FormatStringsTable.AddFormat(QStringLiteral("#,##0.000"));
            formats[4] = data.FormatStringsTable.AddFormat(QStringLiteral("0.0%"));
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < columns; ++c) {
                    TCell &cell = sheet.Cells().Items(quint16(r), quint16(c));
                    cell.SetValue(r * 0.5 + c);
                    // Each look is a format from look % 5, bold from 5 to 9; for example r = 3, c
                    // = 4 gives 7, so formats[2] and bold. A row's 250 columns cycle through 0..9
                    // exactly 25 times, so 125 cells per row are bold, 500,000 in all.
                    const int look = (r + c) % 10;
                    cell.SetFormatStringIndex(formats[look % 5]);
                    if (look >= 5)
                        cell.SetFontBold(true);
                }
            }
            double sum = 0;
            qsizetype bold = 0;
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < columns; ++c) {
                    const TCell &cell = sheet.Cells().Items(quint16(r), quint16(c));
                    // Adding the format index makes the read depend on the stored look too, and
                    // KeepValue keeps the sum from being discarded.
                    sum += cell.Value().toDouble() + double(cell.FormatStringIndex());
                    bold += cell.FontBold() ? 1 : 0;
                }
            }
            benchsupport::KeepValue(sum);
            // The XF table must end with exactly 11 entries although each look is set on 100,000
            // cells, so repeated looks must not add entries.
            if (sheet.Cells().Count() != rows * columns || bold != rows * columns / 2 || data.XFTable.Count() != 11)
                run.Fail("the cells did not come back as set");
        },
        "QHash of plain cell records (floor)", [](Run &run) {
            QHash<quint32, PlainCell> cells;
            const qsizetype formats[5] = {1, 2, 26, 164, 165};
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < columns; ++c) {
                    // The key is the row shifted past the column, for example r = 3, c = 4 gives
                    // 196612, unique because columns stay below 65536; operator[] inserts a
                    // default record on first use.
                    PlainCell &cell = cells[quint32(r) << 16 | quint32(c)];
                    cell.value = r * 0.5 + c;
                    const int look = (r + c) % 10;
                    cell.format = formats[look % 5];
                    cell.bold = look >= 5;
                }
            }
            double sum = 0;
            qsizetype bold = 0;
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < columns; ++c) {
                    // Every key already exists here, so operator[] inserts nothing, which the size
                    // check confirms.
                    const PlainCell &cell = cells[quint32(r) << 16 | quint32(c)];
                    sum += cell.value + double(cell.format);
                    bold += cell.bold ? 1 : 0;
                }
            }
            benchsupport::KeepValue(sum);
            if (cells.size() != rows * columns || bold != rows * columns / 2)
                run.Fail("the cells did not come back as set");
        });
    return benchsupport::ExitCode();
}
