// The OOExcel kind: a headless LibreOffice Calc that this process starts with a
// private profile in the temporary folder and reaches through a UNO pipe. All open
// documents share the one office; it ends with the last of them or with the program.
// A remote call costs a fraction of a millisecond, so reads come from one block of
// the used area, fetched again after a write.

#include "OyExcelBackend.h"

#include <com/sun/star/awt/FontSlant.hpp>
#include <com/sun/star/awt/FontUnderline.hpp>
#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetOutline.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/CellHoriJustify.hpp>
#include <com/sun/star/table/TableOrientation.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XMergeable.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <initializer_list>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace css = com::sun::star;
using rtl::OUString;
using css::uno::Any;
using css::uno::Exception;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

// Bounds both the wait for the process to start and the wait for its pipe to accept a connection.
// The connection error divides it by 1000, so it reports 90 seconds.
constexpr int kStartTimeoutMs = 90000;
// How long Stop, Kill and StopAtExit wait for the office process to finish before they go on to
// the next, harder step.
constexpr int kEndTimeoutMs = 20000;

// Both string types hold UTF-16 code units, so the buffer is reinterpreted without conversion.
// Passing the length keeps surrogate pairs and embedded nulls intact.
OUString ToOUString(const QString &text)
{
    return OUString(reinterpret_cast<const sal_Unicode *>(text.utf16()), text.size());
}

// The reverse of ToOUString, again by code units and explicit length.
QString ToQString(const OUString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getStr()), text.getLength());
}

// Builds one named argument for the load and store calls. The name goes through createFromAscii,
// so it must be plain ASCII.
css::beans::PropertyValue Property(const char *name, const Any &value)
{
    css::beans::PropertyValue property;
    property.Name = OUString::createFromAscii(name);
    property.Value = value;
    return property;
}

// Packs the listed arguments into a UNO sequence of the same size, in the same order.
Sequence<css::beans::PropertyValue> Properties(std::initializer_list<css::beans::PropertyValue> properties)
{
    Sequence<css::beans::PropertyValue> sequence(sal_Int32(properties.size()));
    std::copy(properties.begin(), properties.end(), sequence.getArray());
    return sequence;
}

// Runs body and turns the office's exceptions into ours, with its own message.
template <typename Body>
auto Guarded(Body body) -> decltype(body())
{
    // Only css::uno::Exception is caught. An EOyExcelError thrown inside the body, from Index or a
    // sheet check, is a std::runtime_error and passes through unchanged. The return type follows
    // the body, so CellText's lambda still yields a QString.
    try {
        return body();
    } catch (const Exception &error) {
        // An office exception with an empty message gets the fixed fallback text, so the caller
        // never sees a blank error.
        const QString message = ToQString(error.Message);
        throw EOyExcelError(message.isEmpty() ? QStringLiteral("LibreOffice işlemi başarısız oldu.") : message);
    }
}

// The one office of this process.
class TCalcOffice
{
public:
    static TCalcOffice &Instance()
    {
        // The instance is allocated once and never deleted. No destructor of it runs at the
        // program's end, so StopAtExit still finds its mutex and members in place.
        static TCalcOffice *office = new TCalcOffice;  // lives to the program's end
        return *office;
    }

    /// The desktop, starting the office on first use; every Acquire is matched by a
    /// Release.
    Reference<css::frame::XDesktop2> Acquire()
    {
        // The mutex serialises starting, counting and stopping across threads that open documents
        // at once.
        std::lock_guard lock(m_mutex);
        // The office starts only when there is no desktop. That is on first use, or after Stop or
        // Kill cleared the desktop, so a later document starts a fresh office.
        if (!m_desktop.is())
            Start();
        // Counts open documents, each one a TCalcBackend. Every caller gets the same desktop
        // reference.
        ++m_users;
        return m_desktop;
    }

    void Release()
    {
        std::lock_guard lock(m_mutex);
        // Guarded against going below zero. Example: two open documents give 2. Closing one gives
        // 1 and the office keeps running. Closing the second gives 0, and Stop ends the office.
        if (m_users > 0 && --m_users == 0)
            Stop();
    }

    qint64 ProcessId()
    {
        std::lock_guard lock(m_mutex);
        // Reports 0 both when no QProcess exists and when the one kept has already ended.
        return m_process && m_process->state() != QProcess::NotRunning ? m_process->processId() : 0;
    }

