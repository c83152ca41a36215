// Fields, field definitions, parameters and data sources of the data layer.

#include "DataSet.h"
#include "DataSetValues.h"

#include "NumberText.h"
#include "SerialDate.h"

#include <QFile>
#include <QLocale>
#include <QMetaType>

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

namespace {

using datavalue::isNull;
using datavalue::isNumber;

QString dateTimeText(double serial, TFieldType type, const QString &format);

} // namespace

// ---------------------------------------------------------------------------------
// TFieldDefs
// ---------------------------------------------------------------------------------

TFieldDef &TFieldDefs::Add(const QString &name, TFieldType type, int size, bool required)
{
    // Names are compared without regard to case through IndexOf, so adding "ID" after "id" throws
    // before anything is appended, and the list stays unchanged.
    if (IndexOf(name) >= 0)
        throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(name));
    TFieldDef def;
    def.Name = name;
    def.DataType = type;
    def.Size = size;
    def.Required = required;
    m_defs.push_back(def);
    return m_defs.back();
}

// Linear search that returns the position of the first definition whose name matches without
// regard to case, or -1 when none does.
int TFieldDefs::IndexOf(const QString &name) const
{
    for (size_t i = 0; i < m_defs.size(); ++i)
        if (m_defs[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Only the requested name is trimmed, not the stored field names, so " Name " finds a field called
// "name", but a field whose own name carries blanks is not matched. Returns nullptr when nothing
// matches.
TField *TFields::FindField(const QString &name) const
{
    const QString n = name.trimmed();
    for (TField *f : m_list)
        if (f->FieldName().compare(n, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

// ---------------------------------------------------------------------------------
// TField
// ---------------------------------------------------------------------------------

TField::TField(QObject *owner) : TField(ftUnknown, owner) {}

// The one-argument constructor delegates here with ftUnknown, so every field starts with a data
// type, even one created without a type.
TField::TField(TFieldType type, QObject *owner) : QObject(owner), m_dataType(type) {}

// Unregistering from the owning dataset keeps the dataset's field list from holding a pointer to a
// destroyed field.
TField::~TField()
{
    if (m_dataSet)
        m_dataSet->RemoveField(this);
}

// An explicit width of zero or more wins; otherwise the size when positive, else 10. For example,
// width -1 with size 25 gives 25, and width -1 with size 0 gives 10.
int TField::DisplayWidth() const
{
    if (m_displayWidth >= 0)
        return m_displayWidth;
    return m_size > 0 ? m_size : 10;
}

// The position is looked up in the dataset's own field list on each call; a field with no dataset
// reports -1.
int TField::Index() const
{
    return m_dataSet ? m_dataSet->m_fields.IndexOf(this) : -1;
}

// Without a dataset there is no list to reorder, so the call does nothing.
void TField::SetIndex(int v)
{
    if (m_dataSet)
        m_dataSet->MoveField(this, v);
}

// Both the old and the new dataset must be inactive, and this check runs before any change, so a
// throw leaves the field attached where it was. The field is removed from the old dataset before
// it is added to the new one.
void TField::SetDataSet(TDataSet *ds)
{
    if (ds == m_dataSet)
        return;
    if ((m_dataSet && m_dataSet->Active()) || (ds && ds->Active()))
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    if (m_dataSet)
        m_dataSet->RemoveField(this);
    if (ds)
        ds->AddField(this);
}

// Walks the meta-object chain starting with the field's own class, so a class counts as inheriting
// from itself.
bool TField::InheritsFrom(const QMetaObject *cls) const
{
    for (const QMetaObject *m = metaObject(); m; m = m->superClass())
        if (m == cls)
            return true;
    return false;
}

// The value lives in the dataset's current record, not in the field, so reading needs an attached
// dataset.
QVariant TField::Value() const
{
    if (!m_dataSet)
        throw EDatabaseError(QStringLiteral("Field '%1' has no dataset").arg(m_fieldName));
    return m_dataSet->ReadSlot(this);
}

// Null input is stored as an invalid QVariant without calling Coerce. Any other value goes through
// the subclass's Coerce first, and if that throws, WriteSlot is never reached and the record keeps
// its old value.
void TField::SetValue(const QVariant &v)
{
    if (!m_dataSet)
        throw EDatabaseError(QStringLiteral("Field '%1' has no dataset").arg(m_fieldName));
    m_dataSet->WriteSlot(this, isNull(v) ? QVariant() : Coerce(v));
}

QVariant TField::OldValue() const
{
    if (!m_dataSet)
        throw EDatabaseError(QStringLiteral("Field '%1' has no dataset").arg(m_fieldName));
    return m_dataSet->ReadOld(this);
}

// The base class stores values unchanged; typed subclasses override this to convert and check.
QVariant TField::Coerce(const QVariant &v) const
{
    return v;
}

// The display flag is ignored here. Doubles go through FloatToStr, booleans become "True"/"False",
// and anything else uses QVariant's own text.
QString TField::FormatText(const QVariant &v, bool) const
{
    if (v.typeId() == QMetaType::Double)
        return FloatToStr(v.toDouble());
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

QString TField::AsString() const
{
    const QVariant v = Value();
    // A null value gives an empty string without calling FormatText, so subclasses never have to
    // format a null.
    return isNull(v) ? QString() : FormatText(v, false);
}

void TField::SetAsString(const QString &v)
{
    SetValue(v);
}

int TField::AsInteger() const
{
    // Goes through AsLargeInt, so it uses the same rounding and the same errors, then narrows to
    // int.
    return int(AsLargeInt());
}

void TField::SetAsInteger(int v)
{
    SetValue(v);
}

// A null value reads as 0. A double is rounded half away from zero by llround, so 2.5 gives 3 and
// -2.5 gives -3. Other types convert through toLongLong, and text that does not parse throws with
// both an engine text and a text for a person.
qint64 TField::AsLargeInt() const
{
    const QVariant v = Value();
    if (isNull(v))
        return 0;
    if (v.typeId() == QMetaType::Double)
        return qint64(std::llround(v.toDouble()));
    bool ok = false;
    const qint64 r = v.toLongLong(&ok);
    if (!ok)
        throw EDatabaseError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()),
                             QStringLiteral("'%1' geçerli bir tam sayı değil."), {v.toString()});
    return r;
}

void TField::SetAsLargeInt(qint64 v)
{
    SetValue(v);
}

// A null value reads as 0. Numbers convert directly; anything else is parsed as text by
// TryStrToFloat and throws when that fails.
double TField::AsFloat() const
{
    const QVariant v = Value();
    if (isNull(v))
        return 0;
    if (isNumber(v))
        return v.toDouble();
    double r = 0;
    if (!TryStrToFloat(v.toString(), r))
        throw EDatabaseError(QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()),
                             QStringLiteral("'%1' geçerli bir sayı değil."), {v.toString()});
    return r;
}

void TField::SetAsFloat(double v)
{
    SetValue(v);
}

// A null value reads as false, and a number is true when nonzero. Text is trimmed and compared
// without case: "true" or "1" give true; "false", "0" or empty give false. Any other text, such as
// "yes", throws.
bool TField::AsBoolean() const
{
    const QVariant v = Value();
    if (isNull(v))
        return false;
    if (isNumber(v))
        return v.toDouble() != 0;
    const QString s = v.toString().trimmed();
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1"))
        return true;
    if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || s == QLatin1String("0") || s.isEmpty())
        return false;
    throw EDatabaseError(QStringLiteral("'%1' is not a valid boolean value").arg(s),
                         QStringLiteral("'%1' geçerli bir evet/hayır değeri değil."), {s});
}

void TField::SetAsBoolean(bool v)
{
    SetValue(v);
}

double TField::AsDateTime() const
{
    // Date-time fields store a serial number as a double, so reading it as a date-time is the same
    // as reading it as a float.
    return AsFloat();
}

void TField::SetAsDateTime(double v)
{
    SetValue(v);
}

// A byte array is returned as it is. Any other value is encoded as UTF-8 from AsString, which
// means it goes through the field's FormatText.
QByteArray TField::AsBytes() const
{
    const QVariant v = Value();
    if (isNull(v))
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return AsString().toUtf8();
}

void TField::SetAsBytes(const QByteArray &v)
{
    SetValue(v);
}

// When an OnGetText handler is set, it replaces formatting entirely. It receives an empty string
// by reference, which it fills, and true for display. The const_cast is needed because the handler
// takes a non-const field.
QString TField::DisplayText() const
{
    QString text;
    if (m_onGetText) {
        m_onGetText(const_cast<TField *>(this), text, true);
        return text;
    }
    const QVariant v = Value();
    return isNull(v) ? QString() : FormatText(v, true);
}

// Same path as DisplayText, but passes false so handlers and FormatText produce edit text instead
// of display text.
QString TField::Text() const
{
    QString text;
    if (m_onGetText) {
        m_onGetText(const_cast<TField *>(this), text, false);
        return text;
    }
    const QVariant v = Value();
    return isNull(v) ? QString() : FormatText(v, false);
}

// An OnSetText handler takes over parsing completely; without one the text goes through
// SetAsString and then Coerce.
void TField::SetText(const QString &v)
{
    if (m_onSetText)
        m_onSetText(this, v);
    else
        SetAsString(v);
}

// --- field classes -----------------------------------------------------------------

QString TooLongUserText(bool bytes)
{
    // %1 takes the field's label, %2 the limit and %3 the length given. The flag chooses between
    // byte wording and character wording.
    return bytes ? QStringLiteral("'%1' alanının değeri çok uzun: en fazla %2 bayt girilebilir, %3 bayt girildi.")
                 : QStringLiteral("'%1' alanının değeri çok uzun: en fazla %2 karakter girilebilir, %3 karakter "
                                  "girildi.");
}

// Doubles are turned into text with FloatToStr. A size of zero or less means no limit. Because
// s.size() counts UTF-16 units, which is never fewer than code points, text within that count is
// always within the limit.
QVariant TStringField::Coerce(const QVariant &v) const
{
    QString s = v.typeId() == QMetaType::Double ? FloatToStr(v.toDouble()) : v.toString();
    const int size = Size();
    if (size <= 0 || s.size() <= size)
        return s;
    // Characters as a database counts them: code points, trailing blanks left out.
    auto characters = [](QStringView text) {
        return int(std::count_if(text.begin(), text.end(), [](QChar c) { return !c.isLowSurrogate(); }));
    };
    // end marks where the trailing blanks begin; they are left out of the length, as the comment
    // above says.
    qsizetype end = s.size();
    while (end > 0 && s.at(end - 1) == u' ')
        --end;
    const int length = characters(QStringView(s).left(end));
    // The text fits once its trailing blanks are ignored, so only enough blanks are kept to pad it
    // to size. Example: size 5, "abc" followed by six blanks: length 3, blanks 2, giving "abc"
    // plus two blanks. Four surrogate-pair characters with size 4 count as 4 and are returned
    // unchanged.
    if (length <= size) {
        const int blanks = size - length;
        if (characters(s) > size)
            s = s.left(end) + QString(blanks, u' ');
        return s;
    }
    // The overlong value is refused only when the dataset asks for that and this is a data field;
    // otherwise the text is cut. The engine text names the field, while the text for a person uses
    // its label.
    if (DataSet() && DataSet()->RefusesOverlongText() && FieldKind() == fkData)
        throw EDatabaseError(QStringLiteral("Value of field %1 is too long: at most %2 characters, %3 given")
                                 .arg(FieldName())
                                 .arg(size)
                                 .arg(length),
                             TooLongUserText(false), {DisplayLabel(), QString::number(size), QString::number(length)});
    // truncate keeps the first size UTF-16 units.
    s.truncate(size);
    return s;
}

namespace {

// A number as it stands, with no picture: an exact decimal without trailing zeros, a
// double's shortest digits, an integer's digits; the locale's decimal separator.
QString unformattedNumberText(const QVariant &v)
{
    // Trailing zeros are stripped only when the text has a '.', so "1200" stays whole while
    // "12.500" becomes "12.5" and "3.000" becomes "3". The '.' is then swapped for the separator
    // from DefaultFormatSettings.
    if (IsDecimal(v)) {
        QString text = v.value<Decimal>().ToText();
        if (text.contains(u'.')) {
            while (text.endsWith(u'0'))
                text.chop(1);
            if (text.endsWith(u'.'))
                text.chop(1);
            text.replace(u'.', DefaultFormatSettings().DecimalSeparator);
        }
        return text;
    }
    if (v.typeId() == QMetaType::Double)
        return FloatToStr(v.toDouble());
    // Any other value is shown as its whole-number digits through toLongLong.
    return QString::number(v.toLongLong());
}

} // namespace

// The display and edit formats are ignored, so AsString always gives the plain number text that
// unformattedNumberText builds.
QString TNumericField::AsString() const
{
    const QVariant v = Value();
    return isNull(v) ? QString() : unformattedNumberText(v);
}

QString TNumericField::FormatText(const QVariant &v, bool display) const
{
    // Display text, or edit text when no edit format is set, uses the display format; only edit
    // text with its own edit format uses that format.
    const QString fmt = (display || m_editFormat.isEmpty()) ? m_displayFormat : m_editFormat;
    // Any non-empty picture formats the value as a double through FormatFloat.
    if (!fmt.isEmpty())
        return FormatFloat(fmt, v.toDouble());
    if (v.typeId() == QMetaType::Double)
        return FloatToStr(v.toDouble());
    return QString::number(v.toLongLong());
}

namespace {

// A value that does not convert to the field's type: the engine's text names the field,
// the text for a person its label.
[[noreturn]] void NotValid(const QString &english, const QString &turkish, const QString &value, const QString &name,
                          const QString &label)
{
    // The engine text gets the value and the field name through arg; the text for a person gets
    // the value and the label as a list of arguments.
    throw EDatabaseError(english.arg(value, name), turkish, {value, label});
}

// name is a field's or parameter's name; label what a person calls it (the name when empty).
QVariant toInteger(const QVariant &v, const QString &name, QString label = {})
{
    // An empty label falls back to the name, so error texts never lack the field's name.
    if (label.isEmpty())
        label = name;
    // Text is trimmed, and blank text gives null instead of an error. toLongLong accepts only
    // whole numbers, so "12.0" throws while "12" gives 12.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return {};
        bool ok = false;
        const qint64 r = s.toLongLong(&ok);
        if (!ok)
            NotValid(QStringLiteral("'%1' is not a valid integer value for field '%2'"),
                     QStringLiteral("'%1', '%2' alanı için geçerli bir tam sayı değil."), s, name, label);
        return r;
    }
    // Doubles are rounded half away from zero, so 7.5 gives 8.
    if (v.typeId() == QMetaType::Double)
        return qint64(std::llround(v.toDouble()));
    bool ok = false;
    const qint64 r = v.toLongLong(&ok);
    if (!ok)
        NotValid(QStringLiteral("'%1' is not a valid integer value for field '%2'"),
                 QStringLiteral("'%1', '%2' alanı için geçerli bir tam sayı değil."), v.toString(), name, label);
    return r;
}

// Numbers of any kind become doubles. Other values are read as trimmed text; blank text gives
// null, and text that TryStrToFloat rejects throws.
QVariant toFloat(const QVariant &v, const QString &name, QString label = {})
{
    if (label.isEmpty())
        label = name;
    if (isNumber(v))
        return v.toDouble();
    const QString s = v.toString().trimmed();
    if (s.isEmpty())
        return {};
    double r = 0;
    if (!TryStrToFloat(s, r))
        NotValid(QStringLiteral("'%1' is not a valid floating point value for field '%2'"),
                 QStringLiteral("'%1', '%2' alanı için geçerli bir sayı değil."), s, name, label);
    return r;
}

} // namespace

// The value is converted as a 64-bit integer first and then checked against the int range. For
// example, "3000000000" parses but is refused here, while null passes through unchanged.
QVariant TIntegerField::Coerce(const QVariant &v) const
{
    const QVariant r = toInteger(v, FieldName(), DisplayLabel());
    if (isNull(r))
        return r;
    const qint64 x = r.toLongLong();
    if (x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max())
        throw EDatabaseError(QStringLiteral("%1 is not a valid value for field '%2'").arg(x).arg(FieldName()),
                             QStringLiteral("%1, '%2' alanı için geçerli bir değer değil."),
                             {QString::number(x), DisplayLabel()});
    return int(x);
}

// Has no range check beyond what toInteger's 64-bit parsing imposes.
QVariant TLargeintField::Coerce(const QVariant &v) const
{
    return toInteger(v, FieldName(), DisplayLabel());
}

QVariant TFloatField::Coerce(const QVariant &v) const
{
    return toFloat(v, FieldName(), DisplayLabel());
}

namespace {

// A value as an exact decimal at scale decimals (scale < 0: as it comes): a Decimal
// or an integer as it is, a double by its shortest digits, text a person typed with
// the locale's decimal separator (or "."), thousands separators allowed, read digit
// by digit (never through a double); decimals past the scale round half away from
// zero, a value too large for the column is refused.
QVariant toDecimal(const QVariant &v, int scale, const QString &name, QString label = {})
{
    if (label.isEmpty())
        label = name;
    // d stays empty when parsing fails; text keeps the input so the error message can show it.
    std::optional<Decimal> d;
    QString text;
    // Strings and byte arrays are parsed as typed text. Any other type goes through
    // Decimal::FromVariant, and its QVariant text is kept only for the error message.
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        text = v.toString().trimmed();
        if (text.isEmpty())
            return {};
        d = Decimal::FromTypedText(text, DefaultFormatSettings());
    } else {
        d = Decimal::FromVariant(v);
        text = v.toString();
    }
    // Rescaling happens only after a successful parse and for a scale of zero or more. With scale
    // 2, "1234.565" becomes 1234.57. When d is empty at the end, the same invalid-value error is
    // raised.
    if (d && scale >= 0)
        d = d->Rescaled(scale);
    if (!d)
        NotValid(QStringLiteral("'%1' is not a valid BCD value for field '%2'"),
                 QStringLiteral("'%1', '%2' alanı için geçerli bir sayı değil."), text, name, label);
    return DecimalVariant(*d);
}

// The exact digits of a decimal without trailing zeros of the fraction, with the
// locale's decimal separator; a display or edit format formats its double.
QString decimalText(const TNumericField &field, const QVariant &v, bool display)
{
    // Uses the same choice of format as TNumericField::FormatText. A picture, or any value that is
    // not a Decimal, goes through FormatFloat on the double, even when the format is empty.
    const QString fmt = (display || field.EditFormat().isEmpty()) ? field.DisplayFormat() : field.EditFormat();
    if (!fmt.isEmpty() || !IsDecimal(v))
        return FormatFloat(fmt, v.toDouble());
    return unformattedNumberText(v);
}

} // namespace

QVariant TBCDField::Coerce(const QVariant &v) const
{
    // For BCD fields, Size is used as the number of decimals, so every stored value is rescaled to
    // the column's scale.
    return toDecimal(v, Size(), FieldName(), DisplayLabel());
}

QString TBCDField::FormatText(const QVariant &v, bool display) const
{
    return decimalText(*this, v, display);
}

QVariant TFMTBCDField::Coerce(const QVariant &v) const
{
    return toDecimal(v, Size(), FieldName(), DisplayLabel());
}

QString TFMTBCDField::FormatText(const QVariant &v, bool display) const
{
    return decimalText(*this, v, display);
}

// Numbers are true when nonzero, and blank text gives null. "true" and "false" are always
// accepted, compared without case. With DisplayValues "Yes;No", "yes" gives true and "NO" gives
// false. The text "1" is not a number type, so it throws here, unlike in AsBoolean.
QVariant TBooleanField::Coerce(const QVariant &v) const
{
    if (isNumber(v))
        return v.toDouble() != 0;
    const QString s = v.toString().trimmed();
    if (s.isEmpty())
        return {};
    const QStringList names = m_displayValues.split(QLatin1Char(';'));
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
        (!m_displayValues.isEmpty() && s.compare(names.value(0), Qt::CaseInsensitive) == 0))
        return true;
    if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 ||
        (names.size() > 1 && s.compare(names.value(1), Qt::CaseInsensitive) == 0))
        return false;
    NotValid(QStringLiteral("'%1' is not a valid boolean value for field '%2'"),
             QStringLiteral("'%1', '%2' alanı için geçerli bir evet/hayır değeri değil."), s, FieldName(),
             DisplayLabel());
}

