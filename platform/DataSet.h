#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

// Datasets, fields, parameters and data sources of the family's programs, over our own
// record cache. A dataset keeps the rows it has fetched; a subclass (a memory table, a
// query on an SQL engine) supplies rows in rowsets as the cursor moves and stores
// changes. Values are QVariants: text QString, binary blobs QByteArray, integers
// int/qint64, floats double, Booleans bool, dates and times the family's day serial
// (double: days since 1899-12-30, time as the fraction). A null is an invalid QVariant.
//
// Main thread only, like the classes these stand for.

namespace platform {

/// Every failure of a dataset, field, parameter or engine. message() is the engine's
/// own text (English, as the family's programs have always matched it: HataMesajBul,
/// the debug trace, "Error.Log"). A failure the library words for a person also carries
/// a Turkish text, the language file's key, with %1, %2 .. for its values.
class EDatabaseError : public std::runtime_error
{
public:
    explicit EDatabaseError(const QString &message) : std::runtime_error(message.toStdString()) {}
    EDatabaseError(const QString &message, const QString &userText, const QStringList &userValues)
        : std::runtime_error(message.toStdString()), m_userText(userText), m_userValues(userValues) {}
    QString message() const { return QString::fromUtf8(what()); }

    /// The Turkish text for a person with its %n markers; empty when there is none.
    QString UserText() const { return m_userText; }
    QStringList UserValues() const { return m_userValues; }
    void SetUserText(const QString &text, const QStringList &values)
    {
        m_userText = text;
        m_userValues = values;
    }
    /// The text a person reads: UserText through translate (as it stands without one),
    /// its markers filled with the values; message() when there is no UserText.
    QString UserMessage(const std::function<QString(const QString &)> &translate = {}) const;

private:
    QString m_userText;
    QStringList m_userValues;
};

/// A failure of a database engine (SqlEngine.h); message() is the engine's text.
class ESqlEngineError : public EDatabaseError
{
public:
    explicit ESqlEngineError(const QString &message, int errorCode = 0)
        : EDatabaseError(message), m_errorCode(errorCode) {}
    /// The engine's own error number (SQLCODE, native error); 0 when none.
    int ErrorCode() const { return m_errorCode; }
    /// Whether the failure says the link to the server broke (the server went away,
    /// the line was cut, the link was aborted): no later statement of the engine can
    /// succeed.
    bool LinkLost() const { return m_linkLost; }
    void SetLinkLost(bool lost) { m_linkLost = lost; }

private:
    int m_errorCode;
    bool m_linkLost = false;
};

/// A store whose answer never came: the link to the server broke after the changes
/// (or the transaction holding them) had been sent to be made lasting, so whether the
/// server keeps them cannot be known here. The changes are not sent again by
/// themselves; the dataset keeps them as of unknown outcome (TDataSet::OutcomeUnknownCount).
/// Every road to the server raises it alike: a commit, a statement outside a
/// transaction, a dataset's store. It is a lost link (LinkLost() is true).
class EOutcomeUnknown : public ESqlEngineError
{
public:
    /// engineText is the engine's own error text, kept at the end of message();
    /// engineUserText the Turkish text the engine's error had, if any.
    explicit EOutcomeUnknown(const QString &engineText, const QString &engineUserText = QString());
    /// The engine's own text, as it came, and its Turkish text.
    QString EngineText() const { return m_engineText; }
    QString EngineUserText() const { return m_engineUserText; }
    /// The user text alone (Turkish, the language file's key): what a box about a lost
    /// database adds when a save may or may not have been stored.
    static QString UserTextOfUnknownOutcome();

private:
    QString m_engineText;
    QString m_engineUserText;
};

/// The error a lost link raises where a change was sent to be made lasting: error itself
/// when it already says so, else an EOutcomeUnknown with its text.
[[noreturn]] void RaiseOutcomeUnknown(const ESqlEngineError &error);

/// The Turkish text of a value longer than the column that stores it, for an
/// EDatabaseError: %1 names the column, %2 its size, %3 the length given, counted in
/// characters (in bytes when bytes is set).
QString TooLongUserText(bool bytes);

/// Field and parameter data types; values in the original's order.
enum TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency,
    ftBCD, ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo,
    ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar,
    ftWideString, ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob,
    ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar,
    ftWideMemo, ftOraTimeStamp, ftOraInterval, ftLongWord, ftShortint, ftByte, ftExtended,
    ftConnection, ftParams, ftStream, ftTimeStampOffset, ftObject, ftSingle
};

/// The five dataset states; their numbers are the original's (edit 2, insert 3, set-key 4).
enum TDataSetState { dsInactive = 0, dsBrowse = 1, dsEdit = 2, dsInsert = 3, dsSetKey = 4 };

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

/// Provider flags: which fields an update statement writes, where it looks and which
/// form the key.
enum TProviderFlag { pfInUpdate = 1, pfInWhere = 2, pfInKey = 4, pfHidden = 8 };
using TProviderFlags = int;

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = int;

enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };
enum TUpdateKind { ukModify, ukInsert, ukDelete };
enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };
enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };
enum TDataAction { daFail, daAbort, daRetry };

/// Local index options.
enum TIndexOption { soNoCase = 1, soDescending = 2, soUnique = 4 };
using TIndexOptions = int;

class TDataSet;
class TDataSource;
class TField;

using TBookmark = QByteArray;

/// One column a dataset can show: what its source says about it.
struct TFieldDef
{
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;          ///< characters of a string, bytes of a binary column
    int Precision = 0;
    int Scale = 0;         ///< decimals of a scaled NUMERIC
    bool Required = false;
    bool ReadOnly = false;
    QString OriginTable;   ///< the base table the column comes from; empty for expressions
    QString OriginColumn;  ///< the column's name in that table
    bool InKey = false;    ///< part of the base table's primary key (from the catalogue)
};

/// The field definitions of a dataset, in column order.
class TFieldDefs
{
public:
    int Count() const { return int(m_defs.size()); }
    const TFieldDef &operator[](int i) const { return m_defs[size_t(i)]; }
    TFieldDef &operator[](int i) { return m_defs[size_t(i)]; }
    /// Adds a definition; raises when the name is taken.
    TFieldDef &Add(const QString &name, TFieldType type, int size = 0, bool required = false);
    /// The index of the definition of that name (any case), -1 when none.
    int IndexOf(const QString &name) const;
    void Clear() { m_defs.clear(); }

private:
    std::vector<TFieldDef> m_defs;
};

// ---------------------------------------------------------------------------------
// Fields
// ---------------------------------------------------------------------------------

