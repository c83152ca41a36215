#pragma once

#include "CalcEdit.h"
#include "OyEdit.h"
#include "OyFiltreUtils.h"
#include "sComboBox.h"
#include "sToolEdit.h"

#include <QLabel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The filter controls of list forms. Each answers the SQL condition of what the user
// entered, to be appended to a WHERE clause (" AND ..."), or an empty text when nothing
// was entered, the control belongs to another filter group or has no field. Texts are
// Firebird's dialect with the query layer's markers ("#004 #004": a "%" on SQL Server;
// "#005F#005": F cast to a time), which the query rewrites before it runs.

namespace OyFiltre {
Q_NAMESPACE
/// Comparisons of the text and combo filters.
enum TFilterType {
    ftEsit,
    ftKucuk,
    ftBuyuk,
    ftEsitDegil,
    ftKucukEsit,
    ftBuyukEsit,
    ftLike1,
    ftNotLike1,
    ftLike2,
    ftNotLike2,
    ftIsNull,
    ftIsNotNull,
    ftEmpty,
    ftSQLCode
};
Q_ENUM_NS(TFilterType)
/// Comparisons of the date, time and number filters.
enum TDateFilterType {
    dftEsit,
    dftKucuk,
    dftBuyuk,
    dftEsitDegil,
    dftKucukEsit,
    dftBuyukEsit,
    dftIsNull,
    dftIsNotNull,
    dftEmpty
};
Q_ENUM_NS(TDateFilterType)
enum TOYFSQLUpperType { sutYok, sutVT, sutSART, sutVTSART };
Q_ENUM_NS(TOYFSQLUpperType)
/// Date columns of date filters: date and time, or a date or a time alone.
enum TFiltreDateType { dtTimeStamp, dtDateOrTime };
Q_ENUM_NS(TFiltreDateType)
} // namespace OyFiltre

using TFilterType = OyFiltre::TFilterType;
using enum OyFiltre::TFilterType;
using TDateFilterType = OyFiltre::TDateFilterType;
using enum OyFiltre::TDateFilterType;
using TOYFSQLUpperType = OyFiltre::TOYFSQLUpperType;
using enum OyFiltre::TOYFSQLUpperType;
using TFiltreDateType = OyFiltre::TFiltreDateType;
using enum OyFiltre::TFiltreDateType;

/// The text template of a filter type (ftEsit .. ftEmpty); empty for ftSQLCode.
QString FilterStrTemplate(TFilterType type);
/// The integer format template ("%s=%s"); empty for ftSQLCode.
QString FilterIntTemplate(TFilterType type);
/// The English month abbreviation of month 1 to 12.
QString FilterMonthName(int month);
/// Texts replaced by "_" in a text-filter value; empty unless an application fills it.
QStringList &FilterWildcardChars();
/// Comma-separated character groups; on SQL Server a member inside a LIKE value stands
/// for any character of its group. Empty unless an application fills it.
QStringList &FilterCharGroups();

/// Whether the whole text reads as a floating-point number ('.' as decimal point).
bool IsNumericText(const QString &text);
/// text as an SQL string literal that the database receives as it stands
/// (platform::SqlText::Literal).
QString FilterQuoted(const QString &text);

/// The day, month abbreviation and year of a date serial: 5.Jan.2024.
QString FilterDateText(double date);
/// Hour, minute and second without leading zeros, '.' between them on Firebird (0)
/// and ':' elsewhere; empty for the empty time 1.0.
QString FilterTimeText(double time, int databaseType);
/// The number with up to 15 significant digits and '.' as decimal point.
QString FilterNumberText(double value);

/// The settings a text condition is built with.
struct TextFilterSettings
{
    QChar separator = QLatin1Char(',');
    int databaseType = 0;
    TOYFSQLUpperType upperType = sutVTSART;
    TFilterType filterType = ftEsit;
    TOyFFieldType fieldType = FtString;
};