// With DisplayValues set, true shows the first name and false the second; if only one name is
// given, names.value(1) is an empty QString, so false shows as empty text.
QString TBooleanField::FormatText(const QVariant &v, bool) const
{
    if (!m_displayValues.isEmpty()) {
        const QStringList names = m_displayValues.split(QLatin1Char(';'));
        return v.toBool() ? names.value(0) : names.value(1);
    }
    return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
}

// A number is taken as a serial day count as it is. QDateTime, QDate and QTime values convert
// through SerialDate. Text is tried as a locale short date-time, then a short date, then a long
// time, then ISO with milliseconds; the first valid result wins.
QVariant TDateTimeField::Coerce(const QVariant &v) const
{
    double serial = 0;
    if (isNumber(v)) {
        serial = v.toDouble();
    } else if (v.typeId() == QMetaType::QDateTime) {
        serial = SerialDate::FromDateTime(v.toDateTime());
    } else if (v.typeId() == QMetaType::QDate) {
        serial = SerialDate::FromDate(v.toDate());
    } else if (v.typeId() == QMetaType::QTime) {
        serial = SerialDate::FromTime(v.toTime());
    } else {
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return {};
        const QLocale loc;
        QDateTime dt = loc.toDateTime(s, QLocale::ShortFormat);
        const QDate d = loc.toDate(s, QLocale::ShortFormat);
        const QTime t = loc.toTime(s, QLocale::LongFormat);
        if (dt.isValid())
            serial = SerialDate::FromDateTime(dt);
        else if (d.isValid())
            serial = SerialDate::FromDate(d);
        else if (t.isValid())
            serial = SerialDate::FromTime(t);
        else if ((dt = QDateTime::fromString(s, Qt::ISODateWithMs)).isValid())
            serial = SerialDate::FromDateTime(dt);
        else
            NotValid(QStringLiteral("'%1' is not a valid date and time for field '%2'"),
                     QStringLiteral("'%1', '%2' alanı için geçerli bir tarih ve saat değil."), s, FieldName(),
                     DisplayLabel());
    }
    // For date fields, half a millisecond (0.5 / 86400000 of a day) is added before flooring, so
    // 45000.9999999999 lands on 45001 and 45000.75 on 45000. Time fields keep only the fraction,
    // so 45000.75 gives 0.75.
    if (DataType() == ftDate)
        serial = std::floor(serial + 0.5 / 86400000.0);
    else if (DataType() == ftTime)
        serial = serial - std::trunc(serial);
    return serial;
}