    // At the program's end the UNO runtime may already be torn down: the office is
    // asked to end by a signal, and the remote references are left alone.
    static void StopAtExit()
    {
        // Reached only through the atexit registration made in Start.
        TCalcOffice &office = Instance();
        std::lock_guard lock(office.m_mutex);
        // Nothing was started, or Stop or Kill already cleaned up.
        if (!office.m_process)
            return;
        if (office.m_desktop.is()) {
            // A copy kept for good, so that clearing makes no call into the bridge now.
            static const auto *kept = new Reference<css::frame::XDesktop2>(office.m_desktop);
            Q_UNUSED(kept);
            // The member is emptied while the kept copy still holds a reference, so no release
            // reaches the bridge.
            office.m_desktop.clear();
        }
        // A negative pid addresses the whole process group set up by setpgid in Start. The
        // launcher and everything it spawned get SIGTERM, instead of a terminate call over UNO.
        if (office.m_pid > 0)
            ::kill(-pid_t(office.m_pid), SIGTERM);
        // If the office has not ended within kEndTimeoutMs, Kill forces it. Otherwise KillGroup
        // only sweeps any group members still left.
        if (!office.m_process->waitForFinished(kEndTimeoutMs))
            office.Kill();
        else
            office.KillGroup();
        // Releasing the QTemporaryDir removes the private profile folder, because auto-removal is
        // its default.
        office.m_process.reset();
        office.m_profile.reset();
    }

private:
    void Start()
    {
        // The XXXXXX is replaced with random characters. Each office start therefore gets its own
        // user installation in the temporary folder.
        m_profile = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("OyExcel-XXXXXX")));
        // isValid is false when the folder could not be created. Its errorString goes into the
        // message.
        if (!m_profile->isValid())
            throw EOyExcelError(QStringLiteral("LibreOffice için geçici profil klasörü açılamadı: %1").arg(m_profile->errorString()));
        // The pipe name joins our pid with a fresh UUID. Two programs, or two successive starts in
        // one program, never listen on the same name.
        const QString pipe = QStringLiteral("oyexcel_%1_%2").arg(QCoreApplication::applicationPid())
                                 .arg(QUuid::createUuid().toString(QUuid::Id128));
        // OYEXCEL_OFFICE_PROGRAM_DIR is a build-time string macro, joined to the literal here and
        // again in Connect.
        const QString program = QStringLiteral(OYEXCEL_OFFICE_PROGRAM_DIR "/soffice");
        m_process = std::make_unique<QProcess>();
        m_process->setProgram(program);
        // The flags run the office without a window, logo, recovery or default document, and
        // without lock checks. UserInstallation points it at the private profile as a file URL.
        // The accept string is the same pipe, protocol and exported context that Connect resolves.
        m_process->setArguments({QStringLiteral("--headless"), QStringLiteral("--invisible"), QStringLiteral("--nologo"),
                                 QStringLiteral("--norestore"), QStringLiteral("--nodefault"),
                                 QStringLiteral("--nolockcheck"),
                                 QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(m_profile->path()).toString(),
                                 QStringLiteral("--accept=pipe,name=%1;urp;StarOffice.ComponentContext").arg(pipe)});
        // Nothing of ours stays open in the office: a caller reading our output to its
        // end does not wait for the office.
        m_process->setStandardOutputFile(QProcess::nullDevice());
        m_process->setStandardErrorFile(QProcess::nullDevice());
        // Its own process group, so that the office's children go with it when it must
        // be killed.
        m_process->setChildProcessModifier([] { ::setpgid(0, 0); });
        // start is asynchronous; waitForStarted below is what blocks.
        m_process->start();
        // waitForStarted fails when the program is missing or cannot be executed. Resetting both
        // members leaves the "no office" state, so the next Acquire tries again from scratch.
        if (!m_process->waitForStarted(kStartTimeoutMs)) {
            const QString error = m_process->errorString();
            m_process.reset();
            m_profile.reset();
            throw EOyExcelError(QStringLiteral("LibreOffice başlatılamadı (%1): %2").arg(program, error));
        }
        // The pid is kept before connecting, so that Kill and KillGroup can signal the group if
        // Connect fails.
        m_pid = m_process->processId();
        try {
            // On any failure to connect, the process and its group are killed and the profile
            // removed. The original error is rethrown, and m_desktop stays empty for the next
            // Acquire.
            Connect(pipe);
        } catch (...) {
            Kill();
            throw;
        }
        static std::once_flag atExit;
        // The office may start and stop many times in one run. The once flag registers StopAtExit
        // a single time.
        std::call_once(atExit, [] { std::atexit(&TCalcOffice::StopAtExit); });
    }

    void Connect(const QString &pipe)
    {
        // The UNO runtime of this process reads its types and services from the office's
        // own bootstrap files.
        rtl::Bootstrap::set(OUString("URE_BOOTSTRAP"),
                            OUString("vnd.sun.star.pathname:" OYEXCEL_OFFICE_PROGRAM_DIR "/fundamentalrc"));
        // Errors from bootstrapping or from the resolver become EOyExcelError with the office's
        // message.
        Guarded([&] {
            // The local component context is made once per process and reused by every later
            // start.
            if (!m_local.is())
                m_local = cppu::defaultBootstrap_InitialComponentContext();
            const Reference<css::bridge::XUnoUrlResolver> resolver = css::bridge::UnoUrlResolver::create(m_local);
            const OUString url = ToOUString(QStringLiteral("uno:pipe,name=%1;urp;StarOffice.ComponentContext").arg(pipe));
            const QDeadlineTimer deadline(kStartTimeoutMs);
            Reference<css::uno::XComponentContext> remote;
            // The loop ends only with a remote context or with one of the throws below.
            while (!remote.is()) {
                try {
                    // UNO_QUERY_THROW fails if the resolved object is not a component context.
                    remote.set(resolver->resolve(url), UNO_QUERY_THROW);
                } catch (const css::connection::NoConnectException &) {
                    // The office is still starting; its end or the deadline stops the wait.
                    if (m_process->waitForFinished(50))
                        throw EOyExcelError(QStringLiteral("LibreOffice açılırken kapandı (çıkış kodu %1).").arg(m_process->exitCode()));
                    // The deadline runs from before the first attempt. Each refused attempt first
                    // waits up to 50 ms for the process to end, which spaces the retries.
                    if (deadline.hasExpired())
                        throw EOyExcelError(QStringLiteral("LibreOffice %1 saniyede bağlantı kabul etmedi.").arg(kStartTimeoutMs / 1000));
                }
            }
            // The desktop lives in the office's remote context. Every document is loaded through
            // it.
            m_desktop = css::frame::Desktop::create(remote);
        });
    }

    void Stop()
    {
        // Nothing to stop when Start failed or Kill already ran.
        if (!m_process)
            return;
        try {
            // terminate asks the office to close its documents and exit. The bridge usually drops
            // during that call.
            if (m_desktop.is())
                m_desktop->terminate();
        } catch (const Exception &) {
            // The connection ends while the office terminates; that is the answer.
        }
        // Dropped whether or not terminate succeeded, so the next Acquire starts a new office.
        m_desktop.clear();
        // A graceful end is followed by a sweep of the group and cleanup. If the wait times out,
        // Kill forces the end and cleans up itself.
        if (!m_process->waitForFinished(kEndTimeoutMs)) {
            Kill();
        } else {
            KillGroup();
            m_process.reset();
            m_profile.reset();
        }
        // The count returns to zero, whichever branch ran.
        m_users = 0;
    }

    void Kill()
    {
        // Kill serves both a failed start and a stop that timed out. The group gets SIGKILL first,
        // then the process itself. The wait keeps the QProcess from being destroyed while still
        // running.
        m_desktop.clear();
        KillGroup();
        m_process->kill();
        m_process->waitForFinished(kEndTimeoutMs);
        m_process.reset();
        m_profile.reset();
    }

    // What the office's launcher started in its group and left behind, if anything.
    void KillGroup()
    {
        // Signal 0 only checks whether any process of the group remains, and SIGKILL is sent only
        // then. The negative pid selects the group.
        if (m_pid > 0 && ::kill(-pid_t(m_pid), 0) == 0)
            ::kill(-pid_t(m_pid), SIGKILL);
    }

    std::mutex m_mutex;
    // Null means no office runs.
    std::unique_ptr<QProcess> m_process;
    qint64 m_pid = 0;  // also the office's process group
    // The private profile folder. It is removed when reset.
    std::unique_ptr<QTemporaryDir> m_profile;
    Reference<css::uno::XComponentContext> m_local;
    // Empty means the next Acquire must start the office.
    Reference<css::frame::XDesktop2> m_desktop;
    // The number of backends holding the office through Acquire.
    int m_users = 0;
};