/// A field of a dataset: one column of its current record. A field is owned by the
/// QObject given at creation (a form, or the dataset for the fields it makes itself) and
/// belongs to a dataset through SetDataSet. Reading a value reads the dataset's current
/// record (the key buffer in set-key state); writing needs edit, insert or set-key state
/// and raises otherwise.
class TField : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(QString DisplayLabel READ DisplayLabel WRITE SetDisplayLabel)
    Q_PROPERTY(int DisplayWidth READ DisplayWidth WRITE SetDisplayWidth)
    Q_PROPERTY(int Size READ Size WRITE SetSize)
    Q_PROPERTY(QString Origin READ Origin WRITE SetOrigin)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool Required READ Required WRITE SetRequired)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(bool Transliterate READ Transliterate WRITE SetTransliterate)
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
    Q_PROPERTY(int Index READ Index WRITE SetIndex)
    Q_PROPERTY(int FieldKind READ FieldKindInt WRITE SetFieldKindInt)
    Q_PROPERTY(int ProviderFlags READ ProviderFlags WRITE SetProviderFlags)
    Q_PROPERTY(QString ValidChars READ ValidChars WRITE SetValidChars)
    Q_PROPERTY(QString KeyFields READ KeyFields WRITE SetKeyFields)
    Q_PROPERTY(QString LookupKeyFields READ LookupKeyFields WRITE SetLookupKeyFields)
    Q_PROPERTY(QString LookupResultField READ LookupResultField WRITE SetLookupResultField)

public:
    /// OnGetText: the handler fills Text; DisplayText tells display from edit text.
    using TFieldGetTextEvent = std::function<void(TField *Sender, QString &Text, bool DisplayText)>;
    using TFieldSetTextEvent = std::function<void(TField *Sender, const QString &Text)>;
    using TFieldNotifyEvent = std::function<void(TField *Sender)>;

    explicit TField(QObject *owner = nullptr);
    ~TField() override;

    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &v) { m_fieldName = v; }
    /// The label, or the field name when none is set.
    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_fieldName : m_displayLabel; }
    void SetDisplayLabel(const QString &v) { m_displayLabel = v; }
    QString DisplayName() const { return DisplayLabel(); }
    int DisplayWidth() const;
    void SetDisplayWidth(int v) { m_displayWidth = v; }
    int Size() const { return m_size; }
    void SetSize(int v) { m_size = v; }
    /// "TABLE.COLUMN" of a field set up so; empty for a field the dataset made itself.
    QString Origin() const { return m_origin; }
    void SetOrigin(const QString &v) { m_origin = v; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v) { m_readOnly = v; }
    bool Required() const { return m_required; }
    void SetRequired(bool v) { m_required = v; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool v) { m_visible = v; }
    bool Transliterate() const { return m_transliterate; }
    void SetTransliterate(bool v) { m_transliterate = v; }
    int Tag() const { return m_tag; }
    void SetTag(int v) { m_tag = v; }
    /// Position in the dataset's field list; setting it moves the field.
    int Index() const;
    void SetIndex(int v);
    TFieldKind FieldKind() const { return m_fieldKind; }
    void SetFieldKind(TFieldKind v) { m_fieldKind = v; }
    bool Calculated() const { return m_fieldKind == fkCalculated || m_fieldKind == fkInternalCalc; }
    bool Lookup() const { return m_fieldKind == fkLookup; }
    TProviderFlags ProviderFlags() const { return m_providerFlags; }
    void SetProviderFlags(TProviderFlags v) { m_providerFlags = v; }
    /// Characters an edit admits; empty admits every character.
    QString ValidChars() const { return m_validChars; }
    void SetValidChars(const QString &v) { m_validChars = v; }
    bool IsValidChar(QChar c) const { return m_validChars.isEmpty() || m_validChars.contains(c); }

    // Lookup fields: KeyFields of this dataset find LookupKeyFields in LookupDataSet,
    // whose LookupResultField is the value.
    QString KeyFields() const { return m_keyFields; }
    void SetKeyFields(const QString &v) { m_keyFields = v; }
    TDataSet *LookupDataSet() const { return m_lookupDataSet; }
    void SetLookupDataSet(TDataSet *v) { m_lookupDataSet = v; }
    QString LookupKeyFields() const { return m_lookupKeyFields; }
    void SetLookupKeyFields(const QString &v) { m_lookupKeyFields = v; }
    QString LookupResultField() const { return m_lookupResultField; }
    void SetLookupResultField(const QString &v) { m_lookupResultField = v; }

    TFieldType DataType() const { return m_dataType; }
    /// The dataset the field belongs to; setting it adds the field to that dataset's
    /// list (the dataset must be closed).
    TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet *ds);
    /// 1-based number of the source column; 0 for a calculated or lookup field.
    int FieldNo() const { return m_fieldNo; }

    /// The value of the current record (see the header comment for its types).
    virtual QVariant Value() const;
    virtual void SetValue(const QVariant &v);
    QVariant AsVariant() const { return Value(); }
    void SetAsVariant(const QVariant &v) { SetValue(v); }
    /// The value before the current edit (the fetched value for an unposted change).
    QVariant OldValue() const;
    QVariant NewValue() const { return Value(); }
    bool IsNull() const { return !Value().isValid() || Value().isNull(); }
    void Clear() { SetValue(QVariant()); }

    virtual QString AsString() const;
    virtual void SetAsString(const QString &v);
    virtual int AsInteger() const;
    virtual void SetAsInteger(int v);
    virtual qint64 AsLargeInt() const;
    virtual void SetAsLargeInt(qint64 v);
    virtual double AsFloat() const;
    virtual void SetAsFloat(double v);
    double AsCurrency() const { return AsFloat(); }
    void SetAsCurrency(double v) { SetAsFloat(v); }
    virtual bool AsBoolean() const;
    virtual void SetAsBoolean(bool v);
    /// The day serial; 0 for null.
    virtual double AsDateTime() const;
    virtual void SetAsDateTime(double v);
    QString AsWideString() const { return AsString(); }
    void SetAsWideString(const QString &v) { SetAsString(v); }
    virtual QByteArray AsBytes() const;
    virtual void SetAsBytes(const QByteArray &v);

    /// Text for showing (display format, OnGetText with DisplayText true).
    QString DisplayText() const;
    /// Text for editing; setting it goes through OnSetText when set.
    QString Text() const;
    void SetText(const QString &v);

    TFieldGetTextEvent OnGetText() const { return m_onGetText; }
    void SetOnGetText(TFieldGetTextEvent h) { m_onGetText = std::move(h); }
    TFieldSetTextEvent OnSetText() const { return m_onSetText; }
    void SetOnSetText(TFieldSetTextEvent h) { m_onSetText = std::move(h); }
    TFieldNotifyEvent OnChange() const { return m_onChange; }
    void SetOnChange(TFieldNotifyEvent h) { m_onChange = std::move(h); }
    TFieldNotifyEvent OnValidate() const { return m_onValidate; }
    void SetOnValidate(TFieldNotifyEvent h) { m_onValidate = std::move(h); }

    /// Whether the field's class is cls or one of its descendants.
    bool InheritsFrom(const QMetaObject *cls) const;
    /// Blob-like fields (blob, memo, graphic, wide memo).
    virtual bool IsBlob() const { return false; }