QString TDateTimeField::FormatText(const QVariant &v, bool display) const
{
    // Display text uses the display format; edit text passes an empty format, so dateTimeText
    // falls back to the locale defaults.
    return dateTimeText(v.toDouble(), DataType(), display ? m_displayFormat : QString());
}

QVariant TBytesField::Coerce(const QVariant &v) const
{
    // Any value that is not already bytes is stored as the UTF-8 encoding of its text.
    return v.typeId() == QMetaType::QByteArray ? v : QVariant(v.toString().toUtf8());
}

QVariant TBlobField::Coerce(const QVariant &v) const
{
    return v.typeId() == QMetaType::QByteArray ? v : QVariant(v.toString().toUtf8());
}

QString TBlobField::FormatText(const QVariant &v, bool display) const
{
    // Display text shows a fixed "(BLOB)" instead of the content; edit text decodes the bytes as
    // UTF-8.
    if (display)
        return QStringLiteral("(BLOB)");
    return QString::fromUtf8(v.toByteArray());
}

// The file contents go through LoadFromStream, SetAsBytes and SetValue, so the field must be
// attached to a dataset. An open failure throws with QFile's error string.
void TBlobField::LoadFromFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, f.errorString()));
    LoadFromStream(f);
}

void TBlobField::SaveToFile(const QString &fileName) const
{
    QFile f(fileName);
    // Truncate empties an existing file first; a failure at open or at flush throws with QFile's
    // error text.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EDatabaseError(QStringLiteral("Cannot create file \"%1\": %2").arg(fileName, f.errorString()));
    SaveToStream(f);
    if (!f.flush())
        throw EDatabaseError(QStringLiteral("Cannot write file \"%1\": %2").arg(fileName, f.errorString()));
}

