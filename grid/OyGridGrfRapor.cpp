/*
 * Turns a grid's data into a grouped chart: named report definitions live as lines of a per-form,
 * per-grid ini file, each naming a group field, an optional date analysis type and the fields to
 * sum or count. VeriHazirla builds a memory table with one row per group, first by sending the
 * source query's FROM part back to the server inside a GROUP BY statement, and when that cannot be
 * done, by scanning the source dataset and grouping in memory. Onizleme then either shows the
 * chart form modally and frees it afterwards, or embeds the form's main panel in a host widget and
 * watches that panel so the form goes when the host frees it. Use either SetComponent followed by
 * IniFileYukle, or the second Onizleme overload, which builds the whole definition from fields.
 */
#include "OyGridGrfRapor.h"

#include "Abort.h"
#include "Collation.h"
#include "DBGridBase.h"
#include "IniFile.h"
#include "OYRXDBGrid.h"
#include "OyAdQuery.h"
#include "OyDebugViewerLib.h"
#include "OyGenelU.h"
#include "OyGrafikU.h"
#include "OyMemoryData.h"
#include "SerialDate.h"
#include "SqlConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLayout>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// Key of the item holding the analysis type; TanimDegeri writes it last, and IniFileYukle
// recognises it at any position.
const QString kAnalizGun = QStringLiteral("[ANALIZGUN]");
// Name of the group column, both as the SQL alias and in the memory table, when grouping by hour
// (type 6) or weekday (type 7).
const QString kGrupField = QStringLiteral("GRUPFIELD");

// Time-only fields are excluded, so they are grouped and labelled by their raw value rather than
// by day, hour or weekday.
bool IsDateTimeField(const TField *f)
{
    return f && f->InheritsFrom(&TDateTimeField::staticMetaObject) && !f->InheritsFrom(&TTimeField::staticMetaObject);
}

// Drops the fraction of a day serial, so 45000.25 and 45000.75 both give 45000 and every time on
// one day falls in one group.
double DatePart(double serial)
{
    return std::floor(serial);
}

// The text after the first FROM standing as a word between blanks or line breaks;
// empty when there is none (then no statement is made).
QString FromPartOf(const QString &text)
{
    // Blanks are required on both sides, so a FROM glued to a parenthesis or at the very start of
    // the text is not found; only the first match counts.
    static const QRegularExpression from(QStringLiteral("\\sFROM\\s"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = from.match(text);
    if (!m.hasMatch())
        return QString();
    // capturedEnd lies past the trailing blank, so the part starts at the table list.
    QString part = text.mid(m.capturedEnd()).trimmed();
    // An ORDER BY left on the FROM part's own lines cannot stand before GROUP BY: cut
    // it where it stands outside parentheses and quotes.
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < part.size(); ++i) {
        const QChar c = part.at(i);
        if (c == u'\'')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        else if (depth == 0 && (i == 0 || part.at(i - 1).isSpace())
                 && QStringView(part).mid(i).startsWith(QLatin1String("ORDER"), Qt::CaseInsensitive)) {
            // The word must be followed by BY, so a table such as ORDERS is not cut. Example: "T1
            // WHERE A=1 ORDER BY B" gives "T1 WHERE A=1".
            static const QRegularExpression orderBy(QStringLiteral("^ORDER\\s+BY\\s"), QRegularExpression::CaseInsensitiveOption);
            if (orderBy.match(QStringView(part).mid(i)).hasMatch())
                return part.left(i).trimmed();
        }
    }
    // No top-level ORDER BY: the whole trimmed remainder is the FROM part.
    return part;
}

// Parses the trimmed text as an integer, giving fallback for empty or non-numeric text: " 3 "
// gives 3, "x" gives fallback.
int IntOr(const QString &text, int fallback)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

} // namespace

TOyGridGrfRapor::TOyGridGrfRapor(QObject *owner) : QObject(owner) {}

TOYRXDBGrid *TOyGridGrfRapor::OyGrid() const
{
    // Unchecked cast: SetComponent is the place that stores a TOYRXDBGrid here.
    return static_cast<TOYRXDBGrid *>(FOyGrid.data());
}

TOyGridGrfRapor::~TOyGridGrfRapor()
{
    // Frees any chart form still held, including an embedded one.
    ReleaseChart();
}

void TOyGridGrfRapor::ReleaseChart()
{
    // Disconnected first, so destroying the panel below does not call HostFreed on a form that is
    // being deleted anyway.
    QObject::disconnect(m_hostWatch);
    if (FOyGrafikF) {
        // Only an embedded form gets CloseEvent here; a modal one has already been closed by the
        // user.
        if (FParentKontrol)
            FOyGrafikF->CloseEvent();
        // An embedded chart's main panel sits in the host; it goes with the form.
        if (QWidget *panel = FOyGrafikF->MainPanel(); panel && panel->parentWidget() != FOyGrafikF.get())
            panel->setParent(FOyGrafikF.get());
        // Deleting the form deletes the panel too, because the panel has just been reparented back
        // to it.
        FOyGrafikF.reset();
    }
}