protected:
    TField(TFieldType type, QObject *owner);
    /// Turns a value into this field's type; raises for a value that does not convert.
    virtual QVariant Coerce(const QVariant &v) const;
    /// Display or edit text of a non-null value.
    virtual QString FormatText(const QVariant &v, bool display) const;

private:
    friend class TDataSet;
    int FieldKindInt() const { return int(m_fieldKind); }
    void SetFieldKindInt(int v) { m_fieldKind = TFieldKind(v); }

    QString m_fieldName, m_displayLabel, m_origin, m_validChars;
    QString m_keyFields, m_lookupKeyFields, m_lookupResultField;
    QPointer<TDataSet> m_lookupDataSet;
    int m_displayWidth = -1, m_size = 0, m_tag = 0;
    bool m_readOnly = false, m_required = false, m_visible = true, m_transliterate = true;
    TFieldKind m_fieldKind = fkData;
    TProviderFlags m_providerFlags = pfInUpdate | pfInWhere;
    TFieldType m_dataType = ftUnknown;
    QPointer<TDataSet> m_dataSet;
    int m_fieldNo = 0;
    int m_slot = -1;  // index of the value in a record buffer, set while open
    TFieldGetTextEvent m_onGetText;
    TFieldSetTextEvent m_onSetText;
    TFieldNotifyEvent m_onChange, m_onValidate;
};

/// Class of a field, for making fields by class: cls->newInstance(Q_ARG(QObject *, owner)).
using TFieldClass = const QMetaObject *;

/// A new field of the class, owned by owner; nullptr for a class that is no field class.
TField *CreateFieldOfClass(TFieldClass cls, QObject *owner);

/// The field class of the name ("TStringField", ... "TSingleField"; "TLargeIntField"
/// too), compared trimmed and without regard to case; nullptr when no field class has
/// that name.
TFieldClass FieldClassByName(const QString &name);

/// The field class a dataset makes for a column of that type.
TFieldClass DefaultFieldClass(TFieldType type);

/// Text fields; Size is the maximum number of characters.
class TStringField : public TField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TStringField(QObject *owner = nullptr) : TField(ftString, owner) { SetSize(20); }
    /// Fixed-width CHAR column.
    bool FixedChar() const { return m_fixedChar; }
    void SetFixedChar(bool v) { m_fixedChar = v; }

protected:
    TStringField(TFieldType type, QObject *owner) : TField(type, owner) { SetSize(20); }
    QVariant Coerce(const QVariant &v) const override;

private:
    bool m_fixedChar = false;
};
class TWideStringField : public TStringField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TWideStringField(QObject *owner = nullptr) : TStringField(ftWideString, owner) {}
protected:
    TWideStringField(TFieldType type, QObject *owner) : TStringField(type, owner) {}
};
class TGuidField : public TStringField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TGuidField(QObject *owner = nullptr) : TStringField(ftGuid, owner) {}
protected:
    TGuidField(TFieldType type, QObject *owner) : TStringField(type, owner) {}
};

/// Numbers, with display and edit formats in FormatFloat's pictures.
class TNumericField : public TField
{
    Q_OBJECT
    Q_PROPERTY(QString DisplayFormat READ DisplayFormat WRITE SetDisplayFormat)
    Q_PROPERTY(QString EditFormat READ EditFormat WRITE SetEditFormat)
public:
    QString DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString &v) { m_displayFormat = v; }
    QString EditFormat() const { return m_editFormat; }
    void SetEditFormat(const QString &v) { m_editFormat = v; }
    /// The number without either format ("1234.5" with the locale's decimal
    /// separator, never "1.234,50"): what code compares, stores or puts in a statement.
    QString AsString() const override;

protected:
    TNumericField(TFieldType type, QObject *owner) : TField(type, owner) {}
    QString FormatText(const QVariant &v, bool display) const override;

private:
    QString m_displayFormat, m_editFormat;
};

/// 32-bit integers (and the narrower kinds below it).
class TIntegerField : public TNumericField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TIntegerField(QObject *owner = nullptr) : TNumericField(ftInteger, owner) {}
protected:
    TIntegerField(TFieldType type, QObject *owner) : TNumericField(type, owner) {}
    QVariant Coerce(const QVariant &v) const override;
};
class TSmallintField : public TIntegerField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSmallintField(QObject *owner = nullptr) : TIntegerField(ftSmallint, owner) {}
protected:
    TSmallintField(TFieldType type, QObject *owner) : TIntegerField(type, owner) {}
};
class TShortintField : public TIntegerField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TShortintField(QObject *owner = nullptr) : TIntegerField(ftShortint, owner) {}
protected:
    TShortintField(TFieldType type, QObject *owner) : TIntegerField(type, owner) {}
};
class TByteField : public TIntegerField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TByteField(QObject *owner = nullptr) : TIntegerField(ftByte, owner) {}
protected:
    TByteField(TFieldType type, QObject *owner) : TIntegerField(type, owner) {}
};
class TWordField : public TIntegerField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TWordField(QObject *owner = nullptr) : TIntegerField(ftWord, owner) {}
protected:
    TWordField(TFieldType type, QObject *owner) : TIntegerField(type, owner) {}
};
class TAutoIncField : public TIntegerField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TAutoIncField(QObject *owner = nullptr) : TIntegerField(ftAutoInc, owner) {}
protected:
    TAutoIncField(TFieldType type, QObject *owner) : TIntegerField(type, owner) {}
};

/// 64-bit integers.
class TLargeintField : public TNumericField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TLargeintField(QObject *owner = nullptr) : TNumericField(ftLargeint, owner) {}
protected:
    TLargeintField(TFieldType type, QObject *owner) : TNumericField(type, owner) {}
    QVariant Coerce(const QVariant &v) const override;
};
class TLongWordField : public TLargeintField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TLongWordField(QObject *owner = nullptr) : TLargeintField(ftLongWord, owner) {}
protected:
    TLongWordField(TFieldType type, QObject *owner) : TLargeintField(type, owner) {}
};