class TCalcBackend final : public TOyExcelBackend
{
public:
    // One office document and its current sheet. Reads come from m_data, one block of the used
    // area, which every write or sheet change marks stale.
    TCalcBackend(const QString &fileName, qint32 sayfaNo)
    {
        // CalcFilterOf throws for an unknown extension. This happens before Acquire, so no office
        // is started for a name that could never be stored.
        CalcFilterOf(fileName);  // a name of an unknown type is refused before the office starts
        const Reference<css::frame::XDesktop2> desktop = TCalcOffice::Instance().Acquire();
        // Set right after Acquire, so Close gives the office back on any later failure in this
        // constructor.
        m_acquired = true;
        try {
            Guarded([&] {
                // An existing file is loaded. A missing one becomes a new, empty Calc document.
                const bool exists = QFileInfo::exists(fileName);
                // Hidden keeps the office from showing a frame for the document.
                const Sequence<css::beans::PropertyValue> load = Properties({Property("Hidden", Any(true))});
                const OUString url = exists ? ToOUString(TOyExcel::CalcUrl(fileName)) : OUString("private:factory/scalc");
                const Reference<css::lang::XComponent> component =
                    desktop->loadComponentFromURL(url, OUString("_blank"), 0, load);
                // UNO_QUERY leaves m_document empty when the loaded component is not a spreadsheet
                // document. That component is disposed before raising.
                m_document.set(component, UNO_QUERY);
                if (!m_document.is()) {
                    if (component.is())
                        component->dispose();
                    throw EOyExcelError(QStringLiteral("LibreOffice dosyayı bir hesap tablosu olarak açamadı: %1").arg(fileName));
                }
                // A new workbook is stored at once, in the type its extension names, so the file
                // exists as soon as the component is active.
                if (!exists)
                    Store(fileName);
                const Reference<css::container::XIndexAccess> sheets(m_document->getSheets(), UNO_QUERY_THROW);
                // Example: a workbook of 3 sheets with sayfaNo 4 raises "Sayfa bulunamadı: 4 (3
                // sayfa var)".
                if (sayfaNo < 1 || sayfaNo > sheets->getCount())
                    throw EOyExcelError(QStringLiteral("Sayfa bulunamadı: %1 (%2 sayfa var)").arg(sayfaNo).arg(sheets->getCount()));
                // Sheet numbers count from 1, the office's indexes from 0.
                m_sheet.set(sheets->getByIndex(sayfaNo - 1), UNO_QUERY_THROW);
            });
        } catch (...) {
            // The destructor does not run after a throwing constructor. Close therefore drops the
            // document and releases the office here.
            Close();
            throw;
        }
        // The name is taken only after the document opened at a valid sheet.
        m_fileName = fileName;
    }