/// The condition of text over field: " AND " + the term of one value, or " AND (" the
/// terms joined by " OR " (" AND " for the negative types) ")"; values are the
/// separator's parts, trimmed, blank ones and those without a term skipped.
QString BuildTextFilter(const QString &field, const QString &text, const TextFilterSettings &settings);
/// The term of one value; empty when the type has none for the field type.
QString BuildFilterTerm(const QString &field, const QString &value, const TextFilterSettings &settings);
/// The value placed in the type's text template (wildcards and character groups
/// applied; between the template's apostrophes as platform::SqlText::LiteralBody
/// writes it, so the database compares with the text as typed).
QString FillFilterTemplate(const QString &field, const QString &value, const TextFilterSettings &settings);
/// The criterion of text: its lines (separator and line breaks split) that are not
/// blank, untrimmed; nullptr when there is no field (except for ftSQLCode) or no line
/// (except for ftIsNull and ftIsNotNull, which never keep lines).
std::unique_ptr<TOyFilterServiceCriteria> BuildFilterCriteria(const QString &field, const QString &text,
                                                              const QString &separator, TFilterType type);
/// templ with "%c" (COLLATE clause) and "%v" (the value) replaced in one pass, letter
/// case ignored; a placed value is never scanned again. Inside the template's literals
/// the value is written as platform::SqlText::LiteralBody does; outside them a number
/// stands as it is and any other value as a literal of its own.
QString FillSQLCode(const QString &templ, const QString &collate, const QString &value, bool replaceCollate);

class TOyFiltreTimeEdit;

/// The text filter.
class TOyFiltreEdit : public TOyBtnEdit, public IOyFilterService
{
    Q_OBJECT
    Q_INTERFACES(IOyFilterService)
    Q_PROPERTY(QString F_FieldName MEMBER F_FieldName)
    Q_PROPERTY(TOyBtnEdit::TOyFFieldType F_FieldType MEMBER F_FieldType)
    Q_PROPERTY(OyFiltre::TFilterType F_FilterType MEMBER F_FilterType)
    Q_PROPERTY(bool F_Customized MEMBER F_Customized)
    Q_PROPERTY(QChar F_Ayirac MEMBER F_Ayirac)
    Q_PROPERTY(QLabel *F_Label READ F_Label WRITE SetF_Label)
    Q_PROPERTY(QString F_Collate MEMBER F_Collate)
    Q_PROPERTY(QString F_SQLCode MEMBER F_SQLCode)
    Q_PROPERTY(OyFiltre::TOYFSQLUpperType F_UpperType MEMBER F_UpperType)
    Q_PROPERTY(QString F_FiltreGrubu MEMBER F_FiltreGrubu)
    Q_PROPERTY(QString About READ About WRITE SetAbout)
    Q_PROPERTY(TOyFiltreEdit *SyncEdit READ SyncEdit WRITE SetSyncEdit)
    Q_PROPERTY(QString GetTanim READ GetTanim)

public:
    explicit TOyFiltreEdit(QWidget *parent = nullptr);

    QString F_FieldName;
    TOyFFieldType F_FieldType = FtString;
    TFilterType F_FilterType = ftEsit;
    bool F_Customized = false;
    QChar F_Ayirac = QLatin1Char(',');
    QString F_Collate;
    QString F_SQLCode;
    TOYFSQLUpperType F_UpperType = sutVTSART;
    QString F_FiltreGrubu;
    /// 0 Firebird, 1 SQL Server.
    qint16 DatabaseType = 0;

    /// The caption label of the control (not owned; the filter code does not use it).
    QLabel *F_Label() const { return m_label; }
    void SetF_Label(QLabel *label) { m_label = label; }
    QString About() const { return QStringLiteral("s1.03"); }
    void SetAbout(const QString &) {}
    QString GetTanim() const;
    TOyFiltreEdit *SyncEdit() const { return m_syncEdit; }
    void SetSyncEdit(TOyFiltreEdit *edit) { m_syncEdit = edit; }

    Q_INVOKABLE QString GetFilterCode(const QString &FieldName, const QString &FiltreGrubu) const;
    std::unique_ptr<TOyFilterServiceCriteria> GetFilterCodeEx(const QString &FieldName,
                                                              const QString &FilterGroup) override;

protected:
    void Change() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPointer<TOyFiltreEdit> m_syncEdit;
    QPointer<QLabel> m_label;
};