/// Floating and scaled numbers, kept as double.
class TFloatField : public TNumericField
{
    Q_OBJECT
    Q_PROPERTY(int Precision READ Precision WRITE SetPrecision)
public:
    Q_INVOKABLE explicit TFloatField(QObject *owner = nullptr) : TNumericField(ftFloat, owner) {}
    int Precision() const { return m_precision; }
    void SetPrecision(int v) { m_precision = v; }
protected:
    TFloatField(TFieldType type, QObject *owner) : TNumericField(type, owner) {}
    QVariant Coerce(const QVariant &v) const override;
private:
    int m_precision = 15;
};
class TCurrencyField : public TFloatField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TCurrencyField(QObject *owner = nullptr) : TFloatField(ftCurrency, owner) {}
protected:
    TCurrencyField(TFieldType type, QObject *owner) : TFloatField(type, owner) {}
};
class TExtendedField : public TFloatField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TExtendedField(QObject *owner = nullptr) : TFloatField(ftExtended, owner) {}
protected:
    TExtendedField(TFieldType type, QObject *owner) : TFloatField(type, owner) {}
};
class TSingleField : public TFloatField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSingleField(QObject *owner = nullptr) : TFloatField(ftSingle, owner) {}
protected:
    TSingleField(TFieldType type, QObject *owner) : TFloatField(type, owner) {}
};
/// Exact decimals (NUMERIC, DECIMAL): the value is a Decimal (Decimal.h) rounded to
/// Size decimals, its text the exact digits; AsFloat makes a double only when asked.
class TBCDField : public TFloatField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TBCDField(QObject *owner = nullptr) : TFloatField(ftBCD, owner) { SetSize(4); }
protected:
    TBCDField(TFieldType type, QObject *owner) : TFloatField(type, owner) { SetSize(4); }
    QVariant Coerce(const QVariant &v) const override;
    QString FormatText(const QVariant &v, bool display) const override;
};
/// The same with up to 18 decimals (Size 8 unless the column says otherwise).
class TFMTBCDField : public TFloatField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFMTBCDField(QObject *owner = nullptr) : TFloatField(ftFMTBcd, owner) { SetSize(8); }
protected:
    TFMTBCDField(TFieldType type, QObject *owner) : TFloatField(type, owner) { SetSize(8); }
    QVariant Coerce(const QVariant &v) const override;
    QString FormatText(const QVariant &v, bool display) const override;
};

class TBooleanField : public TField
{
    Q_OBJECT
    Q_PROPERTY(QString DisplayValues READ DisplayValues WRITE SetDisplayValues)
public:
    Q_INVOKABLE explicit TBooleanField(QObject *owner = nullptr) : TField(ftBoolean, owner) {}
    /// "True text;False text"; empty shows "True" and "False".
    QString DisplayValues() const { return m_displayValues; }
    void SetDisplayValues(const QString &v) { m_displayValues = v; }
protected:
    QVariant Coerce(const QVariant &v) const override;
    QString FormatText(const QVariant &v, bool display) const override;
private:
    QString m_displayValues;
};

/// Dates and times as day serials, shown with DisplayFormat (FormatDateTime pictures)
/// or the locale's short date and long time.
class TDateTimeField : public TField
{
    Q_OBJECT
    Q_PROPERTY(QString DisplayFormat READ DisplayFormat WRITE SetDisplayFormat)
public:
    Q_INVOKABLE explicit TDateTimeField(QObject *owner = nullptr) : TDateTimeField(ftDateTime, owner) {}
    QString DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString &v) { m_displayFormat = v; }
protected:
    TDateTimeField(TFieldType type, QObject *owner) : TField(type, owner) {}
    QVariant Coerce(const QVariant &v) const override;
    QString FormatText(const QVariant &v, bool display) const override;
private:
    QString m_displayFormat;
};
class TDateField : public TDateTimeField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TDateField(QObject *owner = nullptr) : TDateTimeField(ftDate, owner) {}
protected:
    TDateField(TFieldType type, QObject *owner) : TDateTimeField(type, owner) {}
};
class TTimeField : public TDateTimeField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TTimeField(QObject *owner = nullptr) : TDateTimeField(ftTime, owner) {}
protected:
    TTimeField(TFieldType type, QObject *owner) : TDateTimeField(type, owner) {}
};
/// TIMESTAMP columns; the value is a day serial like every date-time.
class TSQLTimeStampField : public TDateTimeField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLTimeStampField(QObject *owner = nullptr) : TDateTimeField(ftTimeStamp, owner) {}
protected:
    TSQLTimeStampField(TFieldType type, QObject *owner) : TDateTimeField(type, owner) {}
};
class TSQLTimeStampOffsetField : public TSQLTimeStampField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLTimeStampOffsetField(QObject *owner = nullptr) : TSQLTimeStampField(ftTimeStampOffset, owner) {}
protected:
    TSQLTimeStampOffsetField(TFieldType type, QObject *owner) : TSQLTimeStampField(type, owner) {}
};

/// Fixed-size binary columns (QByteArray).
class TBytesField : public TField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TBytesField(QObject *owner = nullptr) : TField(ftBytes, owner) { SetSize(16); }
protected:
    TBytesField(TFieldType type, QObject *owner) : TField(type, owner) { SetSize(16); }
    QVariant Coerce(const QVariant &v) const override;
};
class TVarBytesField : public TBytesField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TVarBytesField(QObject *owner = nullptr) : TBytesField(ftVarBytes, owner) {}
protected:
    TVarBytesField(TFieldType type, QObject *owner) : TBytesField(type, owner) {}
};

/// Binary blobs (QByteArray); a memo holds text (QString).
class TBlobField : public TField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TBlobField(QObject *owner = nullptr) : TField(ftBlob, owner) {}
    bool IsBlob() const override { return true; }
    /// Raise EDatabaseError when the file cannot be read or written.
    void LoadFromFile(const QString &fileName);
    void SaveToFile(const QString &fileName) const;
    void LoadFromStream(QIODevice &stream);
    void SaveToStream(QIODevice &stream) const;
    int BlobSize() const { return AsBytes().size(); }
protected:
    TBlobField(TFieldType type, QObject *owner) : TField(type, owner) {}
    QVariant Coerce(const QVariant &v) const override;
    QString FormatText(const QVariant &v, bool display) const override;
};
class TGraphicField : public TBlobField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TGraphicField(QObject *owner = nullptr) : TBlobField(ftGraphic, owner) {}
protected:
    TGraphicField(TFieldType type, QObject *owner) : TBlobField(type, owner) {}
};

/// Text blobs; the value is a QString, AsBytes its UTF-8.
class TMemoField : public TBlobField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TMemoField(QObject *owner = nullptr) : TBlobField(ftMemo, owner) {}
    QByteArray AsBytes() const override;
    void SetAsBytes(const QByteArray &v) override;
protected:
    TMemoField(TFieldType type, QObject *owner) : TBlobField(type, owner) {}
    QVariant Coerce(const QVariant &v) const override;
    QString FormatText(const QVariant &v, bool display) const override;
};
class TWideMemoField : public TMemoField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TWideMemoField(QObject *owner = nullptr) : TMemoField(ftWideMemo, owner) {}
protected:
    TWideMemoField(TFieldType type, QObject *owner) : TMemoField(type, owner) {}
};