    // Closes the document without storing it, then releases the office.
    ~TCalcBackend() override { Close(); }

    QString CellText(qint32 sutun, qint32 satir) override
    {
        return Guarded([&] {
            // The cache is rebuilt only after a write, a sheet change or on first read.
            // Consecutive reads cost no remote call.
            if (!m_dataValid)
                FetchData();
            // Anything outside the cached used area reads as empty. Example: a used area of A1:C5
            // holds 5 rows of 3, so row 6 or column 4 gives an empty string.
            if (satir < 1 || sutun < 1 || satir > m_data.getLength())
                return QString();
            const Sequence<Any> &row = m_data[satir - 1];
            if (sutun > row.getLength())
                return QString();
            const Any &value = row[sutun - 1];
            double number = 0;
            OUString text;
            // A string value is returned as it stands.
            if (value >>= text)
                return ToQString(text);
            // A value that is neither string nor number reads as empty.
            if (!(value >>= number))
                return QString();
            // The date check uses 0-based positions, as m_dateAreas does.
            if (IsDateCell(sutun - 1, satir - 1))
                return OyExcelValueText(SerialToDateTime(number));
            // A plain number gets the current decimal separator through OyExcelValueText.
            return OyExcelValueText(QVariant(number));
        });
    }

    qint32 UsedRows() override
    {
        // EndRow counts from 0, so adding 1 gives the last row counted from 1. Example: index 9
        // gives 10, and an empty sheet's -1 gives 0.
        return Guarded([&] { return UsedArea().EndRow + 1; });
    }

    qint32 UsedColumns() override
    {
        return Guarded([&] { return UsedArea().EndColumn + 1; });
    }

    // Writing through XText stores the value as text, so "1,5" or "=A1" is not interpreted.
    void SetText(qint32 sutun, qint32 satir, const QString &text) override
    {
        Write([&] { Reference<css::text::XText>(Cell(sutun, satir), UNO_QUERY_THROW)->setString(ToOUString(text)); });
    }

    // Write marks the cache stale before the cell changes.
    void SetNumber(qint32 sutun, qint32 satir, double value) override
    {
        Write([&] { Cell(sutun, satir)->setValue(value); });
    }