// Runs from the panel's destroyed signal, while the host is still tearing its children down.
void TOyGridGrfRapor::HostFreed()
{
    // The panel is being freed with its host: its controls still stand but are the host's
    // to finish. The options are saved now; the form goes once they are gone.
    QObject::disconnect(m_hostWatch);
    if (!FOyGrafikF)
        return;
    // MainPanelFreed lets the form save its options while the panel's controls still exist.
    FOyGrafikF->MainPanelFreed();
    // release empties the pointer, so a later ReleaseChart will not touch this form; deleteLater
    // defers the deletion until the host's destruction has finished.
    FOyGrafikF.release()->deleteLater();
}

// --- definitions ------------------------------------------------------------------------

void TOyGridGrfRapor::SetComponent(TOyGenelCmp *AOyGenel, TDataSet *ADataSet, TOYRXDBGrid *AOyGrid,
                                   const QString &AIniFilename)
{
    // Reading the report list right away means RaporStringsYukle can be used immediately after
    // this call.
    OyGenel = AOyGenel;
    SourceDS = ADataSet;
    FOyGrid = AOyGrid;
    FIniFilename = AIniFilename;
    RaporlariOku();
}

void TOyGridGrfRapor::RaporlariOku()
{
    // The list is rebuilt from scratch, and stays empty when there is no file.
    RaporlarList.clear();
    if (FIniFilename.isEmpty() || !QFileInfo::exists(FIniFilename))
        return;
    try {
        const IniFile ini(FIniFilename);
        // Keys of the section without a name; a blank key or a blank value is not a report.
        for (const QString &key : ini.keys(QString())) {
            if (key.trimmed().isEmpty() || ini.readString(QString(), key).trimmed().isEmpty())
                continue;
            auto rapor = std::make_unique<TRapor>();
            // Only the text before any '=' is kept as the name.
            rapor->RaporAdi = key.section(u'=', 0, 0).trimmed();
            RaporlarList.push_back(std::move(rapor));
        }
    } catch (const IniFileError &e) {
        // On a read error the names read so far stay in the list, and the error goes to the error
        // log.
        if (OyGenel)
            OyGenel->AddError(e.message());
    }
}

void TOyGridGrfRapor::RaporStringsYukle(QStringList &AStrings) const
{
    AStrings.clear();
    for (const auto &r : RaporlarList)
        AStrings << r->RaporAdi;
    // Sorted by the locale collation ignoring case, in the same way as the legend in FillArrays.
    platform::CollateSort(AStrings, Qt::CaseInsensitive);
}

void TOyGridGrfRapor::IniFileYukle(const QString &ARaporAdi)
{
    RaporAdi = ARaporAdi;
    // Items are cleared before the file is checked, so a missing file leaves an empty definition
    // under the new name.
    VerilerList.clear();
    if (FIniFilename.isEmpty() || !QFileInfo::exists(FIniFilename))
        return;
    QString value;
    try {
        value = IniFile(FIniFilename).readString(QString(), ARaporAdi);
    } catch (const IniFileError &e) {
        if (OyGenel)
            OyGenel->AddError(e.message());
        return;
    }
    // Example value "Satis=F.TARIH,TUTAR=1=255,,[ANALIZGUN]=3": the first item gives group field
    // F.TARIH, TUTAR is summed and drawn in colour 255, the empty item is skipped, and the
    // analysis type is 3.
    const QStringList lines = value.split(u',');
    for (int i = 0; i < lines.size(); ++i) {
        QStringList parts = lines[i].split(u'=');
        for (QString &p : parts)
            p = p.trimmed();
        // Tested before the empty and first-item cases, so the type item is recognised wherever it
        // stands; an unreadable number gives -1, which means plain grouping by value.
        if (parts.value(0) == kAnalizGun) {
            AnalizTipi = IntOr(parts.value(1), -1);
        } else if (lines[i].trimmed().isEmpty()) {
            continue;
        } else if (i == 0) {
            GroupField.GrupFieldName = parts.value(1);
            GroupField.SourceField = AlanBul(GroupField.GrupFieldName);
        } else {
            auto veri = std::make_unique<TVeri>();
            veri->FieldName = parts.value(0);
            // A missing or unreadable operation defaults to 1 (sum), and a missing colour defaults
            // to 255; an unknown field leaves SourceField null, which VeriHazirla reports.
            veri->Islem_Turu = quint8(IntOr(parts.value(1), 1));
            veri->Color = IntOr(parts.value(2), 255);
            veri->SourceField = AlanBul(veri->FieldName);
            VerilerList.push_back(std::move(veri));
        }
    }
}

void TOyGridGrfRapor::RaporSil(const QString &ARaporAdi)
{
    // Unlike the readers, there is no check that the file exists; the list is reread afterwards so
    // callers see the deletion.
    if (FIniFilename.isEmpty())
        return;
    IniFile ini(FIniFilename);
    ini.deleteKey(QString(), ARaporAdi);
    ini.save();
    RaporlariOku();
}

bool TOyGridGrfRapor::GecerliRaporAdi(const QString &ARaporAdi)
{
    const QString name = ARaporAdi.trimmed();
    // Rejects any character that would break the stored line: ',' separates items, '=' separates
    // parts, line breaks end the line, and a leading '[' or ';' reads as a section or a comment in
    // an ini file.
    return !name.isEmpty() && !name.contains(u',') && !name.contains(u'=') && !name.contains(u'\n')
           && !name.contains(u'\r') && !name.startsWith(u'[') && !name.startsWith(u';');
}