/// Any value as it comes.
class TVariantField : public TField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TVariantField(QObject *owner = nullptr) : TField(ftVariant, owner) {}
protected:
    TVariantField(TFieldType type, QObject *owner) : TField(type, owner) {}
};
class TInterfaceField : public TField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TInterfaceField(QObject *owner = nullptr) : TField(ftInterface, owner) {}
protected:
    TInterfaceField(TFieldType type, QObject *owner) : TField(type, owner) {}
};
class TIDispatchField : public TInterfaceField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TIDispatchField(QObject *owner = nullptr) : TInterfaceField(ftIDispatch, owner) {}
protected:
    TIDispatchField(TFieldType type, QObject *owner) : TInterfaceField(type, owner) {}
};
/// Structured kinds no engine of ours produces; they exist so that code naming them can
/// make them, and hold a variant.
class TObjectField : public TField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TObjectField(QObject *owner = nullptr) : TField(ftADT, owner) {}
protected:
    TObjectField(TFieldType type, QObject *owner) : TField(type, owner) {}
};
class TADTField : public TObjectField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TADTField(QObject *owner = nullptr) : TObjectField(ftADT, owner) {}
protected:
    TADTField(TFieldType type, QObject *owner) : TObjectField(type, owner) {}
};
class TArrayField : public TObjectField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TArrayField(QObject *owner = nullptr) : TObjectField(ftArray, owner) {}
protected:
    TArrayField(TFieldType type, QObject *owner) : TObjectField(type, owner) {}
};
class TDataSetField : public TObjectField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TDataSetField(QObject *owner = nullptr) : TObjectField(ftDataSet, owner) {}
protected:
    TDataSetField(TFieldType type, QObject *owner) : TObjectField(type, owner) {}
};
class TReferenceField : public TDataSetField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TReferenceField(QObject *owner = nullptr) : TDataSetField(ftReference, owner) {}
protected:
    TReferenceField(TFieldType type, QObject *owner) : TDataSetField(type, owner) {}
};

/// The fields of a dataset, in field order.
class TFields
{
public:
    int Count() const { return int(m_list.size()); }
    TField *operator[](int i) const { return m_list[i]; }
    TField *Fields(int i) const { return m_list[i]; }
    /// The field of the name (any case); nullptr when none.
    TField *FindField(const QString &name) const;
    int IndexOf(const TField *f) const { return m_list.indexOf(const_cast<TField *>(f)); }
    QList<TField *>::const_iterator begin() const { return m_list.cbegin(); }
    QList<TField *>::const_iterator end() const { return m_list.cend(); }

private:
    friend class TDataSet;
    friend class TField;
    QList<TField *> m_list;
};

// ---------------------------------------------------------------------------------
// Parameters
// ---------------------------------------------------------------------------------

/// A parameter of a statement. A value set while DataType is ftUnknown also sets the
/// type from the value (QString ftString, int ftInteger, qint64 ftLargeint, double
/// ftFloat, bool ftBoolean, QByteArray ftBlob); a null value keeps ftUnknown.
class TParam
{
public:
    TParam() = default;
    explicit TParam(const QString &name) : m_name(name) {}

    QString Name() const { return m_name; }
    void SetName(const QString &v) { m_name = v; }
    TFieldType DataType() const { return m_dataType; }
    /// Setting the type converts a held value to it (ftUnknown keeps the value).
    void SetDataType(TFieldType v);
    TParamType ParamType() const { return m_paramType; }
    void SetParamType(TParamType v) { m_paramType = v; }
    /// 1-based order of the parameter's first marker in the statement.
    int Position() const { return m_position; }
    void SetPosition(int v) { m_position = v; }
    int Size() const { return m_size; }
    void SetSize(int v) { m_size = v; }

    QVariant Value() const { return m_value; }
    void SetValue(const QVariant &v);
    bool IsNull() const { return !m_value.isValid() || m_value.isNull(); }
    void Clear() { m_value = QVariant(); }

    QString AsString() const;
    void SetAsString(const QString &v) { SetTyped(ftString, v); }
    QString AsWideString() const { return AsString(); }
    void SetAsWideString(const QString &v) { SetTyped(ftWideString, v); }
    int AsInteger() const;
    void SetAsInteger(int v) { SetTyped(ftInteger, v); }
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 v) { SetTyped(ftLargeint, v); }
    double AsFloat() const;
    void SetAsFloat(double v) { SetTyped(ftFloat, v); }
    bool AsBoolean() const;
    void SetAsBoolean(bool v) { SetTyped(ftBoolean, v); }
    /// Day serial.
    double AsDateTime() const { return AsFloat(); }
    void SetAsDateTime(double v) { SetTyped(ftDateTime, v); }
    void SetAsDate(double v) { SetTyped(ftDate, v); }
    void SetAsTime(double v) { SetTyped(ftTime, v); }
    QByteArray AsBlob() const { return m_value.toByteArray(); }
    void SetAsBlob(const QByteArray &v) { SetTyped(ftBlob, v); }
    void SetAsMemo(const QString &v) { SetTyped(ftMemo, v); }

private:
    void SetTyped(TFieldType t, const QVariant &v) { m_dataType = t; m_value = v; }

    QString m_name;
    TFieldType m_dataType = ftUnknown;
    TParamType m_paramType = ptInput;
    int m_position = 0, m_size = 0;
    QVariant m_value;
};

/// The parameters of a statement, in order of first occurrence.
class TParams
{
public:
    int Count() const { return int(m_items.size()); }
    TParam &operator[](int i) { return m_items.at(size_t(i)); }
    const TParam &operator[](int i) const { return m_items.at(size_t(i)); }
    /// Item i; raises EDatabaseError for an index out of range.
    TParam &Items(int i);
    /// The parameter of the name (any case); raises EDatabaseError "Parameter 'X' not found".
    TParam &ParamByName(const QString &name);
    /// The parameter of the name (any case); nullptr when none.
    TParam *FindParam(const QString &name);
    const TParam *FindParam(const QString &name) const;
    TParam &Add(const QString &name);
    void Clear() { m_items.clear(); }
    /// Takes the values (and types) of same-named parameters of other.
    void AssignValues(const TParams &other);
    std::vector<TParam>::iterator begin() { return m_items.begin(); }
    std::vector<TParam>::iterator end() { return m_items.end(); }
    std::vector<TParam>::const_iterator begin() const { return m_items.begin(); }
    std::vector<TParam>::const_iterator end() const { return m_items.end(); }

private:
    std::vector<TParam> m_items;
};

// ---------------------------------------------------------------------------------
// Data source
// ---------------------------------------------------------------------------------

/// Links controls (and detail datasets) to a dataset and tells them of changes.
class TDataSource : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool AutoEdit READ AutoEdit WRITE SetAutoEdit)

public:
    /// Field is nullptr when the whole record changed (scroll, open, post, cancel).
    using TDataChangeEvent = std::function<void(QObject *Sender, TField *Field)>;
    using TNotifyEvent = std::function<void(QObject *Sender)>;

    explicit TDataSource(QObject *owner = nullptr);
    ~TDataSource() override;

    TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet *ds);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool v) { m_enabled = v; }
    bool AutoEdit() const { return m_autoEdit; }
    void SetAutoEdit(bool v) { m_autoEdit = v; }
    /// The dataset's state; dsInactive without a dataset.
    TDataSetState State() const;
    /// Puts the dataset into edit state when AutoEdit and it is browsing.
    void Edit();

    TDataChangeEvent OnDataChange() const { return m_onDataChange; }
    void SetOnDataChange(TDataChangeEvent h) { m_onDataChange = std::move(h); }
    TNotifyEvent OnStateChange() const { return m_onStateChange; }
    void SetOnStateChange(TNotifyEvent h) { m_onStateChange = std::move(h); }
    TNotifyEvent OnUpdateData() const { return m_onUpdateData; }
    void SetOnUpdateData(TNotifyEvent h) { m_onUpdateData = std::move(h); }