void TBlobField::LoadFromStream(QIODevice &stream)
{
    SetAsBytes(stream.readAll());
}

// A short write counts as failure, because the byte count returned by write is compared with the
// blob's size.
void TBlobField::SaveToStream(QIODevice &stream) const
{
    const QByteArray data = AsBytes();
    if (stream.write(data) != data.size())
        throw EDatabaseError(QStringLiteral("Cannot write blob of field '%1'").arg(FieldName()));
}

// Memo fields store text; byte arrays are decoded as UTF-8.
QVariant TMemoField::Coerce(const QVariant &v) const
{
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

QString TMemoField::FormatText(const QVariant &v, bool display) const
{
    // Display text shows a fixed "(MEMO)"; edit text is the stored string.
    if (display)
        return QStringLiteral("(MEMO)");
    return v.toString();
}

// Bytes come from the stored text encoded as UTF-8, and SetAsBytes below decodes the same way, so
// text goes in and out as UTF-8.
QByteArray TMemoField::AsBytes() const
{
    return AsString().toUtf8();
}

void TMemoField::SetAsBytes(const QByteArray &v)
{
    SetValue(QString::fromUtf8(v));
}

// --- field classes by name ------------------------------------------------------------

namespace {

// Pairs a class name, as it may appear as text, with the meta-object of the matching field class.
struct FieldClassName
{
    const char *name;
    TFieldClass cls;
};

// The table is a function-local static, built on first use, with thread-safe initialization under
// C++11. Lookups ignore case, so "TLargeIntField" and "TFMTBcdField" match their classes.
const std::vector<FieldClassName> &fieldClassNames()
{
    static const std::vector<FieldClassName> names = {
        {"TStringField", &TStringField::staticMetaObject},
        {"TSmallintField", &TSmallintField::staticMetaObject},
        {"TIntegerField", &TIntegerField::staticMetaObject},
        {"TWordField", &TWordField::staticMetaObject},
        {"TBooleanField", &TBooleanField::staticMetaObject},
        {"TFloatField", &TFloatField::staticMetaObject},
        {"TCurrencyField", &TCurrencyField::staticMetaObject},
        {"TBCDField", &TBCDField::staticMetaObject},
        {"TDateField", &TDateField::staticMetaObject},
        {"TTimeField", &TTimeField::staticMetaObject},
        {"TDateTimeField", &TDateTimeField::staticMetaObject},
        {"TBytesField", &TBytesField::staticMetaObject},
        {"TVarBytesField", &TVarBytesField::staticMetaObject},
        {"TAutoIncField", &TAutoIncField::staticMetaObject},
        {"TBlobField", &TBlobField::staticMetaObject},
        {"TMemoField", &TMemoField::staticMetaObject},
        {"TGraphicField", &TGraphicField::staticMetaObject},
        {"TWideStringField", &TWideStringField::staticMetaObject},
        {"TLargeIntField", &TLargeintField::staticMetaObject},
        {"TADTField", &TADTField::staticMetaObject},
        {"TArrayField", &TArrayField::staticMetaObject},
        {"TReferenceField", &TReferenceField::staticMetaObject},
        {"TDataSetField", &TDataSetField::staticMetaObject},
        {"TVariantField", &TVariantField::staticMetaObject},
        {"TInterfaceField", &TInterfaceField::staticMetaObject},
        {"TIDispatchField", &TIDispatchField::staticMetaObject},
        {"TGuidField", &TGuidField::staticMetaObject},
        {"TSQLTimeStampField", &TSQLTimeStampField::staticMetaObject},
        {"TFMTBcdField", &TFMTBCDField::staticMetaObject},
        {"TWideMemoField", &TWideMemoField::staticMetaObject},
        {"TLongWordField", &TLongWordField::staticMetaObject},
        {"TShortintField", &TShortintField::staticMetaObject},
        {"TByteField", &TByteField::staticMetaObject},
        {"TExtendedField", &TExtendedField::staticMetaObject},
        {"TSQLTimeStampOffsetField", &TSQLTimeStampOffsetField::staticMetaObject},
        {"TSingleField", &TSingleField::staticMetaObject},
    };
    return names;
}

} // namespace

// The name is trimmed and compared without case against the table in order; a name that is not
// listed gives nullptr.
TFieldClass FieldClassByName(const QString &name)
{
    const QString n = name.trimmed();
    for (const FieldClassName &e : fieldClassNames())
        if (n.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0)
            return e.cls;
    return nullptr;
}

// Returns nullptr for a null class, for a class not derived from TField, or when newInstance
// cannot build it. newInstance needs an invokable constructor that takes a QObject* owner.
TField *CreateFieldOfClass(TFieldClass cls, QObject *owner)
{
    if (!cls)
        return nullptr;
    bool isField = false;
    // Walks up to the root; once TField has been met, isField stays true.
    for (const QMetaObject *m = cls; m; m = m->superClass())
        isField = isField || m == &TField::staticMetaObject;
    if (!isField)
        return nullptr;
    return qobject_cast<TField *>(cls->newInstance(Q_ARG(QObject *, owner)));
}

// Several types share one class, for example all the memo-like types map to TMemoField. Any type
// not listed gets TVariantField.
TFieldClass DefaultFieldClass(TFieldType type)
{
    switch (type) {
    case ftString: case ftFixedChar: return &TStringField::staticMetaObject;
    case ftWideString: case ftFixedWideChar: return &TWideStringField::staticMetaObject;
    case ftGuid: return &TGuidField::staticMetaObject;
    case ftSmallint: return &TSmallintField::staticMetaObject;
    case ftShortint: return &TShortintField::staticMetaObject;
    case ftByte: return &TByteField::staticMetaObject;
    case ftWord: return &TWordField::staticMetaObject;
    case ftInteger: return &TIntegerField::staticMetaObject;
    case ftAutoInc: return &TAutoIncField::staticMetaObject;
    case ftLargeint: return &TLargeintField::staticMetaObject;
    case ftLongWord: return &TLongWordField::staticMetaObject;
    case ftBoolean: return &TBooleanField::staticMetaObject;
    case ftFloat: return &TFloatField::staticMetaObject;
    case ftCurrency: return &TCurrencyField::staticMetaObject;
    case ftExtended: return &TExtendedField::staticMetaObject;
    case ftSingle: return &TSingleField::staticMetaObject;
    case ftBCD: return &TBCDField::staticMetaObject;
    case ftFMTBcd: return &TFMTBCDField::staticMetaObject;
    case ftDate: return &TDateField::staticMetaObject;
    case ftTime: return &TTimeField::staticMetaObject;
    case ftDateTime: return &TDateTimeField::staticMetaObject;
    case ftTimeStamp: case ftOraTimeStamp: return &TSQLTimeStampField::staticMetaObject;
    case ftTimeStampOffset: return &TSQLTimeStampOffsetField::staticMetaObject;
    case ftBytes: return &TBytesField::staticMetaObject;
    case ftVarBytes: return &TVarBytesField::staticMetaObject;
    case ftBlob: case ftTypedBinary: case ftOraBlob: case ftStream: return &TBlobField::staticMetaObject;
    case ftGraphic: return &TGraphicField::staticMetaObject;
    case ftMemo: case ftFmtMemo: case ftOraClob: return &TMemoField::staticMetaObject;
    case ftWideMemo: return &TWideMemoField::staticMetaObject;
    default: return &TVariantField::staticMetaObject;
    }
}

// ---------------------------------------------------------------------------------
// TParam, TParams
// ---------------------------------------------------------------------------------

namespace {

// UInt maps to ftLargeint because its values can exceed int. A Decimal maps to ftFMTBcd, and
// anything else unknown gives ftUnknown.
TFieldType typeOfValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QString: return ftString;
    case QMetaType::Int: case QMetaType::Short: case QMetaType::UShort: return ftInteger;
    case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong: return ftLargeint;
    case QMetaType::Double: case QMetaType::Float: return ftFloat;
    case QMetaType::Bool: return ftBoolean;
    case QMetaType::QByteArray: return ftBlob;
    case QMetaType::QDate: return ftDate;
    case QMetaType::QTime: return ftTime;
    case QMetaType::QDateTime: return ftDateTime;
    default: return IsDecimal(v) ? ftFMTBcd : ftUnknown;
    }
}