QString TOyGridGrfRapor::TanimDegeri(const QString &ARaporAdi, const QString &AGrupFieldName,
                                     const std::vector<TVeri> &ARows, int AAnalizTipi)
{
    QString rows;
    // Every row ends in a comma, so the result always has an empty item before the type, which
    // IniFileYukle skips.
    for (const TVeri &r : ARows)
        rows += QStringLiteral("%1=%2=%3,").arg(r.FieldName).arg(int(r.Islem_Turu)).arg(r.Color);
    // Example: name Satis, group F.TARIH, one row TUTAR/1/255 and type 3 give
    // "Satis=F.TARIH,TUTAR=1=255,,[ANALIZGUN]=3"; the second arg fills %5.
    return QStringLiteral("%1=%2,%3,%4=%5").arg(ARaporAdi, AGrupFieldName, rows, kAnalizGun).arg(AAnalizTipi);
}

QString TOyGridGrfRapor::DefinitionFileName(TOyGenelCmp *AOyGenel, const TOYRXDBGrid *AGrid)
{
    // Without a component or a grid there is no file name, and callers' emptiness checks then skip
    // all file access.
    if (!AOyGenel || !AGrid)
        return QString();
    const QString folder = AOyGenel->IniDizini() + QStringLiteral("Graphics/");
    // The Graphics folder under the ini folder is created on demand.
    QDir().mkpath(folder);
    const QWidget *top = AGrid->window();
    // When the top window has no object name, its class name without namespace is used instead,
    // e.g. "FaturaForm_Grid1.ini".
    QString form = top ? top->objectName() : QString();
    if (form.isEmpty() && top)
        form = QString::fromLatin1(top->metaObject()->className()).section(QStringLiteral("::"), -1);
    return folder + form + u'_' + AGrid->objectName() + QStringLiteral(".ini");
}

// --- fields and captions ----------------------------------------------------------------

TField *TOyGridGrfRapor::AlanBul(const QString &AName) const
{
    if (!SourceDS)
        return nullptr;
    // Matches a field whose FieldName equals the text before the first dot, or whose Origin equals
    // the whole name; when several fields match, the last one wins. "TUTAR" finds field TUTAR, and
    // "F.TUTAR" finds the field whose Origin is F.TUTAR.
    const QString beforeDot = AName.section(u'.', 0, 0);
    TField *found = nullptr;
    for (TField *f : SourceDS->Fields())
        if (f->FieldName() == beforeDot || f->Origin() == AName)
            found = f;
    return found;
}

QString TOyGridGrfRapor::AlanBasligi(const TField *AField) const
{
    if (!AField)
        return QString();
    // Only the first column bound to the field counts; a blank caption there falls through to the
    // translated field name.
    if (TOYRXDBGrid *grid = OyGrid()) {
        const TDBGridColumns &cols = grid->Columns();
        for (int i = 0; i < cols.Count(); ++i)
            if (cols[i]->Field() == AField) {
                if (!cols[i]->Title().Caption.trimmed().isEmpty())
                    return cols[i]->Title().Caption;
                break;
            }
    }
    return OyGenel ? OyGenel->_(AField->FieldName()) : AField->FieldName();
}

QString TOyGridGrfRapor::StoredFieldName(const TField *AField)
{
    if (!AField)
        return QString();
    const QString origin = AField->Origin();
    // A qualified Origin such as "F.TUTAR" is kept only when the dataset has a field named after
    // the dot (TUTAR); otherwise the plain field name is stored.
    if (!origin.trimmed().isEmpty() && origin.contains(u'.') && AField->DataSet()
        && AField->DataSet()->FindField(AfterDot(origin)))
        return origin;
    return AField->FieldName();
}

bool TOyGridGrfRapor::PlainIdentifier(const QString &AName)
{
    // Letters, digits, '_' and '$', with at most one qualifier: "F.TUTAR" passes, while "A.B.C"
    // and "SUM(X)" do not.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_$]+(\\.[A-Za-z0-9_$]+)?$"));
    return plain.match(AName).hasMatch();
}

QString TOyGridGrfRapor::AfterDot(const QString &AName)
{
    const qsizetype dot = AName.indexOf(u'.');
    // Splits at the first dot: "A.B.C" gives "B.C", and a name without a dot comes back whole.
    return dot < 0 ? AName : AName.mid(dot + 1);
}

// --- the grouped statement ---------------------------------------------------------------