/// The combo filter: the shown item, or with F_SQLCode the Values entry of the item
/// as a ready condition.
class TOyFiltreComboBox : public TsComboBox, public IOyFilterService
{
    Q_OBJECT
    Q_INTERFACES(IOyFilterService)
    Q_PROPERTY(QString F_FieldName MEMBER F_FieldName)
    Q_PROPERTY(OyFiltre::TFilterType F_FilterType MEMBER F_FilterType)
    Q_PROPERTY(bool F_Customized MEMBER F_Customized)
    Q_PROPERTY(QChar F_Ayirac MEMBER F_Ayirac)
    Q_PROPERTY(QLabel *F_Label READ F_Label WRITE SetF_Label)
    Q_PROPERTY(QString F_Collate MEMBER F_Collate)
    Q_PROPERTY(bool F_SQLCode MEMBER F_SQLCode)
    Q_PROPERTY(QStringList Values READ Values WRITE SetValues)
    Q_PROPERTY(OyFiltre::TOYFSQLUpperType F_UpperType MEMBER F_UpperType)
    Q_PROPERTY(QString F_FiltreGrubu MEMBER F_FiltreGrubu)
    Q_PROPERTY(QString About READ About WRITE SetAbout)
    Q_PROPERTY(QString GetTanim READ GetTanim)

public:
    explicit TOyFiltreComboBox(QWidget *parent = nullptr);

    QString F_FieldName;
    TFilterType F_FilterType = ftEsit;
    bool F_Customized = false;
    QChar F_Ayirac = QLatin1Char(',');
    QString F_Collate;
    bool F_SQLCode = false;
    TOYFSQLUpperType F_UpperType = sutVTSART;
    QString F_FiltreGrubu;

    QStringList Values() const { return m_values; }
    /// Copies the list; objects carried by entries beyond the new list are dropped.
    void SetValues(const QStringList &values);
    /// The object an entry carries (guarded: nullptr once it is destroyed).
    QObject *ValueObject(int index) const;
    void SetValueObject(int index, QObject *object);

    /// The caption label of the control (not owned; the filter code does not use it).
    QLabel *F_Label() const { return m_label; }
    void SetF_Label(QLabel *label) { m_label = label; }
    QString About() const { return QStringLiteral("s1.03"); }
    void SetAbout(const QString &) {}
    QString GetTanim() const;

    Q_INVOKABLE QString GetFilterCode(const QString &FieldName, const QString &FiltreGrubu) const;
    std::unique_ptr<TOyFilterServiceCriteria> GetFilterCodeEx(const QString &FieldName,
                                                              const QString &FilterGroup) override;

private:
    QPointer<QLabel> m_label;
    QStringList m_values;
    QList<QPointer<QObject>> m_objects;
};

/// The date filter; with a linked time filter that holds a time it compares date and
/// time together.
class TOyFiltreDateEdit : public TsDateEdit, public IOyFilterService
{
    Q_OBJECT
    Q_INTERFACES(IOyFilterService)
    Q_PROPERTY(QString F_FieldName MEMBER F_FieldName)
    Q_PROPERTY(OyFiltre::TDateFilterType F_FilterType MEMBER F_FilterType)
    Q_PROPERTY(QString About READ About WRITE SetAbout)
    Q_PROPERTY(bool F_Customized MEMBER F_Customized)
    Q_PROPERTY(TOyFiltreTimeEdit *F_OyFltTimeEdit READ F_OyFltTimeEdit WRITE SetF_OyFltTimeEdit)
    Q_PROPERTY(QString F_FiltreGrubu MEMBER F_FiltreGrubu)
    Q_PROPERTY(OyFiltre::TFiltreDateType F_FieldType MEMBER F_FieldType)
    Q_PROPERTY(QString F_OyRaporText MEMBER F_OyRaporText)
    Q_PROPERTY(QString GetTanim READ GetTanim)

public:
    explicit TOyFiltreDateEdit(QWidget *parent = nullptr);

    QString F_FieldName;
    TDateFilterType F_FilterType = dftEsit;
    bool F_Customized = false;
    QString F_FiltreGrubu;
    TFiltreDateType F_FieldType = dtTimeStamp;
    QString F_OyRaporText;
    qint16 DatabaseType = 0;

    QString About() const { return QStringLiteral("s1.02"); }
    void SetAbout(const QString &) {}
    QString GetTanim() const;
    TOyFiltreTimeEdit *F_OyFltTimeEdit() const { return m_timeEdit; }
    void SetF_OyFltTimeEdit(TOyFiltreTimeEdit *edit) { m_timeEdit = edit; }

    Q_INVOKABLE QString GetFilterCode(const QString &FieldName, const QString &FiltreGrubu) const;
    std::unique_ptr<TOyFilterServiceCriteria> GetFilterCodeEx(const QString &FieldName,
                                                              const QString &FilterGroup) override;

private:
    QPointer<TOyFiltreTimeEdit> m_timeEdit;
};