    // The key of the format code in this document: found, or added once.
    void SetNumberFormat(qint32 sutun, qint32 satir, const QString &formatCode) override
    {
        Write([&] {
            const Reference<css::util::XNumberFormatsSupplier> supplier(m_document, UNO_QUERY_THROW);
            const Reference<css::util::XNumberFormats> formats = supplier->getNumberFormats();
            const css::lang::Locale locale(OUString("en"), OUString("US"), OUString());
            const OUString code = ToOUString(formatCode);
            // Codes are looked up and added in the en-US locale, whatever the document's own.
            // queryKey gives a negative key when the code is not yet in this document, so the
            // first use of "#,##0.00" adds it and later uses find it.
            sal_Int32 key = formats->queryKey(code, locale, false);
            if (key < 0)
                key = formats->addNew(code, locale);
            CellProperties(sutun, satir)->setPropertyValue(OUString("NumberFormat"), Any(key));
        });
    }

    void SetAlignment(qint32 sutun, qint32 satir, THucreHiza hiza) override
    {
        // hhNone falls through to left, the same as hhLeft.
        css::table::CellHoriJustify justify = css::table::CellHoriJustify_LEFT;
        if (hiza == hhCenter)
            justify = css::table::CellHoriJustify_CENTER;
        else if (hiza == hhRight)
            justify = css::table::CellHoriJustify_RIGHT;
        SetCellProperty(sutun, satir, "HoriJustify", Any(justify));
    }

    void SetFontName(qint32 sutun, qint32 satir, const QString &name) override
    {
        SetCellProperty(sutun, satir, "CharFontName", Any(ToOUString(name)));
    }

    void SetFontSize(qint32 sutun, qint32 satir, qint32 points) override
    {
        // CharHeight takes points as a float.
        SetCellProperty(sutun, satir, "CharHeight", Any(float(points)));
    }

    void SetFontColor(qint32 sutun, qint32 satir, qint32 bgr) override
    {
        // Example: the $00BBGGRR value $000000FF is red, and CalcColor turns it into the office's
        // $FF0000.
        SetCellProperty(sutun, satir, "CharColor", Any(sal_Int32(TOyExcel::CalcColor(bgr))));
    }

    void SetBackColor(qint32 sutun, qint32 satir, qint32 bgr) override
    {
        SetCellProperty(sutun, satir, "CellBackColor", Any(sal_Int32(TOyExcel::CalcColor(bgr))));
    }

    void SetBold(qint32 sutun, qint32 satir, bool on) override
    {
        // FontWeight constants are floats, so the Any carries a float.
        SetCellProperty(sutun, satir, "CharWeight", Any(on ? css::awt::FontWeight::BOLD : css::awt::FontWeight::NORMAL));
    }

    void SetItalic(qint32 sutun, qint32 satir, bool on) override
    {
        SetCellProperty(sutun, satir, "CharPosture", Any(on ? css::awt::FontSlant_ITALIC : css::awt::FontSlant_NONE));
    }

    void SetUnderline(qint32 sutun, qint32 satir, bool on) override
    {
        SetCellProperty(sutun, satir, "CharUnderline",
                        Any(on ? css::awt::FontUnderline::SINGLE : css::awt::FontUnderline::NONE));
    }

    // Pixels as hundredths of a millimetre.
    void SetColumnWidth(qint32 sutun, qint32 pixels) override
    {
        Write([&] {
            // The factor converts pixels to hundredths of a millimetre, rounded to nearest.
            // Example: 100 pixels give 2836.88 + 0.5, stored as 2837.
            ColumnProperties(sutun)->setPropertyValue(OUString("Width"), Any(sal_Int32(pixels * 28.368794326241133 + 0.5)));
        });
    }

    void SetRowHeight(qint32 satir, qint32 pixels) override
    {
        Write([&] {
            const Reference<css::table::XColumnRowRange> range(m_sheet, UNO_QUERY_THROW);
            // The row is taken from the sheet's row collection by its 0-based index.
            const Reference<css::beans::XPropertySet> row(range->getRows()->getByIndex(Index(satir, "Satır")), UNO_QUERY_THROW);
            row->setPropertyValue(OUString("Height"), Any(sal_Int32(pixels * 28.368794326241133 + 0.5)));
        });
    }

    void AutoFitColumn(qint32 sutun) override
    {
        // OptimalWidth makes the office size the column to its content.
        Write([&] { ColumnProperties(sutun)->setPropertyValue(OUString("OptimalWidth"), Any(true)); });
    }