QString TOyGridGrfRapor::GrupSQL(TGrfSqlDialect Dialect, int t, const QString &G, const QString &Aggregates,
                                 const QString &FromPart)
{
    // The unqualified name becomes the alias in types 0..5, so the result column matches
    // LabelFieldName.
    const QString g = AfterDot(G);
    const bool fb = Dialect == gsdFirebird;
    // A negative type groups by the raw column, keeping its own name as the result column.
    if (t < 0)
        return QStringLiteral("SELECT %1, %2 FROM %3 GROUP BY %1").arg(G, Aggregates, FromPart);
    if (t <= 5) {
        // ANALIZGUNBUL is a server-side function; on SQL Server a null date goes in as 0. Example,
        // type 2 with F.TARIH: "SELECT ANALIZGUNBUL(2,COALESCE(F.TARIH,0)) AS TARIH, ... GROUP BY"
        // the same call.
        const QString arg = fb ? G : QStringLiteral("COALESCE(%1,0)").arg(G);
        const QString call = QStringLiteral("ANALIZGUNBUL(%1,%2)").arg(t).arg(arg);
        return QStringLiteral("SELECT %1 AS %2, %3 FROM %4 GROUP BY %1").arg(call, g, Aggregates, FromPart);
    }
    QString expr;
    // Hours 0..23 from either engine; any type above 7 gives an empty statement.
    if (t == 6)
        expr = fb ? QStringLiteral("EXTRACT(HOUR FROM %1)").arg(G) : QStringLiteral("DATEPART(HOUR, %1)").arg(G);
    else if (t == 7)
        // Monday 1 .. Sunday 7 on both engines, whatever the server's first day is.
        expr = fb ? QStringLiteral("MOD(EXTRACT(WEEKDAY FROM %1)+6,7)+1").arg(G)
                  : QStringLiteral("((DATEPART(WEEKDAY,%1)+@@DATEFIRST+5)%7)+1").arg(G);
    else
        return QString();
    // Types 6 and 7 always alias the expression as GRUPFIELD, the integer column that
    // AlanlariTanimla makes for them.
    return QStringLiteral("SELECT %1 AS %2, %3 FROM %4 GROUP BY %1").arg(expr, kGrupField, Aggregates, FromPart);
}

QString TOyGridGrfRapor::AggregateList() const
{
    QString a;
    // Aliases as the memory table names the columns: unique beside the group column.
    const QStringList names = DescFieldNames();
    // SELECT order follows VerilerList, so CopyRows can copy query columns into the memory table
    // by position.
    for (size_t k = 0; k < VerilerList.size(); ++k) {
        const TVeri *v = VerilerList[k].get();
        if (!a.isEmpty())
            a += u',';
        // Operation 1 sums, and any other value counts non-null values, e.g. "SUM(F.TUTAR)
        // TUTAR,COUNT(F.ID) ID".
        a += QString::fromLatin1(v->Islem_Turu == 1 ? "SUM(%1) %2" : "COUNT(%1) %2").arg(v->FieldName, names[int(k)]);
    }
    return a;
}

std::unique_ptr<TDataSet> TOyGridGrfRapor::GrafikSorgusu()
{
    auto *source = qobject_cast<TOyAdQuery *>(SourceDS.data());
    // A null return always means grouping in memory: a source that is not a TOyAdQuery, no
    // connection, or a type above 7.
    if (!source || !source->Connection() || !OyGenel || AnalizTipi > 7)
        return nullptr;
    const QString driver = source->Connection()->DriverName();
    TGrfSqlDialect dialect;
    // Only the IB and MSSQL drivers are given a dialect; any other driver groups in memory.
    if (driver == QLatin1String("IB"))
        dialect = gsdFirebird;
    else if (driver == QLatin1String("MSSQL"))
        dialect = gsdSQLServer;
    else
        return nullptr;
    // Stored names can be edited by hand: only names the dataset knows and that read as
    // plain identifiers go into the statement.
    auto usable = [this](const QString &name, const TField *field) {
        return field && PlainIdentifier(name) && AlanBul(name) == field;
    };
    // Every field must pass, or none of the statement is built.
    if (!usable(GroupField.GrupFieldName, GroupField.SourceField) || VerilerList.empty())
        return nullptr;
    for (const auto &v : VerilerList)
        if (!usable(v->FieldName, v->SourceField))
            return nullptr;
    try {
        QStringList lines = source->SQL();
        // The FROM part is taken from the text that QueryMathAyarlaBase makes of the source's
        // lines, not from the raw lines.
        const QString from = FromPartOf(OyGenel->QueryMathAyarlaBase(lines));
        if (from.isEmpty())
            return nullptr;
        QString sql = GrupSQL(dialect, AnalizTipi, GroupField.GrupFieldName, AggregateList(), from);
        // Each AliasList entry "name=other" replaces every "name." in the statement with "other.";
        // entries without '=' or starting with it are skipped.
        for (const QString &line : source->AliasList) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq <= 0)
                continue;
            sql.replace(line.left(eq) + u'.', line.mid(eq + 1) + u'.');
        }
        std::unique_ptr<TOyAdQuery> query(OyGenel->QueryCreate(source->Connection(), QString(), false, OyGenel));
        query->SetSQLText(sql);
        // The source's parameter values are copied, so parameters left in the FROM and WHERE text
        // get the same values.
        query->Params().AssignValues(source->Params());
        query->Open();
        // Tag 1 is what VeriHazirla checks to copy the query's rows instead of grouping in memory.
        query->SetTag(1);
        // The statement that opened is kept for inspection; VeriHazirla clears it again before
        // each build.
        FLastStatement = query->SQLText();
        return query;
    } catch (const std::exception &e) {
        // Missing ANALIZGUNBUL, a FROM part the server refuses: group in memory instead.
        // The fallback works, so the cause goes to the debug trace, not to standard error.
        DebugTrace(QString::fromUtf8(e.what()), QStringLiteral("Grafik sorgusu"));
        return nullptr;
    }
}

// --- the memory table ---------------------------------------------------------------------