signals:
    /// Our own code's hook (detail datasets, controls): the same moments as OnDataChange.
    void dataChanged(platform::TField *field);
    void stateChanged();
    /// UpdateRecord: linked controls write their contents into their fields now.
    void updateData();

private:
    friend class TDataSet;
    void NotifyDataChange(TField *field);
    void NotifyStateChange();
    void NotifyUpdateData();

    QPointer<TDataSet> m_dataSet;
    bool m_enabled = true, m_autoEdit = true;
    TDataChangeEvent m_onDataChange;
    TNotifyEvent m_onStateChange, m_onUpdateData;
};

// ---------------------------------------------------------------------------------
// Local indexes
// ---------------------------------------------------------------------------------

/// A local index: the dataset's rows ordered by Fields ("A;B"). Options soDescending
/// orders all of them downwards; DescFields names those that go down alone.
class TADIndex
{
public:
    QString Name;
    QString Fields;
    QString DescFields;
    TIndexOptions Options = 0;
    bool Active = false;
    bool Selected = false;
};

// ---------------------------------------------------------------------------------
// Dataset
// ---------------------------------------------------------------------------------

/// One pending change of a cached-updates dataset, as ApplyUpdates hands it to the store.
struct TRecordChange
{
    TUpdateKind Kind = ukModify;
    QVector<QVariant> OldValues;  ///< by field definition; empty for an insert
    QVector<QVariant> NewValues;  ///< by field definition; empty for a delete
};

/// The dataset: a cursor over rows fetched in rowsets, with the five states, posting,
/// cached updates, local indexes, master-detail, bookmarks and events. Subclasses supply
/// rows and store changes through the protected Internal... steps.
class TDataSet : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
    Q_PROPERTY(bool CachedUpdates READ CachedUpdates WRITE SetCachedUpdates)
    Q_PROPERTY(QString IndexFieldNames READ IndexFieldNames WRITE SetIndexFieldNames)
    Q_PROPERTY(QString IndexName READ IndexName WRITE SetIndexName)
    Q_PROPERTY(QString MasterFields READ MasterFields WRITE SetMasterFields)
    Q_PROPERTY(QString DetailFields READ DetailFields WRITE SetDetailFields)
    Q_PROPERTY(bool Filtered READ Filtered WRITE SetFiltered)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(int RecNo READ RecNo WRITE SetRecNo)
    Q_PROPERTY(int RecordCount READ RecordCount)