/// The time filter; with a linked date filter it answers nothing itself.
class TOyFiltreTimeEdit : public TOyTimeEdit, public IOyFilterService
{
    Q_OBJECT
    Q_INTERFACES(IOyFilterService)
    Q_PROPERTY(QString F_FieldName MEMBER F_FieldName)
    Q_PROPERTY(OyFiltre::TDateFilterType F_FilterType MEMBER F_FilterType)
    Q_PROPERTY(bool F_Customized MEMBER F_Customized)
    Q_PROPERTY(QString About READ About WRITE SetAbout)
    Q_PROPERTY(TOyFiltreDateEdit *F_OyFltDateEdit READ F_OyFltDateEdit WRITE SetF_OyFltDateEdit)
    Q_PROPERTY(QString F_FiltreGrubu MEMBER F_FiltreGrubu)
    Q_PROPERTY(OyFiltre::TFiltreDateType F_FieldType MEMBER F_FieldType)
    Q_PROPERTY(QString GetTanim READ GetTanim)

public:
    explicit TOyFiltreTimeEdit(QWidget *parent = nullptr);

    QString F_FieldName;
    TDateFilterType F_FilterType = dftEsit;
    bool F_Customized = false;
    QString F_FiltreGrubu;
    TFiltreDateType F_FieldType = dtTimeStamp;
    qint16 DatabaseType = 0;

    QString About() const { return QStringLiteral("s1.02"); }
    void SetAbout(const QString &) {}
    QString GetTanim() const;
    TOyFiltreDateEdit *F_OyFltDateEdit() const { return m_dateEdit; }
    void SetF_OyFltDateEdit(TOyFiltreDateEdit *edit) { m_dateEdit = edit; }

    /// The time, or the empty time 1.0 for a text that is no time.
    double FilterTime() const;

    Q_INVOKABLE QString GetFilterCode(const QString &FieldName, const QString &FiltreGrubu) const;
    std::unique_ptr<TOyFilterServiceCriteria> GetFilterCodeEx(const QString &FieldName,
                                                              const QString &FilterGroup) override;

private:
    QPointer<TOyFiltreDateEdit> m_dateEdit;
};

/// The number filter.
class TOyFiltreCalcEdit : public TJvCalcEdit, public IOyFilterService
{
    Q_OBJECT
    Q_INTERFACES(IOyFilterService)
    Q_PROPERTY(QString F_FieldName MEMBER F_FieldName)
    Q_PROPERTY(OyFiltre::TDateFilterType F_FilterType MEMBER F_FilterType)
    Q_PROPERTY(QString About READ About WRITE SetAbout)
    Q_PROPERTY(bool F_Customized MEMBER F_Customized)
    Q_PROPERTY(QString F_FiltreGrubu MEMBER F_FiltreGrubu)
    Q_PROPERTY(QString GetTanim READ GetTanim)

public:
    explicit TOyFiltreCalcEdit(QWidget *parent = nullptr);

    QString F_FieldName;
    TDateFilterType F_FilterType = dftEsit;
    bool F_Customized = false;
    QString F_FiltreGrubu;

    QString About() const { return QStringLiteral("s1.02"); }
    void SetAbout(const QString &) {}
    QString GetTanim() const;

    /// The operator of the filter type followed by Value; empty for the other types.
    Q_INVOKABLE QString FiltreKoduBul(const QString &Value) const;
    Q_INVOKABLE QString GetFilterCode(const QString &FieldName, const QString &FiltreGrubu) const;
    std::unique_ptr<TOyFilterServiceCriteria> GetFilterCodeEx(const QString &FieldName,
                                                              const QString &FilterGroup) override;
};

/// A filter without a control: its handler answers the condition for a group.
class TOyFiltreCustom : public QObject
{
    Q_OBJECT

public:
    using TGetSqlEvent = std::function<void(QString AFiltreGrubu, QString &AResult)>;

    explicit TOyFiltreCustom(QObject *parent = nullptr) : QObject(parent) {}

    TGetSqlEvent FilterEvent() const { return m_filterEvent; }
    void SetFilterEvent(TGetSqlEvent handler) { m_filterEvent = std::move(handler); }

    Q_INVOKABLE QString GetFilterCode(const QString &AFiltreGrubu) const;

private:
    TGetSqlEvent m_filterEvent;
};