    void SelectRows(qint32 first, qint32 last) override
    {
        // Selecting changes no cell, so Guarded is used instead of Write and the cache stays
        // valid.
        Guarded([&] {
            const Reference<css::view::XSelectionSupplier> selection(Controller(), UNO_QUERY_THROW);
            selection->select(Any(RowsRange(first, last)));
        });
    }

    void GroupRows(qint32 first, qint32 last) override
    {
        Write([&] {
            const Reference<css::sheet::XSheetOutline> outline(m_sheet, UNO_QUERY_THROW);
            // RowsRange spans every column, so the outline groups whole rows.
            const Reference<css::sheet::XCellRangeAddressable> rows(RowsRange(first, last), UNO_QUERY_THROW);
            outline->group(rows->getRangeAddress(), css::table::TableOrientation_ROWS);
        });
    }

    void Merge(qint32 firstSutun, qint32 firstSatir, qint32 lastSutun, qint32 lastSatir) override
    {
        Write([&] {
            // Index checks each corner before the range is built. A column or row below 1 raises
            // before any remote call.
            const Reference<css::table::XCellRange> range = m_sheet->getCellRangeByPosition(
                Index(firstSutun, "Sütun"), Index(firstSatir, "Satır"), Index(lastSutun, "Sütun"), Index(lastSatir, "Satır"));
            Reference<css::util::XMergeable>(range, UNO_QUERY_THROW)->merge(true);
        });
    }

    void SelectSheet(const QString &name) override
    {
        Guarded([&] {
            const Reference<css::sheet::XSpreadsheets> sheets = m_document->getSheets();
            const OUString sheetName = ToOUString(name);
            // An unknown name raises, and the current sheet stays as it was.
            if (!sheets->hasByName(sheetName))
                throw EOyExcelError(QStringLiteral("Sayfa bulunamadı: \"%1\"").arg(name));
            MakeCurrent(Reference<css::sheet::XSpreadsheet>(sheets->getByName(sheetName), UNO_QUERY_THROW));
        });
    }

    void AddSheet(const QString &name) override
    {
        Guarded([&] {
            const Reference<css::sheet::XSpreadsheets> sheets = m_document->getSheets();
            const OUString sheetName = ToOUString(name);
            // A blank or whitespace-only name and a name already in use are refused before
            // inserting.
            if (name.trimmed().isEmpty() || sheets->hasByName(sheetName))
                throw EOyExcelError(QStringLiteral("Bu adla sayfa eklenemez: \"%1\"").arg(name));
            // Inserting at the current sheet's index puts the new sheet before it. Example:
            // current index 2 gives the new sheet index 2 and moves the old one to 3.
            sheets->insertNewByName(sheetName, sal_Int16(SheetIndex()));
            MakeCurrent(Reference<css::sheet::XSpreadsheet>(sheets->getByName(sheetName), UNO_QUERY_THROW));
        });
    }

    void DeleteSheet(qint32 index) override
    {
        Guarded([&] {
            const Reference<css::sheet::XSpreadsheets> sheets = m_document->getSheets();
            const Reference<css::container::XIndexAccess> list(sheets, UNO_QUERY_THROW);
            // Example: index 0 or 5 in a 4-sheet workbook raises with the sheet count.
            if (index < 1 || index > list->getCount())
                throw EOyExcelError(QStringLiteral("Sayfa bulunamadı: %1 (%2 sayfa var)").arg(index).arg(list->getCount()));
            // A workbook must keep at least one sheet.
            if (list->getCount() == 1)
                throw EOyExcelError(QStringLiteral("Çalışma kitabının son sayfası silinemez."));
            const Reference<css::container::XNamed> named(list->getByIndex(index - 1), UNO_QUERY_THROW);
            // The sheet is looked up by index but removed by its name.
            sheets->removeByName(named->getName());
            // The first sheet becomes current even when the deleted sheet was another.
            MakeCurrent(Reference<css::sheet::XSpreadsheet>(list->getByIndex(0), UNO_QUERY_THROW));
        });
    }

    // Stores to the name given at opening or at the last successful SaveAs.
    void Save() override { Guarded([&] { Store(m_fileName); }); }

