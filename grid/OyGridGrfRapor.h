#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TOYRXDBGrid;
class TOyGenelCmp;
class TOyGrafikF;
class TOyMemoryData;

namespace platform {
class TDataSet;
class TField;
} // namespace platform

/// A value item of a graph report: a field summed or counted per group.
class TVeri
{
public:
    /// The dataset's field the item reads; found by TOyGridGrfRapor::AlanBul.
    QPointer<platform::TField> SourceField;
    /// Its column in the grouped memory table of the last build.
    QPointer<platform::TField> DescField;
    /// The field name as stored in the definition file.
    QString FieldName;
    /// 1 sum ("Toplamı"), 2 count of non-null values ("Sayısı").
    quint8 Islem_Turu = 1;
    /// Family colour integer ($00BBGGRR).
    int Color = 255;
};

/// The field a graph report groups by.
class TGroupField
{
public:
    QPointer<platform::TField> SourceField;
    QPointer<platform::TField> DescField;
    QString GrupFieldName;
    /// Set only by the Onizleme that defines a report in code.
    QString GrupFieldTitle;
};

/// A stored report, known by its name.
class TRapor
{
public:
    QString RaporAdi;
};

/// A value column handed to the Onizleme that defines a report in code.
struct TGrfStnList
{
    QString Title;
    platform::TField *Field = nullptr;
    quint8 Islem_Turu = 1;
    int Color = 255;
};

/// Raised with the chart form after it was shown (or prepared for embedding).
using TGraphForm = std::function<void(TOyGrafikF *OyGrafikF)>;

/// The SQL dialect of a grouped statement.
enum TGrfSqlDialect { gsdFirebird, gsdSQLServer };

/// Graph reports over a grid's dataset: the records grouped by one field (its value, a
/// period of a date, the hour or the weekday), value fields summed or counted per
/// group, shown in the chart form. The grouping runs as one GROUP BY statement when the
/// dataset is a family query on Firebird or SQL Server and every field name is a plain
/// identifier of the dataset; otherwise (and when that statement fails) the records
/// are grouped here, one hash look-up per record.
///
/// Definitions live in an INI file per form and grid, section with the empty name:
/// key = report name, value "name=group field,field=operation=colour,...,,[ANALIZGUN]=type".
class TOyGridGrfRapor : public QObject
{
    Q_OBJECT

public:
    explicit TOyGridGrfRapor(QObject *owner = nullptr);
    /// Closes and frees a remaining chart form and the memory table.
    ~TOyGridGrfRapor() override;

    /// Binds the report to its services, dataset, grid and definition file, and reads
    /// the report names.
    void SetComponent(TOyGenelCmp *AOyGenel, platform::TDataSet *ADataSet, TOYRXDBGrid *AOyGrid,
                      const QString &AIniFilename);
    /// The report names, sorted (case-insensitively).
    void RaporStringsYukle(QStringList &AStrings) const;
    /// Loads one definition; a missing file or key loads no items. AnalizTipi keeps its
    /// value when the definition names none.
    void IniFileYukle(const QString &ARaporAdi);
    /// Deletes the report's key from the definition file.
    void RaporSil(const QString &ARaporAdi);
    /// Builds and shows the loaded report: modal without AParentControl, else embedded
    /// in it. Failures are shown (when GrfShowing), never thrown.
    void Onizleme(QWidget *AParentControl = nullptr);
    /// Defines a report in code (value columns, group field and title) and shows it.
    void Onizleme(const QString &ARaporAdi, int AAnalizTipi, QWidget *AParentControl,
                  const QList<TGrfStnList> &AGrfSutunList, const QString &AGrupTitle, platform::TField *AGrupField);
    /// Builds the grouped data and hands it to the chart form (a host that embeds the
    /// chart calls it to fill and to refresh). Throws when the build fails.
    void Filtrele();

    TGraphForm OnAfterGrfForm() const { return FAfterGrfForm; }
    void SetOnAfterGrfForm(TGraphForm handler) { FAfterGrfForm = std::move(handler); }

    // --- the grouping, reachable for hosts and tests ------------------------------------

    /// The dataset's field for a stored name: the last field whose FieldName equals the
    /// name's part before its first "." (the whole name without one) or whose Origin is
    /// the whole name; nullptr when none.
    platform::TField *AlanBul(const QString &AName) const;
    /// The title of the first grid column bound to the field; else its translated name.
    QString AlanBasligi(const platform::TField *AField) const;
    /// The name a definition stores for a field: its Origin when not blank and the part
    /// after its first "." names a field of the field's dataset, else its FieldName.
    static QString StoredFieldName(const platform::TField *AField);
    /// Whether a stored name may enter a statement: letters, digits, "_" and "$", with
    /// at most one "." between two non-empty parts.
    static bool PlainIdentifier(const QString &AName);
    /// The part after the first "." (the whole name without one).
    static QString AfterDot(const QString &AName);