TOyMemoryData *TOyGridGrfRapor::DescDs() const
{
    return FDescDs.get();
}

// Must agree with the alias GrupSQL gives: GRUPFIELD for hour and weekday, otherwise the group
// name after its dot.
QString TOyGridGrfRapor::LabelFieldName() const
{
    return AnalizTipi == 6 || AnalizTipi == 7 ? kGrupField : AfterDot(GroupField.GrupFieldName);
}

QStringList TOyGridGrfRapor::DescFieldNames() const
{
    // Names are made unique ignoring case, against the label column and against each other.
    // Example: label TUTAR and items F.TUTAR and G.TUTAR give TUTAR_2 and TUTAR_3.
    QStringList taken{LabelFieldName().toUpper()}, names;
    for (const auto &v : VerilerList) {
        const QString base = AfterDot(v->FieldName);
        QString name = base;
        for (int n = 2; taken.contains(name.toUpper()); ++n)
            name = base + QStringLiteral("_%1").arg(n);
        taken << name.toUpper();
        names << name;
    }
    return names;
}

std::unique_ptr<TField> TOyGridGrfRapor::NewFieldLike(const TField *Source, QObject *Owner) const
{
    const QMetaObject *cls = Source->metaObject();
    // A SQL timestamp column becomes a plain date-time field in the copy; a class that cannot be
    // created falls back to a variant field.
    if (Source->InheritsFrom(&TSQLTimeStampField::staticMetaObject))
        cls = &TDateTimeField::staticMetaObject;
    std::unique_ptr<TField> f(CreateFieldOfClass(cls, Owner));
    if (!f)
        f = std::make_unique<TVariantField>(Owner);
    f->SetFieldName(Source->FieldName());
    f->SetSize(Source->Size());
    // Copying the text handler and display format makes the grouped values show as they did in the
    // grid.
    f->SetOnGetText(Source->OnGetText());
    if (auto *num = qobject_cast<const TNumericField *>(Source))
        static_cast<TNumericField *>(f.get())->SetDisplayFormat(num->DisplayFormat());
    return f;
}

void TOyGridGrfRapor::AlanlariTanimla(TDataSet *R)
{
    const int t = AnalizTipi;
    TDataSet *mem = FDescDs.get();
    std::unique_ptr<TField> group;
    // The group column comes first and the items follow in list order, matching the SELECT that
    // CopyRows copies from by position.
    if (t == 6 || t == 7) {
        group = std::make_unique<TIntegerField>(mem);
        group->SetFieldName(kGrupField);
        group->SetDisplayLabel(QStringLiteral("Gruplama"));
    } else if (t >= 0 && R) {
        group = NewFieldLike(R->Fields()[0], mem);
    } else {
        group = NewFieldLike(GroupField.SourceField, mem);
    }
    // Types 6 and 7 already carry GRUPFIELD; the others take the unqualified group name.
    if (t < 6)
        group->SetFieldName(LabelFieldName());
    group->SetDataSet(mem);
    // The memory table owns the released fields; DescField only points to them.
    GroupField.DescField = group.release();
    const QStringList names = DescFieldNames();
    for (size_t k = 0; k < VerilerList.size(); ++k) {
        TVeri *v = VerilerList[k].get();
        std::unique_ptr<TField> f;
        // Sums keep the source field's type, while counts are always large integers that borrow
        // the source's text handler.
        if (v->Islem_Turu == 1) {
            f = NewFieldLike(v->SourceField, mem);
        } else {
            f = std::make_unique<TLargeintField>(mem);
            f->SetOnGetText(v->SourceField->OnGetText());
        }
        f->SetFieldName(names[int(k)]);
        f->SetDataSet(mem);
        v->DescField = f.release();
    }
}

void TOyGridGrfRapor::CopyRows(TDataSet *R)
{
    TDataSet *mem = FDescDs.get();
    // Extra columns on either side are ignored, and columns are matched by position, not by name.
    const int columns = std::min(R->FieldCount(), mem->FieldCount());
    for (R->First(); !R->Eof(); R->Next()) {
        mem->Append();
        for (int i = 0; i < columns; ++i)
            mem->Fields()[i]->SetValue(R->Fields()[i]->Value());
        mem->Post();
    }
}

QVariant TOyGridGrfRapor::GrupDegeri(const TField *AField) const
{
    // Null values come back invalid, and keyOf collects them all under one key.
    if (!AField || AField->IsNull())
        return QVariant();
    if (IsDateTimeField(AField)) {
        const double v = AField->AsDateTime();
        // Weekday by Qt's numbering, Monday 1 to Sunday 7; hour is 0..23; other types use the day
        // serial without its time.
        if (AnalizTipi == 7)
            return DaySerial::ToDate(v).dayOfWeek();
        if (AnalizTipi == 6)
            return DaySerial::ToTime(v).hour();
        return DatePart(v);
    }
    return AField->Value();
}