    void SaveAs(const QString &fileName) override
    {
        Guarded([&] { Store(fileName); });
        // If Store throws, the old name stays.
        m_fileName = fileName;
    }

private:
    // The filter always comes from the name: without one a ".xls" name got an ODS file.
    void Store(const QString &fileName)
    {
        // Overwrite replaces an existing file. The filter comes from the target's extension, so
        // SaveAs can change the file type.
        const Reference<css::frame::XStorable> storable(m_document, UNO_QUERY_THROW);
        const Sequence<css::beans::PropertyValue> store = Properties(
            {Property("FilterName", Any(ToOUString(CalcFilterOf(fileName)))), Property("Overwrite", Any(true))});
        storable->storeAsURL(ToOUString(TOyExcel::CalcUrl(fileName)), store);
    }

    // Never throws: it runs from the destructor and from the constructor's failure path.
    void Close() noexcept
    {
        try {
            m_sheet.clear();
            if (m_document.is()) {
                const Reference<css::util::XCloseable> closeable(m_document, UNO_QUERY);
                // The member is cleared before the close call, so nothing here still points at a
                // closed model.
                m_document.clear();
                if (closeable.is())
                    closeable->close(true);
            }
        } catch (const Exception &) {
            // A document the office could not close goes with the office.
        } catch (const std::exception &) {
        }
        // The flag is cleared first, so a second Close releases nothing.
        if (m_acquired) {
            m_acquired = false;
            TCalcOffice::Instance().Release();
        }
    }

    template <typename Body>
    void Write(Body body)
    {
        // The cache is marked stale before the body runs, so it is fetched again even when the
        // write fails partway.
        m_dataValid = false;
        Guarded(body);
    }

    // Turns a position counted from 1 into the office's index from 0. Example: 1 gives 0, and 0
    // raises with the part's name and the value.
    static sal_Int32 Index(qint32 value, const char *what)
    {
        if (value < 1)
            throw EOyExcelError(QStringLiteral("%1 %2, 1'den küçük").arg(QString::fromUtf8(what)).arg(value));
        return value - 1;
    }

    Reference<css::table::XCell> Cell(qint32 sutun, qint32 satir)
    {
        return m_sheet->getCellByPosition(Index(sutun, "Sütun"), Index(satir, "Satır"));
    }

    Reference<css::beans::XPropertySet> CellProperties(qint32 sutun, qint32 satir)
    {
        return Reference<css::beans::XPropertySet>(Cell(sutun, satir), UNO_QUERY_THROW);
    }

    void SetCellProperty(qint32 sutun, qint32 satir, const char *name, const Any &value)
    {
        Write([&] { CellProperties(sutun, satir)->setPropertyValue(OUString::createFromAscii(name), value); });
    }

    Reference<css::beans::XPropertySet> ColumnProperties(qint32 sutun)
    {
        const Reference<css::table::XColumnRowRange> range(m_sheet, UNO_QUERY_THROW);
        return Reference<css::beans::XPropertySet>(range->getColumns()->getByIndex(Index(sutun, "Sütun")), UNO_QUERY_THROW);
    }

    // Whole rows first..last of the current sheet.
    Reference<css::table::XCellRange> RowsRange(qint32 first, qint32 last)
    {
        const Reference<css::sheet::XCellRangeAddressable> sheet(m_sheet, UNO_QUERY_THROW);
        // The sheet's own range address ends at its last column, so the range covers whole rows.
        const sal_Int32 lastColumn = sheet->getRangeAddress().EndColumn;
        // The bounds are ordered, so ("7", "3") selects the same rows as ("3", "7").
        const qint32 top = qMin(first, last), bottom = qMax(first, last);
        return m_sheet->getCellRangeByPosition(0, Index(top, "Satır"), lastColumn, Index(bottom, "Satır"));
    }

    // The used area from A1; an empty sheet has none.
    css::table::CellRangeAddress UsedArea()
    {
        // The cursor starts at A1. gotoEndOfUsedArea with expansion stretches it to the end of the
        // used area, so the range always begins at A1.
        const Reference<css::sheet::XSheetCellCursor> cursor =
            m_sheet->createCursorByRange(Reference<css::sheet::XSheetCellRange>(m_sheet->getCellRangeByPosition(0, 0, 0, 0), UNO_QUERY_THROW));
        Reference<css::sheet::XUsedAreaCursor>(cursor, UNO_QUERY_THROW)->gotoEndOfUsedArea(true);
        css::table::CellRangeAddress area = Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
        // An empty sheet gives the same single-cell area as a sheet using only A1. Only an empty
        // A1 marks the sheet empty, and -1 makes UsedRows and UsedColumns report 0.
        if (area.EndRow == 0 && area.EndColumn == 0
            && m_sheet->getCellByPosition(0, 0)->getType() == css::table::CellContentType_EMPTY) {
            area.EndRow = -1;
            area.EndColumn = -1;
        }
        return area;
    }