    /// The grouped statement over FromPart (the text after FROM) for type t; the group
    /// column is named g, or "GRUPFIELD" for hours (0-23) and weekdays (Monday 1 to
    /// Sunday 7). Empty for t above 7. Aggregates is the list of "SUM(x) a" / "COUNT(x) a".
    static QString GrupSQL(TGrfSqlDialect Dialect, int t, const QString &G, const QString &Aggregates,
                           const QString &FromPart);
    /// The aggregate list of the value items ("SUM(%s) %s" or "COUNT(%s) %s", joined by ",").
    QString AggregateList() const;
    /// The grouped query over the source, open and with Tag 1, owned by the caller; nullptr
    /// when the source is no family query on Firebird or SQL Server, a name is not plain,
    /// or the statement cannot be prepared or opened (then the records group in memory).
    std::unique_ptr<platform::TDataSet> GrafikSorgusu();
    /// Frees the previous memory table and builds the grouped one (query or memory).
    void VeriHazirla();
    /// The memory table of the last build (owned).
    TOyMemoryData *DescDs() const;
    /// Whether the last build grouped in the database.
    bool GroupedByQuery() const { return FGroupedByQuery; }
    /// The statement the last build sent (rewritten by the query), empty when none.
    QString LastStatement() const { return FLastStatement; }

    /// The label of a group value of type t (the OnGetText of the group column): period
    /// labels, "hh:mm - hh:mm" for hours, Turkish weekday names (integers Monday 1).
    QString GrupEtiketi(const platform::TField *AField) const;
    /// The label field of the chart: g, or "GRUPFIELD" for hours and weekdays.
    QString LabelFieldName() const;
    /// The memory table's column of each value item, in item order: the stored name's
    /// part after the first ".", with "_2", "_3" ... when the group or an earlier item
    /// has that name already (a field grouped and counted at once).
    QStringList DescFieldNames() const;

    // --- definition values ---------------------------------------------------------------

    /// Whether a report name can be stored and loaded again: not blank, no "," or "="
    /// (the value is split at them), no line break, and not starting with "[" or ";"
    /// (such a line reads as a section or a comment).
    static bool GecerliRaporAdi(const QString &ARaporAdi);
    /// The stored value: "name=group," then "field=operation=colour," per row, then
    /// ",[ANALIZGUN]=type".
    static QString TanimDegeri(const QString &ARaporAdi, const QString &AGrupFieldName,
                               const std::vector<TVeri> &ARows, int AAnalizTipi);
    /// The definition file of a grid: IniDizini + "Graphics/" + top form name + "_" +
    /// grid name + ".ini"; the folder is made when missing. Empty without a component.
    static QString DefinitionFileName(TOyGenelCmp *AOyGenel, const TOYRXDBGrid *AGrid);

    // --- state -----------------------------------------------------------------------------

    /// General component used by the Onizleme that defines a report in code.
    QPointer<TOyGenelCmp> SetOyGenel;
    QPointer<TOyGenelCmp> OyGenel;
    std::vector<std::unique_ptr<TVeri>> VerilerList;
    std::vector<std::unique_ptr<TRapor>> RaporlarList;
    TGroupField GroupField;
    QString RaporAdi;
    QString FIniFilename;
    QPointer<platform::TDataSet> SourceDS;
    /// -1 none, 0 day .. 5 year, 6 hour, 7 weekday.
    int AnalizTipi = -1;
    /// Show the chart modally (false: build only) and report failures.
    bool GrfShowing = true;
    /// Sort the groups by the group column.
    bool Sort = true;
    bool FooterShow = false;
    QStringList Values, Titles, VFormats;
    QList<int> AColor;

    /// The chart form of the last show; owned, freed after a modal show.
    TOyGrafikF *OyGrafikF() const { return FOyGrafikF.get(); }
    TOYRXDBGrid *OyGrid() const;
    bool ParentKontrol() const { return FParentKontrol; }

private:
    void RaporlariOku();
    std::unique_ptr<platform::TField> NewFieldLike(const platform::TField *Source, QObject *Owner) const;
    void AlanlariTanimla(platform::TDataSet *R);
    void GroupInMemory();
    void CopyRows(platform::TDataSet *R);
    QVariant GrupDegeri(const platform::TField *AField) const;
    void FillArrays();
    void CaptionDataColumns();
    void ShowFailure();
    void ReleaseChart();
    /// The embedded chart's host is being freed, and the chart's main panel with it.
    void HostFreed();

    QPointer<QWidget> FOyGrid;
    std::vector<TGrfStnList> FGrfSutunList;
    std::unique_ptr<TOyMemoryData> FDescDs;
    bool FParentKontrol = false;
    TGraphForm FAfterGrfForm;
    std::unique_ptr<TOyGrafikF> FOyGrafikF;
    // Frees the chart when its host goes first and takes the embedded panel with it.
    QMetaObject::Connection m_hostWatch;
    bool FGroupedByQuery = false;
    QString FLastStatement;
};