// Null values stay null whatever the type. The integer, decimal and float branches pass an empty
// name, so their error texts name no field.
QVariant convertForType(const QVariant &v, TFieldType t)
{
    if (isNull(v))
        return {};
    switch (t) {
    case ftString: case ftWideString: case ftFixedChar: case ftFixedWideChar: case ftMemo:
    case ftWideMemo: case ftFmtMemo: case ftGuid:
        // Doubles become text through FloatToStr, like field text elsewhere in this file.
        return v.typeId() == QMetaType::Double ? QVariant(FloatToStr(v.toDouble())) : QVariant(v.toString());
    case ftSmallint: case ftInteger: case ftWord: case ftShortint: case ftByte: case ftAutoInc:
    case ftLargeint: case ftLongWord:
        return toInteger(v, QString());
    case ftBCD: case ftFMTBcd:
        return toDecimal(v, -1, QString());
    case ftFloat: case ftCurrency: case ftExtended: case ftSingle:
        return toFloat(v, QString());
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp:
        // Date, time and date-time values become serial doubles through SerialDate; any other
        // value is read as a float.
        if (v.typeId() == QMetaType::QDateTime)
            return SerialDate::FromDateTime(v.toDateTime());
        if (v.typeId() == QMetaType::QDate)
            return SerialDate::FromDate(v.toDate());
        if (v.typeId() == QMetaType::QTime)
            return SerialDate::FromTime(v.toTime());
        return toFloat(v, QString());
    case ftBoolean:
        // Uses QVariant::toBool, so text that is empty, "0" or "false" gives false and any other
        // text gives true.
        return v.toBool();
    case ftBlob: case ftGraphic: case ftBytes: case ftVarBytes:
        return v.typeId() == QMetaType::QByteArray ? v : QVariant(v.toString().toUtf8());
    default:
        return v;
    }
}

} // namespace