void TOyGridGrfRapor::GroupInMemory()
{
    TDataSet *src = SourceDS;
    TDataSet *mem = FDescDs.get();
    const int t = AnalizTipi;
    struct Group
    {
        QVariant value;
        std::vector<double> sums;
        std::vector<bool> summed;
        std::vector<qint64> counts;
    };
    const size_t items = VerilerList.size();
    std::vector<Group> groups;
    QHash<QString, int> index;
    // The key equal group values share: a period's label, the hour or weekday, or the value.
    auto keyOf = [t, this](const QVariant &v) -> QString {
        if (!v.isValid() || v.isNull())
            return QStringLiteral("\x01");
        if (t >= 0 && t <= 5)
            return OyGenel ? OyGenel->AnalizGunBul(t, v.toDouble()) : QString::number(v.toDouble(), 'g', 17);
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble(), 'g', 17);
        return v.toString();
    };

    const auto afterScroll = src->AfterScroll();
    // The scroll handler is taken off and controls are disabled so walking every record neither
    // runs handlers nor repaints; restore puts both back and returns to the first record.
    src->SetAfterScroll(nullptr);
    src->DisableControls();
    auto restore = [&] {
        src->SetAfterScroll(afterScroll);
        src->First();
        src->EnableControls();
    };
    try {
        // Visits the last record before returning to the first, then reads RecordCount as the
        // progress total; max with 1 keeps the percentage from dividing by zero on an empty set.
        src->Last();
        src->First();
        const int total = std::max(1, src->RecordCount());
        // The wait message is only updated for a modal chart, and only when a filter form is
        // present.
        const bool progress = OyGenel && OyGenel->K_FiltreForm && !FParentKontrol;
        int record = 0, shown = -1;
        std::vector<const TField *> fields;
        for (const auto &v : VerilerList)
            fields.push_back(v->SourceField);
        while (!src->Eof()) {
            const QVariant value = GrupDegeri(GroupField.SourceField);
            const QString key = keyOf(value);
            auto it = index.constFind(key);
            int row;
            if (it == index.constEnd()) {
                row = int(groups.size());
                index.insert(key, row);
                groups.push_back(Group{value, std::vector<double>(items), std::vector<bool>(items),
                                       std::vector<qint64>(items)});
            } else {
                row = *it;
            }
            Group &g = groups[size_t(row)];
            for (size_t k = 0; k < items; ++k) {
                // A null value neither adds to a sum nor counts.
                if (fields[k]->IsNull())
                    continue;
                if (VerilerList[k]->Islem_Turu == 1) {
                    g.sums[k] += fields[k]->AsFloat();
                    g.summed[k] = true;
                } else {
                    ++g.counts[k];
                }
            }
            src->Next();
            ++record;
            if (progress) {
                const int percent = int(std::lround(record * 100.0 / total));
                // Only a change in the rounded percentage updates the message: with 1000 records
                // that is every tenth record. processEvents lets the wait form repaint.
                if (percent != shown) {
                    shown = percent;
                    OyGenel->FFormFiltreBasla(FOyGrid ? FOyGrid->window() : nullptr, nullptr,
                                              OyGenel->_(QStringLiteral("Lütfen Bekleyiniz..."))
                                                  + QStringLiteral("\r\n\r\n%") + QString::number(percent));
                    QCoreApplication::processEvents();
                }
            }
        }
    } catch (...) {
        // The source is restored before the error passes on, so the grid is never left with its
        // controls disabled.
        restore();
        throw;
    }
    restore();

    // Rows are written in order of first appearance; the GRUP index in VeriHazirla sorts them when
    // it is needed.
    for (const Group &g : groups) {
        mem->Append();
        try {
            GroupField.DescField->SetValue(g.value);
        } catch (const std::exception &) {
            // A value the group column cannot take leaves the row's label empty.
        }
        for (size_t k = 0; k < items; ++k) {
            TField *f = VerilerList[k]->DescField;
            if (VerilerList[k]->Islem_Turu == 1) {
                // A sum with no non-null value stays null, while a count is always written, zero
                // included.
                if (g.summed[k])
                    f->SetAsFloat(g.sums[k]);
            } else {
                f->SetAsLargeInt(g.counts[k]);
            }
        }
        mem->Post();
    }
}

void TOyGridGrfRapor::VeriHazirla()
{
    // Earlier results are dropped first, so a failure below leaves no stale table or statement
    // behind.
    FDescDs.reset();
    FGroupedByQuery = false;
    FLastStatement.clear();
    // Missing fields are reported before any query is sent or the source dataset is scanned.
    if (!SourceDS)
        throw EDatabaseError(QStringLiteral("Grafik raporunun veri kaynağı yok."));
    if (!GroupField.SourceField)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(GroupField.GrupFieldName));
    for (const auto &v : VerilerList)
        if (!v->SourceField)
            throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(v->FieldName));

    // Tried first; a null result falls back to GroupInMemory below.
    std::unique_ptr<TDataSet> query = GrafikSorgusu();
    FDescDs = std::make_unique<TOyMemoryData>();
    TOyMemoryData *mem = FDescDs.get();
    // Controls stay disabled while the table is filled, until the index and the first-record move
    // are done.
    mem->DisableControls();
    // Called with a possibly null query: without one, the group column copies the source field.
    AlanlariTanimla(query.get());
    mem->Open();
    if (query && query->Tag() == 1) {
        CopyRows(query.get());
        FGroupedByQuery = true;
        // The server query is freed as soon as its rows are copied.
        query.reset();
    } else {
        GroupInMemory();
    }
    if (AnalizTipi >= 0)
        GroupField.DescField->SetOnGetText([this](TField *Sender, QString &Text, bool) { Text = GrupEtiketi(Sender); });
    // Hours and weekdays are always put in order; other types are ordered only when Sort is set,
    // and otherwise keep first-seen order.
    if (AnalizTipi == 6 || AnalizTipi == 7 || Sort) {
        mem->AddIndex(QStringLiteral("GRUP"), GroupField.DescField->FieldName(), soNoCase).Active = true;
        mem->SetIndexName(QStringLiteral("GRUP"));
    }
    mem->First();
    mem->EnableControls();
}

