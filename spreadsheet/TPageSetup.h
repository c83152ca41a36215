#pragma once

// A sheet's print settings: paper, scaling, margins, header and footer, the print
// area and the rows and columns repeated on every page.

#include "TRange.h"

#include <QString>

/// The paper codes of the page-setup record.
enum TXLPaperSize : quint8 {
    xlPaperDefault = 0,
    xlPaperLetter,
    xlPaperLetterSmall,
    xlPaperTabloid,
    xlPaperLedger,
    xlPaperLegal,
    xlPaperStatement,
    xlPaperExecutive,
    xlPaperA3,
    xlPaperA4,
    xlPaperA4Small,
    xlPaperA5,
    xlPaperB4,
    xlPaperB5,
    xlPaperFolio,
    xlPaperQuarto,
    xlPaper10x14,
    xlPaper11x17,
    xlPaperNote,
    xlPaperEnvelope9,
    xlPaperEnvelope10,
    xlPaperEnvelope11,
    xlPaperEnvelope12,
    xlPaperEnvelope14,
    xlPaperCsheet,
    xlPaperDsheet,
    xlPaperEsheet,
    xlPaperEnvelopeDL,
    xlPaperEnvelopeC3,
    xlPaperEnvelopeC4,
    xlPaperEnvelopeC5,
    xlPaperEnvelopeC6,
    xlPaperEnvelopeC65,
    xlPaperEnvelopeB4,
    xlPaperEnvelopeB5,
    xlPaperEnvelopeB6,
    xlPaperEnvelopeItaly,
    xlPaperEnvelopeMonarch,
    xlPaperEnvelopePersonal,
    xlPaperFanfoldUS,
    xlPaperFanfoldStdGerman,
    xlPaperFanfoldLegalGerman,
};

enum TXLSPrintOrder : quint8 {
    xlDownOver = 0,
    xlOverDown = 1,
};

enum TXLSPageOrientation : quint8 {
    xlLandscape = 0,
    xlPortrait = 1,
};

/// The plain print settings; margins are in inches.
struct TPageSetupOptions
{
    TXLPaperSize PaperSize = xlPaperDefault;
    /// True prints at Scale, false fits to FitPagesWidth x FitPagesHeight pages.
    bool Zoom = true;
    quint16 Scale = 100;
    /// 65535: automatic numbering.
    quint16 StartPageNum = 65535;
    quint16 FitPagesWidth = 1;
    quint16 FitPagesHeight = 1;
    TXLSPrintOrder PrintPagesOrder = xlDownOver;
    TXLSPageOrientation Orientation = xlPortrait;
    double HeaderMargin = 0.5;
    double FooterMargin = 0.5;
    double TopMargin = 1.0;
    double BottomMargin = 1.0;
    double LeftMargin = 0.8;
    double RightMargin = 0.8;
    bool BlackAndWhite = false;
    bool Draft = false;
    bool PrintGrid = false;
    bool PrintRowColLabels = false;
    bool CenterHorizontally = false;
    bool CenterVertically = false;
    /// The centre, right and left sections of header and footer.
    QString HeaderText;
    QString HeaderTextRight;
    QString HeaderTextLeft;
    QString FooterText;
    QString FooterTextRight;
    QString FooterTextLeft;
    /// An outline group's summary row above it (false: below), summary column left of
    /// it (false: right).
    bool RowGroupAtTop = false;
    bool ColumnGroupAtLeft = false;
};

/// The print settings of one sheet: the plain ones as public fields, the print area
/// and the title rows and columns.
class TPageSetup : public TPageSetupOptions
{
public:
    /// Portrait at 100 %, automatic page numbers, margins 0.8 left and right, 1.0
    /// top and bottom, 0.5 header and footer, no print area, no title rows.
    explicit TPageSetup(TSheet *sheet);
    TPageSetup(const TPageSetup &) = delete;
    TPageSetup &operator=(const TPageSetup &) = delete;

    TSheet *Sheet() const { return m_sheet; }
    /// The print area; empty for none.
    TRange &PrintArea() { return m_printArea; }
    const TRange &PrintArea() const { return m_printArea; }

    /// The rows and columns printed on every page; -1 for none.
    qint32 PrintRowsOnEachPageFrom() const { return m_printRowsOnEachPageFrom; }
    void SetPrintRowsOnEachPageFrom(qint32 value) { m_printRowsOnEachPageFrom = value; }
    qint32 PrintRowsOnEachPageTo() const { return m_printRowsOnEachPageTo; }
    void SetPrintRowsOnEachPageTo(qint32 value) { m_printRowsOnEachPageTo = value; }
    qint32 PrintColumnsOnEachPageFrom() const { return m_printColumnsOnEachPageFrom; }
    void SetPrintColumnsOnEachPageFrom(qint32 value) { m_printColumnsOnEachPageFrom = value; }
    qint32 PrintColumnsOnEachPageTo() const { return m_printColumnsOnEachPageTo; }
    void SetPrintColumnsOnEachPageTo(qint32 value) { m_printColumnsOnEachPageTo = value; }
    void PrintTitleRows(qint32 rowFrom, qint32 rowTo);
    void PrintTitleColumns(qint32 columnFrom, qint32 columnTo);

    /// Copies every setting and appends the source's print-area rectangles (with its
    /// name and merged flag) to the own print area.
    void AssignFrom(const TPageSetup &source);

private:
    TSheet *m_sheet;
    TRange m_printArea;
    qint32 m_printRowsOnEachPageFrom = -1;
    qint32 m_printRowsOnEachPageTo = -1;
    qint32 m_printColumnsOnEachPageFrom = -1;
    qint32 m_printColumnsOnEachPageTo = -1;
};