// The current value is converted before the new type is stored, so if the conversion throws, the
// old type remains. Switching to ftUnknown keeps the value as it is.
void TParam::SetDataType(TFieldType v)
{
    if (v != ftUnknown && !IsNull())
        m_value = convertForType(m_value, v);
    m_dataType = v;
}

void TParam::SetValue(const QVariant &v)
{
    // Clearing the value keeps the data type, so a later value is converted to that same type.
    if (isNull(v)) {
        m_value = QVariant();
        return;
    }
    QVariant value = v;
    // Qt date and time values set an unknown type from their own kind, then become serial doubles.
    // For example, a QDate on an untyped parameter makes it ftDate holding a double, which the
    // next branch passes through toFloat unchanged.
    if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QTime) {
        if (m_dataType == ftUnknown)
            m_dataType = typeOfValue(value);
        value = convertForType(value, ftDateTime);
    }
    // An untyped parameter takes its type from the first non-null value and stores it unconverted;
    // a typed one converts every value to its type.
    if (m_dataType == ftUnknown) {
        m_dataType = typeOfValue(value);
        m_value = value;
    } else {
        m_value = convertForType(value, m_dataType);
    }
}

// Doubles use FloatToStr and byte arrays are decoded as UTF-8, matching how fields show the same
// values.
QString TParam::AsString() const
{
    if (IsNull())
        return {};
    if (m_value.typeId() == QMetaType::Double)
        return FloatToStr(m_value.toDouble());
    if (m_value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(m_value.toByteArray());
    return m_value.toString();
}

int TParam::AsInteger() const
{
    return int(AsLargeInt());
}

// The parameter's name doubles as its label in error texts.
qint64 TParam::AsLargeInt() const
{
    return IsNull() ? 0 : toInteger(m_value, m_name).toLongLong();
}

double TParam::AsFloat() const
{
    return IsNull() ? 0 : toFloat(m_value, m_name).toDouble();
}

bool TParam::AsBoolean() const
{
    // Goes through the ftBoolean branch of convertForType, so text follows QVariant::toBool.
    return IsNull() ? false : convertForType(m_value, ftBoolean).toBool();
}

TParam &TParams::Items(int i)
{
    // Valid indexes run from 0 to Count() - 1; anything else throws instead of reading outside the
    // list.
    if (i < 0 || i >= Count())
        throw EDatabaseError(QStringLiteral("List index out of bounds (%1)").arg(i));
    return m_items[size_t(i)];
}

TParam &TParams::ParamByName(const QString &name)
{
    if (TParam *p = FindParam(name))
        return *p;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

// Returns the first parameter whose name matches without regard to case, or nullptr. The pointer
// points into m_items.
TParam *TParams::FindParam(const QString &name)
{
    for (TParam &p : m_items)
        if (p.Name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

const TParam *TParams::FindParam(const QString &name) const
{
    // The const overload reuses the non-const search, which changes nothing.
    return const_cast<TParams *>(this)->FindParam(name);
}

TParam &TParams::Add(const QString &name)
{
    // Duplicate names are not checked. The position is set after the insert, so it is 1-based: the
    // first parameter gets position 1.
    m_items.emplace_back(name);
    m_items.back().SetPosition(Count());
    return m_items.back();
}

// Each parameter found by name in other is copied whole, type included, but keeps its own
// position. Parameters missing from other are left alone, and extra ones in other are ignored.
void TParams::AssignValues(const TParams &other)
{
    for (TParam &p : m_items)
        if (const TParam *o = other.FindParam(p.Name())) {
            const int pos = p.Position();
            p = *o;
            p.SetPosition(pos);
        }
}

// ---------------------------------------------------------------------------------
// TDataSource
// ---------------------------------------------------------------------------------

TDataSource::TDataSource(QObject *owner) : QObject(owner) {}

TDataSource::~TDataSource()
{
    // Detaching on destruction removes this source from the dataset's list of sources and sends
    // the last notifications.
    SetDataSet(nullptr);
}

// Setting the same dataset again changes nothing and sends no notifications.
void TDataSource::SetDataSet(TDataSet *ds)
{
    if (ds == m_dataSet)
        return;
    // The source leaves the old dataset's list before it joins the new one, so it is never
    // registered with two datasets.
    if (m_dataSet)
        m_dataSet->m_sources.removeAll(QPointer<TDataSource>(this));
    m_dataSet = ds;
    if (ds)
        ds->m_sources.append(QPointer<TDataSource>(this));
    // Both notifications are sent after m_dataSet changes, so handlers see the new dataset; the
    // null field means no particular field changed.
    NotifyStateChange();
    NotifyDataChange(nullptr);
}

TDataSetState TDataSource::State() const
{
    // A source without a dataset reports dsInactive.
    return m_dataSet ? m_dataSet->State() : dsInactive;
}

void TDataSource::Edit()
{
    // Edit is started only when AutoEdit is on and the dataset is browsing; in any other state the
    // call does nothing.
    if (m_autoEdit && m_dataSet && m_dataSet->State() == dsBrowse)
        m_dataSet->Edit();
}

void TDataSource::NotifyDataChange(TField *field)
{
    // A disabled source drops data changes silently. The callback runs before the Qt signal is
    // emitted.
    if (!m_enabled)
        return;
    if (m_onDataChange)
        m_onDataChange(this, field);
    emit dataChanged(field);
}

void TDataSource::NotifyStateChange()
{
    // State changes are reported even when the source is disabled, unlike data changes and update
    // requests.
    if (m_onStateChange)
        m_onStateChange(this);
    emit stateChanged();
}

void TDataSource::NotifyUpdateData()
{
    // Like data changes, update requests are dropped while the source is disabled.
    if (!m_enabled)
        return;
    if (m_onUpdateData)
        m_onUpdateData(this);
    emit updateData();
}

// ---------------------------------------------------------------------------------
// Date-time text
// ---------------------------------------------------------------------------------

namespace {

// FormatDateTime's pictures: d dd ddd dddd, m mm mmm mmmm (minutes after h), yy yyyy,
// h hh, n nn, s ss, z zzz, / and : the locale's separators, quoted text literal.
QString formatDateTime(const QString &format, const QDateTime &dt)
{
    const QLocale loc;
    // The date separator comes from the locale's short date format: '.' if it contains one,
    // otherwise '-', otherwise '/'.
    const QString dateSep = loc.dateFormat(QLocale::ShortFormat).contains(QLatin1Char('.'))
                                ? QStringLiteral(".")
                                : (loc.dateFormat(QLocale::ShortFormat).contains(QLatin1Char('-')) ? QStringLiteral("-")
                                                                                                    : QStringLiteral("/"));
    QString out;
    bool afterHour = false;
    for (int i = 0; i < format.size();) {
        const QChar c = format[i];
        const QChar lc = c.toLower();
        int n = 1;
        // n counts the run of the same letter, ignoring case, so "DD" and "dd" both give n = 2.
        while (i + n < format.size() && format[i + n].toLower() == lc)
            ++n;
        // Quoted text is copied without its quotes up to the matching quote. An unclosed quote
        // copies the rest of the format, so 'at gives "at".
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = format.indexOf(c, i + 1);
            out += format.mid(i + 1, (end < 0 ? format.size() : end) - i - 1);
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        if (lc == QLatin1Char('d')) {
            out += n == 1 ? QString::number(dt.date().day())
                 : n == 2 ? QStringLiteral("%1").arg(dt.date().day(), 2, 10, QLatin1Char('0'))
                 : n == 3 ? loc.dayName(dt.date().dayOfWeek(), QLocale::ShortFormat)
                          : loc.dayName(dt.date().dayOfWeek(), QLocale::LongFormat);
        } else if (lc == QLatin1Char('m')) {
            // A run of one or two m's right after an h run, with at most spaces between, reads as
            // minutes; n always reads as minutes.
            if (afterHour && n <= 2) {
                out += n == 1 ? QString::number(dt.time().minute())
                              : QStringLiteral("%1").arg(dt.time().minute(), 2, 10, QLatin1Char('0'));
            } else {
                out += n == 1 ? QString::number(dt.date().month())
                     : n == 2 ? QStringLiteral("%1").arg(dt.date().month(), 2, 10, QLatin1Char('0'))
                     : n == 3 ? loc.monthName(dt.date().month(), QLocale::ShortFormat)
                              : loc.monthName(dt.date().month(), QLocale::LongFormat);
            }
        } else if (lc == QLatin1Char('y')) {
            // One or two y's give the year modulo 100 padded to two digits, so 2024 gives "24";
            // longer runs give four digits.
            out += n <= 2 ? QStringLiteral("%1").arg(dt.date().year() % 100, 2, 10, QLatin1Char('0'))
                          : QStringLiteral("%1").arg(dt.date().year(), 4, 10, QLatin1Char('0'));
        } else if (lc == QLatin1Char('h')) {
            out += n == 1 ? QString::number(dt.time().hour())
                          : QStringLiteral("%1").arg(dt.time().hour(), 2, 10, QLatin1Char('0'));
            // Skipping the reset at the end of the loop keeps afterHour set for a following m.
            afterHour = true;
            i += n;
            continue;
        } else if (lc == QLatin1Char('n')) {
            out += n == 1 ? QString::number(dt.time().minute())
                          : QStringLiteral("%1").arg(dt.time().minute(), 2, 10, QLatin1Char('0'));
        } else if (lc == QLatin1Char('s')) {
            out += n == 1 ? QString::number(dt.time().second())
                          : QStringLiteral("%1").arg(dt.time().second(), 2, 10, QLatin1Char('0'));
        } else if (lc == QLatin1Char('z')) {
            // Fewer than three z's give unpadded milliseconds; three or more pad to three digits,
            // so 7 ms with "zzz" gives "007".
            out += n < 3 ? QString::number(dt.time().msec())
                         : QStringLiteral("%1").arg(dt.time().msec(), 3, 10, QLatin1Char('0'));
        } else if (c == QLatin1Char('/')) {
            // Each '/' in the run is replaced by the locale's date separator.
            out += QString(dateSep).repeated(n);
        } else {
            // Any other character is copied as many times as it repeats.
            out += QString(c).repeated(n);
        }
        if (lc != QLatin1Char(' '))
            afterHour = false;
        i += n;
    }
    return out;
}

QString dateTimeText(double serial, TFieldType type, const QString &format)
{
    // A serial that does not convert to a valid date-time is shown as its raw number.
    const QDateTime dt = SerialDate::ToDateTime(serial);
    if (!dt.isValid())
        return QString::number(serial);
    if (!format.isEmpty())
        return formatDateTime(format, dt);
    // Without a format, the date uses the locale's short format and the time always uses HH:mm:ss.
    const QLocale loc;
    const QString date = loc.toString(dt.date(), QLocale::ShortFormat);
    const QString time = loc.toString(dt.time(), QStringLiteral("HH:mm:ss"));
    if (type == ftDate)
        return date;
    if (type == ftTime)
        return time;
    // A date-time at midnight shows only its date.
    return dt.time() == QTime(0, 0) ? date : date + QLatin1Char(' ') + time;
}

} // namespace

} // namespace platform