QString TOyGridGrfRapor::GrupEtiketi(const TField *AField) const
{
    if (!AField || AField->IsNull())
        return QString();
    auto tr = [this](const QString &s) { return OyGenel ? OyGenel->_(s) : s; };
    const int t = AnalizTipi;
    // Types 0..5: a date-time column holds a day serial and is labelled through AnalizGunBul,
    // while any other column holds the server's value and goes through AnalizGunBulDB; a failure
    // there gives an empty label.
    if (t >= 0 && t <= 5) {
        if (!OyGenel)
            return AField->AsString();
        if (IsDateTimeField(AField))
            return OyGenel->AnalizGunBul(t, DatePart(AField->AsDateTime()));
        try {
            return OyGenel->AnalizGunBulDB(AField->AsString());
        } catch (const std::exception &) {
            return QString();
        }
    }
    if (t == 6) {
        const int h = IsDateTimeField(AField) ? DaySerial::ToTime(AField->AsDateTime()).hour() : AField->AsInteger();
        // Zero-padded hour range: 9 gives "09:00 - 09:59".
        return QStringLiteral("%1:00 - %1:59").arg(h, 2, 10, QLatin1Char('0'));
    }
    if (t == 7) {
        static const char *const names[] = {"Pazartesi", "Salı", "Çarşamba", "Perşembe", "Cuma", "Cumartesi", "Pazar"};
        int day = AField->AsInteger();
        // An integer column is the GRUPFIELD column, already Monday 1 to Sunday 7.
        if (AField->DataType() != platform::ftInteger) {
            // Other kinds carry the database's own numbering, Sunday first.
            if (OyGenel && OyGenel->DatabaseType() == dbtSQLServer)
                day = day == 1 ? 7 : (day >= 2 && day <= 7 ? day - 1 : 0);
            else
                day = day == 0 ? 7 : (day >= 1 && day <= 6 ? day : 0);
        }
        // Any day outside 1..7 gives an empty label. Example: on SQL Server 3 becomes 2, the
        // second name.
        return day >= 1 && day <= 7 ? tr(QString::fromUtf8(names[day - 1])) : QString();
    }
    return AField->AsString();
}

// --- showing -----------------------------------------------------------------------------

void TOyGridGrfRapor::FillArrays()
{
    struct Item
    {
        QString caption;
        int index;
    };
    std::vector<Item> order;
    for (int i = 0; i < int(VerilerList.size()); ++i)
        order.push_back({AlanBasligi(VerilerList[size_t(i)]->SourceField), i});
    // The legend lists the series in the user's language order of their captions.
    std::stable_sort(order.begin(), order.end(), [](const Item &a, const Item &b) {
        return platform::CollateCompare(a.caption, b.caption, Qt::CaseInsensitive) < 0;
    });
    Values.clear();
    Titles.clear();
    VFormats.clear();
    AColor.clear();
    const QStringList names = DescFieldNames();
    for (const Item &item : order) {
        const TVeri &v = *VerilerList[size_t(item.index)];
        QString title = item.caption;
        // A column given in code whose field matches overrides the caption; with several matches,
        // the last one wins.
        for (const TGrfStnList &s : FGrfSutunList)
            if (s.Field && s.Field == v.SourceField)
                title = s.Title;
        // The four lists are parallel: one entry per series at the same index, and Values names
        // the memory table column.
        Values << names[item.index];
        Titles << title;
        AColor << v.Color;
        VFormats << QString();
    }
}

