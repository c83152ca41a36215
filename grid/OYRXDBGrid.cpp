#include "OYRXDBGrid.h"

#include "OyLangComboBox.h"

#include <QLocale>

using platform::TDataSet;
using platform::TField;

namespace {

constexpr qint32 kClNone = 0x1FFFFFFF;
constexpr qint32 kClWindow = qint32(0xFF000005);
constexpr qint32 kClHighlight = qint32(0xFF00000D);
constexpr qint32 kClHighlightText = qint32(0xFF00000E);

bool IsNumericKey(const TField *field)
{
    return field->inherits("platform::TNumericField");
}

// A key value as an SQL literal: numbers in the C locale, text quoted with its quotes
// doubled, so a picked row can never change the statement it is pasted into.
QString KeyLiteral(const TField *field)
{
    if (IsNumericKey(field)) {
        const QVariant v = field->Value();
        switch (v.typeId()) {
        case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Short: case QMetaType::UInt:
        case QMetaType::ULongLong: case QMetaType::UShort: case QMetaType::Char: case QMetaType::UChar:
            return QString::number(v.toLongLong());
        default:
            return QString::number(field->AsFloat(), 'g', QLocale::FloatingPointShortest);
        }
    }
    QString text = field->AsString();
    text.replace(u'\'', QStringLiteral("''"));
    return u'\'' + text + u'\'';
}

} // namespace

TOyLangComboBox *TOyDBGridSorter::SortCombo() const
{
    return qobject_cast<TOyLangComboBox *>(m_sortCombo.data());
}

void TOyDBGridSorter::SetSortCombo(TOyLangComboBox *v)
{
    m_sortCombo = v;
}

TOYRXDBGrid::TOYRXDBGrid(QWidget *parent) : TDBGridBase(parent), m_alternateColor(0xFFE9D2) {}

void TOYRXDBGrid::SetOy_AlternateColor(qint32 v)
{
    m_alternateColor = v;
    viewport()->update();
}

void TOYRXDBGrid::Loaded()
{
    TDBGridBase::Loaded();
    m_savedCellParams = OnGetCellParams();
    m_hasSavedCellParams = bool(m_savedCellParams);
    SetOnGetCellParams([this](QObject *s, TField *f, TDBGridFont &font, qint32 &bg, bool hl) {
        AlternateCellParams(s, f, font, bg, hl);
    });
}

void TOYRXDBGrid::AlternateCellParams(QObject *Sender, TField *Field, TDBGridFont &AFont, qint32 &Background,
                                      bool Highlight)
{
    TDataSet *ds = DataSet();
    if (m_alternateColor != kClNone && ds && !m_hasSavedCellParams) {
        if (ds->RecNo() % 2 == 1 && (Background == 0xFFFFFF || Background == kClWindow))
            Background = m_alternateColor;
    }
    if (Highlight) {
        Background = kClHighlight;
        AFont.Color = kClHighlightText;
    }
    if (m_savedCellParams)
        m_savedCellParams(Sender, Field, AFont, Background, Highlight);
}

bool TOYRXDBGrid::SorterBound() const
{
    return m_sorter.m_filterAction && m_sorter.SortCombo() && m_sorter.m_descCheck && DataSet();
}

void TOYRXDBGrid::LinkActive(bool value)
{
    TDBGridBase::LinkActive(value);
    if (!value || !SorterBound())
        return;
    TOyLangComboBox *combo = m_sorter.SortCombo();
    const int i = combo->currentIndex();
    if (i < 0 || i >= combo->FieldList().size())
        return;
    for (TField *f : DataSet()->Fields())
        if (f->Origin() == combo->FieldList().at(i)) {
            SetSortedField(f);
            SetSortMarker(m_sorter.m_descCheck->isChecked() ? smDown : smUp);
            return;
        }
}

void TOYRXDBGrid::TitleClick(TColumn *column)
{
    if (!SorterBound()) {
        TDBGridBase::TitleClick(column);
        return;
    }
    TField *field = DataSet()->FindField(column->FieldName());
    TOyLangComboBox *combo = m_sorter.SortCombo();
    const int choice = field ? int(combo->FieldList().indexOf(field->Origin())) : -1;
    if (choice < 0)
        return;
    TDBGridBase::TitleClick(column);
    combo->setCurrentIndex(choice);
    m_sorter.m_descCheck->setChecked(SortMarker() == smDown);
    m_sorter.m_filterAction->trigger();
    viewport()->update();
}

void TOYRXDBGrid::SetSelectedFilterCode()
{
    m_lastFilterCode.clear();
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || SelectedRows().Count() == 0)
        return;
    TField *key = nullptr;
    for (TField *f : ds->Fields())
        if (f->Origin() == m_fieldOrigin) {
            key = f;
            break;
        }
    if (!key)
        return;
    // -1 keeps the list non-empty; against a text key it must be text too.
    QString list = IsNumericKey(key) ? QStringLiteral("-1") : QStringLiteral("'-1'");
    for (const platform::TBookmark &bm : SelectedRows().List()) {
        const int row = RowOfBookmark(bm);
        if (row < 0)
            continue;
        platform::TRecordPeek peek(ds, row);
        if (!key->IsNull())
            list += u',' + KeyLiteral(key);
    }
    m_lastFilterCode = QStringLiteral(" AND %1 IN (%2)").arg(m_fieldOrigin, list);
}

QString TOYRXDBGrid::GetSelectedFilterCode(const QString &FilterGroup) const
{
    if (!DataSet() || FilterGroup != m_filterGroup || m_fieldOrigin.trimmed().isEmpty())
        return {};
    return m_lastFilterCode;
}
