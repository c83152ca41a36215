#pragma once

// Fixed stand-ins for what the screen and the system decide (the screen's resolution,
// text sizes, regional settings), put in for one test's life; a sheet to work on; the
// records of a workbook xlwt wrote.

#include "CFileTestSupport.h"
#include "TCustomRowCol.h"
#include "TRegionalSettings.h"
#include "XLSMetrics.h"
#include "QStringPrinting.h"

#include <QList>
#include <QString>
#include <QtEndian>

#include <memory>
#include <ostream>
#include <utility>

namespace sheettest {

/// A screen of a fixed resolution whose fonts are fixed-width: a character is half
/// the font's pixel height wide (one pixel more in bold), a line 1.2 em high. It
/// records what it was asked to measure.
class FixedMeasurer : public TTextMeasurer
{
public:
    explicit FixedMeasurer(int pixelsPerInch = 96) : m_pixelsPerInch(pixelsPerInch) {}

    int PixelsPerInch() const override { return m_pixelsPerInch; }
    QSize TextExtent(const QString &text, const TScreenFont &font) const override
    {
        Asked->append({text, font});
        return QSize(int(text.size()) * CharWidth(font), font.PixelHeight * 6 / 5);
    }
    static int CharWidth(const TScreenFont &font) { return font.PixelHeight / 2 + (font.Bold ? 1 : 0); }

    std::shared_ptr<QList<std::pair<QString, TScreenFont>>> Asked =
        std::make_shared<QList<std::pair<QString, TScreenFont>>>();

private:
    int m_pixelsPerInch;
};

/// Puts a measurer in place of the process's one until the end of the scope.
class ScopedMeasurer
{
public:
    explicit ScopedMeasurer(std::unique_ptr<TTextMeasurer> measurer)
        : m_previous(SetXLSTextMeasurer(std::move(measurer)))
    {
    }
    /// A FixedMeasurer of that resolution; Asked() shows what it measured.
    explicit ScopedMeasurer(int pixelsPerInch)
    {
        auto fixed = std::make_unique<FixedMeasurer>(pixelsPerInch);
        m_asked = fixed->Asked;
        m_previous = SetXLSTextMeasurer(std::move(fixed));
    }
    ~ScopedMeasurer() { SetXLSTextMeasurer(std::move(m_previous)); }
    ScopedMeasurer(const ScopedMeasurer &) = delete;
    ScopedMeasurer &operator=(const ScopedMeasurer &) = delete;

    const QList<std::pair<QString, TScreenFont>> &Asked() const { return *m_asked; }

private:
    std::unique_ptr<TTextMeasurer> m_previous;
    std::shared_ptr<QList<std::pair<QString, TScreenFont>>> m_asked =
        std::make_shared<QList<std::pair<QString, TScreenFont>>>();
};

/// Pins the regional settings until the end of the scope (United States English when
/// none are given).
class ScopedRegionalSettings
{
public:
    explicit ScopedRegionalSettings(const TRegionalSettings &settings = TRegionalSettings())
        : m_previous(SetXLSRegionalSettingsSource(std::make_unique<TFixedRegionalSettings>(settings)))
    {
    }
    ~ScopedRegionalSettings() { SetXLSRegionalSettingsSource(std::move(m_previous)); }
    ScopedRegionalSettings(const ScopedRegionalSettings &) = delete;
    ScopedRegionalSettings &operator=(const ScopedRegionalSettings &) = delete;

private:
    std::unique_ptr<TRegionalSettingsSource> m_previous;
};

/// A workbook's formatting tables and one sheet's cells, rows and columns.
struct TestSheet
{
    TCommonWorkbookCellData data;
    TSheetItems items{&data};
    TCells &Cells() { return items.Cells(); }
    TRows &Rows() { return items.Rows(); }
    TColumns &Columns() { return items.Columns(); }
};

/// Runs a Python script that saves an xlwt workbook to sys.argv[1] (path) and answers
/// the bodies of its records numbered `number`, in file order; empty, with why, when
/// that fails.
inline QList<QByteArray> XlwtWorkbookRecords(const QString &script, const QString &path, quint16 number,
                                             QString *why)
{
    const cfiletest::ProcessResult made = cfiletest::RunPython(script, {path});
    if (!made.finished || made.exitCode != 0) {
        *why = QString::fromUtf8(made.err);
        return {};
    }
    const QByteArray stream = cfiletest::OlefileStream(path, QStringLiteral("Workbook"), why);
    QList<QByteArray> records;
    for (qsizetype at = 0; at + 4 <= stream.size();) {
        const quint16 recordNumber = qFromLittleEndian<quint16>(stream.constData() + at);
        const quint16 size = qFromLittleEndian<quint16>(stream.constData() + at + 2);
        if (recordNumber == number)
            records.append(stream.mid(at + 4, size));
        at += 4 + size;
    }
    return records;
}

} // namespace sheettest