void TOyGridGrfRapor::CaptionDataColumns()
{
    // Does nothing until the chart form exists and has its grid.
    TOYRXDBGrid *grid = FOyGrafikF ? FOyGrafikF->OYRXDBGrid1() : nullptr;
    if (!grid)
        return;
    TDBGridColumns &cols = grid->Columns();
    auto caption = [&cols](const QString &fieldName, const QString &text) {
        for (int i = 0; i < cols.Count(); ++i)
            if (cols[i]->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
                cols[i]->Title().Caption = text;
    };
    const QStringList names = DescFieldNames();
    for (size_t k = 0; k < VerilerList.size(); ++k)
        caption(names[int(k)], AlanBasligi(VerilerList[k]->SourceField));
    // The columns given in code made the items, one each, in their order.
    for (size_t k = 0; k < FGrfSutunList.size() && k < VerilerList.size(); ++k)
        caption(names[int(k)], FGrfSutunList[k].Title);
    // The label column uses the given group title, or else the group field's caption.
    caption(LabelFieldName(), GroupField.GrupFieldTitle.trimmed().isEmpty() ? AlanBasligi(GroupField.SourceField)
                                                                            : GroupField.GrupFieldTitle);
    grid->viewport()->update();
}

void TOyGridGrfRapor::Filtrele()
{
    // The data is always rebuilt, even when no form exists yet to receive it.
    VeriHazirla();
    if (FOyGrafikF) {
        FOyGrafikF->GrafikAyarla(FDescDs.get(), LabelFieldName(), RaporAdi, AColor, VFormats, Titles, Values);
        CaptionDataColumns();
    }
}

void TOyGridGrfRapor::ShowFailure()
{
    if (GrfShowing && OyGenel)
        OyGenel->MesajBilgi(OyGenel->_(QStringLiteral("Programda bir hatayla karşılaşıldı!..")));
}

void TOyGridGrfRapor::Onizleme(QWidget *AParentControl)
{
    // A host widget means the chart is embedded; without one the chart is shown modally and freed
    // at the end of this call.
    FParentKontrol = AParentControl != nullptr;
    QWidget *top = FOyGrid ? FOyGrid->window() : nullptr;
    bool waiting = false;
    // Safe to call more than once: the flag ensures the wait form is closed only once.
    auto endWait = [&] {
        if (waiting && OyGenel)
            OyGenel->FFormFiltreBitir(top);
        waiting = false;
    };
    try {
        // An active but empty source shows a message and no chart, though only for a modal chart.
        if (!FParentKontrol && SourceDS && SourceDS->Active() && SourceDS->IsEmpty()) {
            if (OyGenel)
                OyGenel->MesajBilgi(OyGenel->_(QStringLiteral("Listelenmiş kayıt bulunamadı.")));
            return;
        }
        if (!FParentKontrol && top && OyGenel) {
            OyGenel->FFormFiltreBasla(top);
            waiting = true;
        }
        // An existing form is reused, so an embedded chart keeps its state between calls.
        if (!FOyGrafikF) {
            FOyGrafikF = std::make_unique<TOyGrafikF>();
            if (OyGenel)
                OyGenel->ControlDilYukle(FOyGrafikF.get());
        }
        FOyGrafikF->FooterShow = FooterShow;
        FillArrays();
        if (!FParentKontrol) {
            FOyGrafikF->StorageKontrolAyarla(RaporAdi, OyGrid());
            Filtrele();
            // The wait form is closed before the modal chart opens, so it does not sit over the
            // chart.
            endWait();
            if (GrfShowing)
                FOyGrafikF->ShowModal();
        }
        if (FAfterGrfForm)
            FAfterGrfForm(FOyGrafikF.get());
        // The embedded path prepares no data here; Filtrele has to be called afterwards to fill
        // it.
        if (FParentKontrol) {
            FOyGrafikF->ParentKontrolAyarla(AParentControl);
            QWidget *panel = FOyGrafikF->MainPanel();
            // A host without a layout gets a margin-free vertical layout, so the panel fills it.
            if (!AParentControl->layout()) {
                auto *layout = new QVBoxLayout(AParentControl);
                layout->setContentsMargins(0, 0, 0, 0);
            }
            AParentControl->layout()->addWidget(panel);
            panel->show();
            // A host freed before this component frees the panel and every control on it:
            // the form must go then too, its settings saved, before anything reaches them.
            QObject::disconnect(m_hostWatch);
            // The old connection is dropped first, so only the current panel is watched.
            m_hostWatch = connect(panel, &QObject::destroyed, this, [this] { HostFreed(); });
        }
    } catch (const EAbort &) {
        endWait();
    } catch (const std::exception &e) {
        endWait();
        if (OyGenel)
            OyGenel->AddError(QString::fromUtf8(e.what()));
        ShowFailure();
    }
    // A modal chart is freed together with its data once it has closed, or once an error has been
    // handled.
    if (!FParentKontrol) {
        ReleaseChart();
        FDescDs.reset();
        endWait();
    }
}

void TOyGridGrfRapor::Onizleme(const QString &ARaporAdi, int AAnalizTipi, QWidget *AParentControl,
                               const QList<TGrfStnList> &AGrfSutunList, const QString &AGrupTitle, TField *AGrupField)
{
    FParentKontrol = AParentControl != nullptr;
    RaporAdi = ARaporAdi;
    // SetOyGenel takes precedence over the global component.
    OyGenel = SetOyGenel ? SetOyGenel.data() : GlobalOyGenel();
    // The data source is the group field's dataset; without a group field it is null, and
    // VeriHazirla raises an error.
    SourceDS = AGrupField ? AGrupField->DataSet() : nullptr;
    AnalizTipi = AAnalizTipi;
    GroupField.GrupFieldName = StoredFieldName(AGrupField);
    GroupField.SourceField = AGrupField;
    GroupField.GrupFieldTitle = AGrupTitle;
    VerilerList.clear();
    // Kept so FillArrays and CaptionDataColumns can use the given titles; each column becomes one
    // item in the same order.
    FGrfSutunList.assign(AGrfSutunList.begin(), AGrfSutunList.end());
    for (const TGrfStnList &s : AGrfSutunList) {
        auto veri = std::make_unique<TVeri>();
        veri->SourceField = s.Field;
        veri->FieldName = StoredFieldName(s.Field);
        // The given operation and colour are used as they are, without the defaults that
        // IniFileYukle applies.
        veri->Islem_Turu = s.Islem_Turu;
        veri->Color = s.Color;
        VerilerList.push_back(std::move(veri));
    }
    Onizleme(AParentControl);
}