    void FetchData()
    {
        // Two remote calls fill the cache: one for all values from A1 to the end of the used area,
        // one for the date ranges.
        const css::table::CellRangeAddress area = UsedArea();
        // Both are cleared first, so an empty sheet leaves no rows from the sheet read before.
        m_data = {};
        m_dateAreas = {};
        if (area.EndRow >= 0) {
            const Reference<css::sheet::XCellRangeData> data(
                m_sheet->getCellRangeByPosition(0, 0, area.EndColumn, area.EndRow), UNO_QUERY_THROW);
            m_data = data->getDataArray();
            // Dates come as day numbers: the cells with a date or time format are asked
            // for once, as ranges.
            const Reference<css::sheet::XCellRangesQuery> query(data, UNO_QUERY_THROW);
            m_dateAreas = query->queryContentCells(css::sheet::CellFlags::DATETIME)->getRangeAddresses();
        }
        m_dataValid = true;
    }

    bool IsDateCell(sal_Int32 column, sal_Int32 row) const
    {
        // A linear scan over the date ranges, all in 0-based columns and rows.
        for (const css::table::CellRangeAddress &area : m_dateAreas) {
            if (column >= area.StartColumn && column <= area.EndColumn && row >= area.StartRow && row <= area.EndRow)
                return true;
        }
        return false;
    }

    // The office's day number (from 30 December 1899) as a date, with its time of day
    // when it has one.
    static QVariant SerialToDateTime(double serial)
    {
        // Example: 45000.25 gives 45000 whole days and a fraction of 0.25. That fraction is
        // 21600000 ms, which is 06:00.
        const double days = std::floor(serial);
        const QDate date = QDate(1899, 12, 30).addDays(qint64(days));
        const qint64 ms = qRound64((serial - days) * 86400000.0);
        // A whole day returns a QDate alone, so OyExcelValueText prints only the short date.
        if (ms == 0)
            return date;
        // Rounding a fraction just below 1 can give 86400000 ms. The cap keeps the time within the
        // same day.
        return QDateTime(date, QTime(0, 0).addMSecs(int(qMin<qint64>(ms, 86399999))));
    }

    Reference<css::frame::XController> Controller()
    {
        const Reference<css::frame::XModel> model(m_document, UNO_QUERY_THROW);
        // A document without a view cannot take a selection, so SelectRows raises.
        const Reference<css::frame::XController> controller = model->getCurrentController();
        if (!controller.is())
            throw EOyExcelError(QStringLiteral("LibreOffice belgesinin görünümü yok."));
        return controller;
    }

    sal_Int32 SheetIndex()
    {
        // The sheet's index counts from 0 and comes from its range address.
        return Reference<css::sheet::XCellRangeAddressable>(m_sheet, UNO_QUERY_THROW)->getRangeAddress().Sheet;
    }

    void MakeCurrent(const Reference<css::sheet::XSpreadsheet> &sheet)
    {
        // Any later read fetches the new sheet's data.
        m_sheet = sheet;
        m_dataValid = false;
        const Reference<css::frame::XModel> model(m_document, UNO_QUERY_THROW);
        const Reference<css::sheet::XSpreadsheetView> view(model->getCurrentController(), UNO_QUERY);
        // Without a view only m_sheet changes. The office's active sheet is left as it was.
        if (view.is())
            view->setActiveSheet(sheet);
    }

    // Empty only before a successful load or after Close.
    Reference<css::sheet::XSpreadsheetDocument> m_document;
    Reference<css::sheet::XSpreadsheet> m_sheet;
    // Rows of cell values from A1 over the used area, valid while m_dataValid is set.
    Sequence<Sequence<Any>> m_data;
    // The 0-based ranges of cells with a date or time format, fetched with m_data.
    Sequence<css::table::CellRangeAddress> m_dateAreas;
    bool m_dataValid = false;
    // Whether this object still holds one Acquire of the office.
    bool m_acquired = false;
    QString m_fileName;
};

} // namespace

std::unique_ptr<TOyExcelBackend> OpenCalcBackend(const QString &fileName, qint32 sayfaNo)
{
    // Construction loads the document. Any failure there arrives as EOyExcelError with the office
    // released.
    return std::make_unique<TCalcBackend>(fileName, sayfaNo);
}

qint64 CalcOfficeProcessId()
{
    // Reports 0 while no office runs, including after Stop or Kill.
    return TCalcOffice::Instance().ProcessId();
}