public:
    using TDataSetNotifyEvent = std::function<void(TDataSet *DataSet)>;
    /// Post, delete and edit errors: Action daFail raises, daAbort aborts silently,
    /// daRetry tries again.
    using TDataSetErrorEvent = std::function<void(TDataSet *DataSet, EDatabaseError &E, TDataAction &Action)>;
    using TFilterRecordEvent = std::function<void(TDataSet *DataSet, bool &Accept)>;
    /// A change that ApplyUpdates could not store; Action daFail counts it as an error,
    /// daAbort stops applying, daRetry tries it again.
    using TUpdateErrorEvent = std::function<void(TDataSet *DataSet, EDatabaseError &E,
                                                 TUpdateKind Kind, TDataAction &Action)>;

    explicit TDataSet(QObject *owner = nullptr);
    ~TDataSet() override;

    // --- opening and closing
    bool Active() const { return m_state != dsInactive; }
    /// Opens or closes (a subclass may wrap its own steps around the inherited one).
    virtual void SetActive(bool v);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    /// Re-reads the rows and keeps the cursor on the record with the same key when there
    /// is one (else on the same row number).
    void Refresh();
    TDataSetState State() const { return m_state; }
    int Tag() const { return m_tag; }
    void SetTag(int v) { m_tag = v; }
    QString Name() const { return objectName(); }

    // --- fields
    TFieldDefs &FieldDefs() { return m_fieldDefs; }
    const TFields &Fields() const { return m_fields; }
    int FieldCount() const { return m_fields.Count(); }
    /// The field of the name (any case); nullptr when none.
    TField *FindField(const QString &name) const { return m_fields.FindField(name); }
    /// The field of the name; raises EDatabaseError "Field 'X' not found".
    TField *FieldByName(const QString &name) const;
    /// Values of several fields "A;B" (a QVariantList for more than one).
    QVariant FieldValues(const QString &names) const;
    void SetFieldValues(const QString &names, const QVariant &values);
    QStringList FieldNames() const;
    /// Frees the fields the dataset made itself (a closed dataset only; raises when open).
    void ClearFields();

    // --- navigation
    void First();
    void Last();
    void Next();
    void Prior();
    /// Moves by distance rows; answers how far it went.
    int MoveBy(int distance);
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    bool IsEmpty();
    /// Number of the current record, 1-based; 0 when none (or a new record).
    int RecNo() const;
    void SetRecNo(int v);
    /// All rows: fetches what is left first.
    int RecordCount();
    /// Fetches every remaining row now.
    void FetchAll();
    /// Whether the source still has rows not fetched.
    bool SourceEof() const { return m_sourceEof; }
    /// Records fetched so far in the current order (a view shows these without
    /// fetching the rest).
    int FetchedRecordCount() const;
    /// Changes whenever the records in view are reordered, filtered, added, removed or
    /// dropped; rows a fetch appends at the end keep it, so a reader that walked the first
    /// records can go on from where it stopped while it stays the same.
    quint64 ViewVersion() const;
    /// Fetches the next rowset; false when the source had no more rows.
    bool FetchNextRowset() { return FetchMore(); }
    /// Reads a fetched record in place: from here until EndRecordPeek, fields, RecNo and
    /// Bookmark answer for the record at 0-based position index, without scrolling or
    /// scroll events (the current record still shows its edit buffer). Answers the
    /// previous peek position for EndRecordPeek; a position out of range peeks nothing.
    int BeginRecordPeek(int index);
    void EndRecordPeek(int previous);

    // --- bookmarks (valid while the dataset stays open)
    TBookmark GetBookmark() const;
    TBookmark Bookmark() const { return GetBookmark(); }
    void GotoBookmark(const TBookmark &bm);
    void SetBookmark(const TBookmark &bm) { GotoBookmark(bm); }
    void FreeBookmark(TBookmark &bm) { bm.clear(); }
    bool BookmarkValid(const TBookmark &bm) const;
    /// <0, 0, >0 as a stands before, at or after b in the current order.
    int CompareBookmarks(const TBookmark &a, const TBookmark &b) const;

    // --- searching
    /// Moves to the first record whose fields keyFields ("A;B") equal values (a single
    /// value or a QVariantList); answers false and stays when none. Fetches as needed.
    bool Locate(const QString &keyFields, const QVariant &values, TLocateOptions options = 0);
    /// resultFields' values of the first record matching, without moving; null when none.
    QVariant Lookup(const QString &keyFields, const QVariant &values, const QString &resultFields);
    /// Set-key state: the fields take search values; GotoKey finds them on the index
    /// fields (IndexFieldNames, else the active index).
    void SetKey();
    bool GotoKey();
    bool FindKey(const QVariantList &values);

    // --- changing
    bool CanModify() const;
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v) { m_readOnly = v; }
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    /// Appends a record with the values in field order and posts it.
    void AppendRecord(const QVariantList &values);
    void InsertRecord(const QVariantList &values) { AppendRecord(values); }
    /// Posts a pending edit or insert; nothing in browse state.
    void CheckBrowseMode();
    /// Tells data sources to write their controls' contents into the fields.
    void UpdateRecord();
    /// Whether the current edit changed a field.
    bool Modified() const { return m_modified; }

    /// Whether a text longer than its string field's size is refused (the field is a
    /// database column that would not hold it) rather than cut to the size, as rows
    /// kept in memory are.
    virtual bool RefusesOverlongText() const { return false; }

    // --- cached updates
    bool CachedUpdates() const { return m_cachedUpdates; }
    void SetCachedUpdates(bool v);
    bool UpdatesPending() const;
    int ChangeCount() const;
    /// The current record's pending change.
    TUpdateStatus UpdateStatus() const;
    /// Stores the pending changes not stored yet, in order; answers how many failed.
    /// maxErrors -1 goes on through every error; otherwise applying stops after more
    /// than maxErrors errors. Every change stays in the log (UpdatesPending) until
    /// CommitUpdates; a rollback of the store's transaction makes the changes it
    /// undid pending again. Runs the apply-updates step DoApplyUpdates.
    int ApplyUpdates(int maxErrors = -1);
    /// Clears the change log (keeps the rows as they are): call it once the store's
    /// transaction holding the applied changes committed.
    void CommitUpdates();
    /// Undoes every change of the log.
    void CancelUpdates();
    /// Told by the store when the transaction the changes were applied in committed
    /// or rolled back (retaining or not).
    void StoreTransactionEnded(bool committed);
    /// Told by the store when the link broke while the transaction the changes were
    /// applied in was committing: they become of unknown outcome.
    void StoreOutcomeUnknown();
    /// Changes of unknown outcome (see EOutcomeUnknown): they stay in the log and
    /// count as pending, ApplyUpdates does not store them again, and the record cannot
    /// be edited or deleted further until they are settled. CommitUpdates takes them as
    /// stored, CancelUpdates undoes them, SettleUnknownOutcome decides them.
    int OutcomeUnknownCount() const;
    /// Whether the current record's change is of unknown outcome.
    bool OutcomeUnknown() const;
    /// Decides every change of unknown outcome: stored ones count as stored for good
    /// (CommitUpdates clears them); the others become pending again, and the next
    /// ApplyUpdates stores them.
    void SettleUnknownOutcome(bool stored);

    // --- local indexes
    QString IndexFieldNames() const { return m_indexFieldNames; }
    /// Orders the rows by the fields "A;B" ("A:D" for downwards); empty for the source
    /// order. Fetches every row.
    void SetIndexFieldNames(const QString &v);
    QString IndexName() const { return m_indexName; }
    void SetIndexName(const QString &v);
    /// The local index collection; call IndexesChanged after changing it.
    std::vector<TADIndex> &Indexes() { return m_indexes; }
    TADIndex &AddIndex(const QString &name, const QString &fields, TIndexOptions options = 0);
    void IndexesChanged();

    // --- master-detail
    TDataSource *MasterSource() const { return m_masterSource; }
    /// Following the master: a query reopens with the master's fields as its
    /// same-named parameters; other datasets show the rows whose DetailFields (default
    /// MasterFields) equal the master's MasterFields.
    void SetMasterSource(TDataSource *v);
    QString MasterFields() const { return m_masterFields; }
    void SetMasterFields(const QString &v);
    QString DetailFields() const { return m_detailFields; }
    void SetDetailFields(const QString &v);

    // --- filtering
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool v);
    TFilterRecordEvent OnFilterRecord() const { return m_onFilterRecord; }
    void SetOnFilterRecord(TFilterRecordEvent h);

    // --- blobs
    /// A stream over the blob field of the current record; a stream opened for writing
    /// (dataset in edit or insert state) stores what was written when it is destroyed.
    std::unique_ptr<QIODevice> CreateBlobStream(TField *field, TBlobStreamMode mode);

    // --- controls
    void DisableControls() { ++m_disableCount; }
    /// Ends a DisableControls; the last one tells the data sources the record changed.
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // --- events
#define PLATFORM_DS_EVENT(Name)                                                   \
    TDataSetNotifyEvent Name() const { return m_##Name; }                        \
    void Set##Name(TDataSetNotifyEvent h) { m_##Name = std::move(h); }
    PLATFORM_DS_EVENT(BeforeOpen)
    PLATFORM_DS_EVENT(AfterOpen)
    PLATFORM_DS_EVENT(BeforeClose)
    PLATFORM_DS_EVENT(AfterClose)
    PLATFORM_DS_EVENT(BeforeInsert)
    PLATFORM_DS_EVENT(AfterInsert)
    PLATFORM_DS_EVENT(BeforeEdit)
    PLATFORM_DS_EVENT(AfterEdit)
    PLATFORM_DS_EVENT(BeforePost)
    PLATFORM_DS_EVENT(AfterPost)
    PLATFORM_DS_EVENT(BeforeCancel)
    PLATFORM_DS_EVENT(AfterCancel)
    PLATFORM_DS_EVENT(BeforeDelete)
    PLATFORM_DS_EVENT(AfterDelete)
    PLATFORM_DS_EVENT(BeforeScroll)
    PLATFORM_DS_EVENT(AfterScroll)
    PLATFORM_DS_EVENT(BeforeRefresh)
    PLATFORM_DS_EVENT(AfterRefresh)
    PLATFORM_DS_EVENT(OnCalcFields)
    PLATFORM_DS_EVENT(OnNewRecord)
#undef PLATFORM_DS_EVENT
    TDataSetErrorEvent OnPostError() const { return m_onPostError; }
    void SetOnPostError(TDataSetErrorEvent h) { m_onPostError = std::move(h); }
    TDataSetErrorEvent OnDeleteError() const { return m_onDeleteError; }
    void SetOnDeleteError(TDataSetErrorEvent h) { m_onDeleteError = std::move(h); }
    TDataSetErrorEvent OnEditError() const { return m_onEditError; }
    void SetOnEditError(TDataSetErrorEvent h) { m_onEditError = std::move(h); }
    TUpdateErrorEvent OnUpdateError() const { return m_onUpdateError; }
    void SetOnUpdateError(TUpdateErrorEvent h) { m_onUpdateError = std::move(h); }

signals:
    /// Our own code's hooks.
    void stateChanged();
    void recordChanged(platform::TField *field);

protected:
    // --- steps a subclass overrides (each calls the inherited one) ---------------
    /// Runs the BeforeOpen handler.
    virtual void DoBeforeOpen();
    virtual void DoAfterOpen();
    virtual void DoBeforeClose();
    virtual void DoAfterClose();
    virtual void DoBeforePost();
    virtual void DoAfterPost();
    virtual void DoBeforeScroll();
    virtual void DoAfterScroll();
    virtual void DoBeforeDelete();
    virtual void DoAfterDelete();
    virtual void DoBeforeRefresh();
    virtual void DoAfterRefresh();
    virtual void DoOnNewRecord();
    /// The apply-updates step of ApplyUpdates; answers the error count.
    virtual int DoApplyUpdates(int maxErrors);

    // --- what a subclass supplies ---------------------------------------------------
    /// Prepares the source and fills FieldDefs (unless the subclass keeps its own).
    virtual void InternalOpen() = 0;
    /// Appends up to count rows (values by field definition) and answers whether the
    /// source may have more. Raises EDatabaseError on a fetch error.
    virtual bool InternalFetch(int count, std::vector<QVector<QVariant>> &rows);
    virtual void InternalClose() {}
    /// Re-reads the source for Refresh: a subclass with a source resets its rows with
    /// ResetRows and restarts its cursor; the default keeps the rows.
    virtual void InternalRefresh() {}
    /// Stores one change; raises EDatabaseError when it cannot (the record stays as it
    /// was). A subclass without a store does nothing.
    virtual void InternalApply(const TRecordChange &change);
    /// Asks shownStored about each change of unknown outcome; those it answers true for
    /// count as stored for good. Answers how many stay unknown.
    int ResolveUnknownOutcome(const std::function<bool(const TRecordChange &change)> &shownStored);
    /// Whether changes are stored as they are posted (else they wait for ApplyUpdates).
    bool StoresOnPost() const { return !m_cachedUpdates; }
    /// Whether a change InternalApply stores now can still be rolled back (the store
    /// has an open transaction that will report its end by StoreTransactionEnded).
    virtual bool StoreInTransaction() const { return false; }
    /// Whether the store's link to its database is known lost (or gone): a retry of a
    /// failed change could only fail again. A subclass without a link answers false.
    virtual bool StoreLinkLost() const { return false; }
    /// Rows fetched per rowset.
    int RowsetSize() const { return m_rowsetSize; }
    void SetRowsetSize(int v) { m_rowsetSize = v > 0 ? v : 1; }
    /// Unidirectional datasets drop rows behind the cursor and cannot move back.
    bool Unidirectional() const { return m_unidirectional; }
    void SetUnidirectionalMode(bool v) { m_unidirectional = v; }
    /// Called when the master's record changed: a query reopens with the master's
    /// values as parameters; the default shows the matching rows.
    virtual void MasterChanged();
    /// Whether the master's values go to the source (a query's parameters) rather than
    /// picking rows here.
    virtual bool MasterByParams() const { return false; }
    /// Values of the master's MasterFields; empty when there is no active master.
    QVariantList MasterValues() const;
    /// Drops every row (the source is read again from its start by InternalFetch).
    void ResetRows();
    /// Tells data sources and signals that the state changed.
    void SetState(TDataSetState s);
    void DataEvent(TField *field);
    [[noreturn]] void DatabaseError(const QString &message) const;
    /// Raises when the current record's change is of unknown outcome.
    void CheckOutcomeKnown() const;
    /// The same with the Turkish text a person reads (see EDatabaseError).
    [[noreturn]] void DatabaseError(const QString &message, const QString &userText,
                                    const QStringList &userValues) const;

private:
    friend class TField;
    friend class TDataSource;
    struct Private;
    std::unique_ptr<Private> d;

    void CheckActive() const;
    void CheckEditState(const char *what) const;
    void BindFields();
    QVariant ReadSlot(const TField *f) const;
    void WriteSlot(TField *f, const QVariant &v);
    QVariant ReadOld(const TField *f) const;
    void AddField(TField *f);
    void RemoveField(TField *f);
    void MoveField(TField *f, int index);
    void NotifySources(TField *field);
    void NotifyStateSources();
    bool FetchMore();
    void ScrollTo(int viewIndex, bool runEvents = true);
    void Rebuild();
    void CalcFields();
    bool InMasterRange(const void *row) const;
    void StoreChange(const std::function<TRecordChange()> &makeChange, const TDataSetErrorEvent &onError);
    /// Whether a retry of the change that failed with e could not reach the server.
    bool RetryCannotReachTheServer(const EDatabaseError &e) const;
    /// Raises the lost link's error in place of e (called while e is handled).
    [[noreturn]] static void RaiseLinkLost(const EDatabaseError &e);

    TDataSetState m_state = dsInactive;
    TFieldDefs m_fieldDefs;
    TFields m_fields;
    QList<QPointer<TDataSource>> m_sources;
    bool m_bof = true, m_eof = true, m_sourceEof = true, m_modified = false;
    bool m_readOnly = false, m_cachedUpdates = false, m_filtered = false;
    bool m_unidirectional = false;
    int m_tag = 0, m_disableCount = 0, m_rowsetSize = 50;
    QString m_indexFieldNames, m_indexName, m_masterFields, m_detailFields;
    std::vector<TADIndex> m_indexes;
    QPointer<TDataSource> m_masterSource;
    QMetaObject::Connection m_masterLink;
    TFilterRecordEvent m_onFilterRecord;
    TDataSetNotifyEvent m_BeforeOpen, m_AfterOpen, m_BeforeClose, m_AfterClose, m_BeforeInsert,
        m_AfterInsert, m_BeforeEdit, m_AfterEdit, m_BeforePost, m_AfterPost, m_BeforeCancel,
        m_AfterCancel, m_BeforeDelete, m_AfterDelete, m_BeforeScroll, m_AfterScroll,
        m_BeforeRefresh, m_AfterRefresh, m_OnCalcFields, m_OnNewRecord;
    TDataSetErrorEvent m_onPostError, m_onDeleteError, m_onEditError;
    TUpdateErrorEvent m_onUpdateError;
};

/// Keeps a dataset's fields on one fetched record for a scope (a grid painting a row).
class TRecordPeek
{
public:
    TRecordPeek(TDataSet *dataSet, int index) : m_dataSet(dataSet), m_previous(dataSet->BeginRecordPeek(index)) {}
    ~TRecordPeek() { m_dataSet->EndRecordPeek(m_previous); }
    TRecordPeek(const TRecordPeek &) = delete;
    TRecordPeek &operator=(const TRecordPeek &) = delete;

private:
    TDataSet *m_dataSet;
    int m_previous;
};

/// Splits "A;B" (also "A,B") into trimmed names.
QStringList SplitFieldNames(const QString &names);

/// Whether ds holds a record being edited or inserted (false without a dataset).
inline bool IsEditing(const TDataSet *ds)
{
    return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

} // namespace platform
