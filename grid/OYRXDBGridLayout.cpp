// The grid's per-user layouts: file names, the ".agr" layout files, the older record
// files they replace, and the custom Enter order.

#include "OYRXDBGrid.h"

#include "CodePage.h"
#include "OYDG_TabOrderU.h"
#include "FamilyColor.h"
#include "HelperOyUtils.h"
#include "IniFile.h"
#include "OyGenelU.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QListWidget>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QtEndian>

#include <cstring>
#include <stdexcept>

using platform::IniFile;

namespace {

using platform::kClWindow;

// Where each short string of a record starts and how many bytes its area has (the
// length byte included).
struct ShortString
{
    // Byte offset of the length byte within the record.
    int offset;
    // Area size including the length byte, so the text holds at most size-1 bytes, e.g. 50 in a
    // 51-byte area.
    int size;
};
// Each area ends where the next field starts: the caption at 64 with 51 bytes ends at 115, where
// the column font name begins, and that ends at 166, the column font size.
constexpr ShortString kTitleFontName{0, 52}, kTitleCaption{64, 51}, kColumnFontName{115, 51},
    kColumnFieldName{185, 51}, kPickList{238, 254};

QString ReadShortString(const QByteArray &record, ShortString at)
{
    // The stored length is clamped to the area so a bad length byte cannot read into the next
    // field; e.g. 200 in a 51-byte area reads 50 bytes.
    const int length = qMin(int(quint8(record[at.offset])), at.size - 1);
    return platform::FromAnsi(QByteArrayView(record).sliced(at.offset + 1, length));
}

void WriteShortString(QByteArray &record, ShortString at, const QString &text)
{
    // Text is converted to ANSI and cut to size-1 bytes; bytes past the new length keep their old
    // content.
    const QByteArray bytes = platform::ToAnsi(text).left(at.size - 1);
    record[at.offset] = char(bytes.size());
    std::memcpy(record.data() + at.offset + 1, bytes.constData(), size_t(bytes.size()));
}

template <class T>
T ReadLE(const QByteArray &record, int offset)
{
    // Fields are little-endian whatever the host byte order; callers keep offset plus sizeof(T)
    // inside the record.
    return qFromLittleEndian<T>(record.constData() + offset);
}

template <class T>
void WriteLE(QByteArray &record, int offset, T value)
{
    qToLittleEndian<T>(value, record.data() + offset);
}

quint8 StyleBits(const QFont &font)
{
    // Bit 0 is bold, 1 italic, 2 underline, 3 strike-out; e.g. bold italic gives 3.
    return quint8((font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0)
                  | (font.strikeOut() ? 8 : 0));
}

void ApplyStyleBits(QFont &font, quint8 bits)
{
    // Every flag is set or cleared, so a bit missing from the value turns that style off.
    font.setBold(bits & 1);
    font.setItalic(bits & 2);
    font.setUnderline(bits & 4);
    font.setStrikeOut(bits & 8);
}

int PointSize(const QFont &font)
{
    // A non-positive integer size falls back to the rounded fractional size.
    return font.pointSize() > 0 ? font.pointSize() : qRound(font.pointSizeF());
}

QString WithExtension(const QString &fileName, const QString &extension)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    // A name made only of a dot and its suffix, e.g. '.agr', is kept whole; otherwise the last
    // suffix and its dot are dropped, so 'a/b.ini' becomes 'a/b' and then 'a/b.agr'.
    const QString base = suffix.isEmpty() || info.fileName() == u'.' + suffix
                             ? fileName
                             : fileName.left(fileName.size() - suffix.size() - 1);
    return base + extension;
}

bool EndsWithIni(const QString &fileName)
{
    // The match ignores case, so '.INI' counts too.
    return fileName.endsWith(QStringLiteral(".ini"), Qt::CaseInsensitive);
}

// A colour key of a layout; a text that names no colour stops the loading.
qint32 ReadColor(const IniFile &ini, const QString &section, const char *key, const QString &defaultValue)
{
    qint32 color = 0;
    const QString text = ini.readString(section, QString::fromLatin1(key), defaultValue);
    // A text that is not a colour identifier throws, and ApplyLayoutFile's outer catch ends the
    // whole load.
    if (!platform::IdentToFamilyColor(text, &color))
        throw std::runtime_error(QStringLiteral("'%1' is not a valid colour").arg(text).toStdString());
    return color;
}

} // namespace

// --- the older record format ---------------------------------------------------------

TOyGridFile TOyGridFile::Decode(QByteArrayView bytes)
{
    // Shorter input is padded with zero bytes and longer input cut, so every fixed offset below
    // stays inside the record.
    QByteArray record = bytes.first(qMin(bytes.size(), qsizetype(RecordSize))).toByteArray();
    record.append(RecordSize - record.size(), '\0');
    TOyGridFile r;
    r.TitleFontName = ReadShortString(record, kTitleFontName);
    r.TitleFontSize = ReadLE<quint16>(record, 52);
    r.TitleFontStyle = quint8(record[54]);
    r.TitleFontColor = ReadLE<qint32>(record, 56);
    r.TitleColor = ReadLE<qint32>(record, 60);
    r.TitleCaption = ReadShortString(record, kTitleCaption);
    r.ColumnFontName = ReadShortString(record, kColumnFontName);
    r.ColumnFontSize = ReadLE<quint16>(record, 166);
    r.ColumnFontColor = ReadLE<qint32>(record, 168);
    r.ColumnFontStyle = quint8(record[172]);
    r.ColumnColor = ReadLE<qint32>(record, 176);
    r.ColumnWidth = ReadLE<qint32>(record, 180);
    // Any non-zero byte reads as true.
    r.ColumnVisible = record[184] != 0;
    r.ColumnFieldName = ReadShortString(record, kColumnFieldName);
    r.ReadOnly = record[236] != 0;
    r.ButtonStyle = quint8(record[237]);
    r.PickList = ReadShortString(record, kPickList);
    // The whole record is kept so Encode can write back bytes that no field covers.
    r.Raw = record;
    return r;
}

QByteArray TOyGridFile::Encode() const
{
    // Starts from the bytes read when they form a whole record, so gaps between fields survive a
    // round trip; otherwise from zeros.
    QByteArray record = Raw.size() == RecordSize ? Raw : QByteArray(RecordSize, '\0');
    WriteShortString(record, kTitleFontName, TitleFontName);
    WriteLE<quint16>(record, 52, TitleFontSize);
    record[54] = char(TitleFontStyle);
    WriteLE<qint32>(record, 56, TitleFontColor);
    WriteLE<qint32>(record, 60, TitleColor);
    WriteShortString(record, kTitleCaption, TitleCaption);
    WriteShortString(record, kColumnFontName, ColumnFontName);
    WriteLE<quint16>(record, 166, ColumnFontSize);
    WriteLE<qint32>(record, 168, ColumnFontColor);
    record[172] = char(ColumnFontStyle);
    WriteLE<qint32>(record, 176, ColumnColor);
    WriteLE<qint32>(record, 180, ColumnWidth);
    // A true flag keeps the byte it was read with (any non-zero byte means true).
    if (bool(record[184]) != ColumnVisible)
        record[184] = char(ColumnVisible ? 1 : 0);
    WriteShortString(record, kColumnFieldName, ColumnFieldName);
    if (bool(record[236]) != ReadOnly)
        record[236] = char(ReadOnly ? 1 : 0);
    record[237] = char(ButtonStyle);
    WriteShortString(record, kPickList, PickList);
    return record;
}

// --- file names ------------------------------------------------------------------------

QString TOYRXDBGrid::OwnerClassName() const
{
    // A grid with no parent yields an empty owner name.
    if (!parentWidget())
        return {};
    const QString name = QString::fromLatin1(window()->metaObject()->className());
    // The text after the last colon is kept, so 'ns::TFormX' gives 'TFormX'; with no colon
    // lastIndexOf is -1 and the whole name stays.
    return name.mid(name.lastIndexOf(u':') + 1);
}

QString TOYRXDBGrid::LayoutFileName(const QString &suffix) const
{
    // Without the component there is no directory, so the name is empty and the steps that check
    // for an empty name do nothing.
    if (!m_oyGenel)
        return {};
    // E.g. owner 'TFormX', grid 'Grid1', empty extra parameter and suffix '.ini' give the
    // directory followed by 'TFormX_Grid1.ini'.
    return QStringLiteral("%1%2_%3%4%5")
        .arg(m_oyGenel->GridDizini(), OwnerClassName(), objectName(), m_iniEkParam, suffix);
}

QString TOYRXDBGrid::GetIniFileNameUser() const
{
    return LayoutFileName(QStringLiteral(".ini"));
}

QString TOYRXDBGrid::GetIniFileNameOrj() const
{
    return LayoutFileName(QStringLiteral("_o.ini"));
}

QString TOYRXDBGrid::GetTabOrderFileName() const
{
    return LayoutFileName(QStringLiteral("_TabOrder.ini"));
}

QString TOYRXDBGrid::GetColumnsMD5() const
{
    // Names are joined with no separator, so the hash depends on the field names and their order.
    QString names;
    for (int i = 0; i < Columns().Count(); ++i)
        names += Columns()[i]->FieldName();
    return QString::fromLatin1(
        QCryptographicHash::hash(platform::ToAnsi(names), QCryptographicHash::Md5).toHex().toUpper());
}

// --- loading and saving ----------------------------------------------------------------

void TOYRXDBGrid::Load(const QString &FileName)
{
    // A blank name falls back to the per-user file.
    const QString fileName = FileName.trimmed().isEmpty() ? GetIniFileNameUser() : FileName;
    if (fileName.isEmpty())
        return;
    // An existing '.ini' is an older record file: it is applied, then Save deletes it and writes
    // the '.agr' form, so the conversion happens once.
    if (EndsWithIni(fileName) && QFileInfo::exists(fileName)) {
        ApplyLegacyFile(fileName);
        Save(fileName);
    }
    // The '.agr' file is applied last and overrides the record values; for 'X.ini' this reads
    // 'X.agr'.
    ApplyLayoutFile(WithExtension(fileName, QStringLiteral(".agr")));
}

void TOYRXDBGrid::ApplyLegacyFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return; // the Save that follows replaces it
    const QByteArray data = file.readAll();
    file.close();
    // Each column is one fixed-size record; trailing bytes short of a whole record are ignored.
    const int records = int(data.size() / TOyGridFile::RecordSize);
    // A file whose record count differs from the column count is deleted without applying
    // anything.
    if (records != Columns().Count()) {
        QFile::remove(fileName);
        return;
    }
    Columns().BeginUpdate();
    for (int i = 0; i < records; ++i) {
        // The slice starts at record i; Decode uses only the first RecordSize bytes of it.
        const TOyGridFile r = TOyGridFile::Decode(QByteArrayView(data).sliced(i * TOyGridFile::RecordSize));
        TColumn *c = Columns()[i];
        TColumnTitle &title = c->Title();
        title.Font.Font.setFamily(r.TitleFontName);
        // A zero size keeps the current point size.
        if (r.TitleFontSize > 0)
            title.Font.Font.setPointSize(r.TitleFontSize);
        ApplyStyleBits(title.Font.Font, r.TitleFontStyle);
        title.Font.Color = r.TitleFontColor;
        title.Color = r.TitleColor;
        title.Caption = r.TitleCaption;
        TDBGridFont &font = c->Font();
        font.Font.setFamily(r.ColumnFontName);
        if (r.ColumnFontSize > 0)
            font.Font.setPointSize(r.ColumnFontSize);
        ApplyStyleBits(font.Font, r.ColumnFontStyle);
        font.Color = r.ColumnFontColor;
        // A stored colour of 0 becomes the window colour, as in ApplyLayoutFile.
        c->SetColor(r.ColumnColor == 0 ? kClWindow : r.ColumnColor);
        c->SetWidth(r.ColumnWidth);
        c->SetFieldName(r.ColumnFieldName);
        c->SetVisible(r.ColumnVisible);
        c->SetReadOnly(r.ReadOnly);
        // Style values above cbsNone fall back to cbsAuto.
        c->SetButtonStyle(r.ButtonStyle <= cbsNone ? TColumnButtonStyle(r.ButtonStyle) : cbsAuto);
    }
    Columns().EndUpdate();
}

void TOYRXDBGrid::ApplyLayoutFile(const QString &fileName)
{
    // Everything up to EndUpdate sits inside the try, so EndUpdate runs on both the normal and the
    // caught path.
    Columns().BeginUpdate();
    try {
        IniFile ini;
        try {
            // A read error is only logged; the loop below works on whatever the ini holds.
            ini.load(fileName);
        } catch (const platform::IniFileError &e) {
            // Unreadable layouts are left alone: the columns stay as they are.
            qWarning("%s", e.what());
        }
        const QStringList sections = ini.sections();
        // Layouts whose name contains '_o.agr' leave m_userColVisible untouched; any other layout
        // rebuilds it.
        const bool userLayout = !fileName.contains(QStringLiteral("_o.agr"));
        if (userLayout)
            m_userColVisible.clear();
        for (int i = 0; i < sections.size(); ++i) {
            const QString &section = sections[i];
            if (section.trimmed().isEmpty())
                continue;
            TColumn *c = nullptr;
            // Sections match columns by exact, case-sensitive field name; the first such column is
            // used and unmatched sections are skipped.
            for (int k = 0; k < Columns().Count() && !c; ++k)
                if (Columns()[k]->FieldName() == section)
                    c = Columns()[k];
            if (!c)
                continue;
            // Without INDEX the section's position among all sections is used; a larger index is
            // clamped, e.g. 12 with 10 columns moves the column to 9.
            const int index = ini.readInteger(section, u"INDEX", i);
            if (index >= 0 && index != c->Index())
                c->SetIndex(qMin(index, Columns().Count() - 1));
            // A missing COLOR reads as 'clWindow', and a stored 0 also maps to the window colour.
            const qint32 color = ReadColor(ini, section, "COLOR", QStringLiteral("clWindow"));
            c->SetColor(color == 0 ? kClWindow : color);
            c->SetVisible(ini.readBool(section, u"VISIBLE", true));
            c->SetWidth(ini.readInteger(section, u"WIDTH", c->Width()));
            TDBGridFont &font = c->Font();
            font.Font.setFamily(ini.readString(section, u"FONT_NAME", QStringLiteral("MS Sans Serif")));
            // Without a stored font colour the column keeps its own (a default of the
            // background colour would paint white text).
            if (ini.valueExists(section, u"FONT_COLOR"))
                font.Color = ReadColor(ini, section, "FONT_COLOR", QString());
            // A missing size gives 8 points; 0 or less keeps the current size.
            const int size = ini.readInteger(section, u"FONT_SIZE", 8);
            if (size > 0)
                font.Font.setPointSize(size);
            // Only the value 1 sets a style; any other value clears it.
            font.Font.setBold(ini.readInteger(section, u"FONT_BOLD", 0) == 1);
            font.Font.setItalic(ini.readInteger(section, u"FONT_ITALIC", 0) == 1);
            font.Font.setUnderline(ini.readInteger(section, u"FONT_UNDERLINE", 0) == 1);
            font.Font.setStrikeOut(ini.readInteger(section, u"FONT_STRIKEOUT", 0) == 1);
            if (userLayout)
                m_userColVisible.append(c->FieldName() + (c->Visible() ? QStringLiteral("=1") : QStringLiteral("=0")));
        }
        // Grid-wide settings sit in SELFGRID; fixed columns fall back to 0 when the section lacks
        // the key.
        if (ini.sectionExists(u"SELFGRID")) {
            SetFixedCols(ini.readInteger(u"SELFGRID", u"FIXEDCOLS", 0));
            const int rowsHeight = ini.readInteger(u"SELFGRID", u"ROWSHEIGHT", 0);
            // The height applies only when positive and different, and automatic row sizing is
            // switched off before it is set.
            if (rowsHeight > 0 && rowsHeight != RowsHeight()) {
                SetAutoSizeRows(false);
                SetRowsHeight(rowsHeight);
            }
        }
    } catch (const std::exception &e) {
        // A damaged layout stops here; what was applied stays.
        qWarning("Grid layout %s: %s", qUtf8Printable(fileName), e.what());
    }
    Columns().EndUpdate();
}

void TOYRXDBGrid::Save(const QString &FileName)
{
    QString fileName = FileName.trimmed().isEmpty() ? GetIniFileNameUser() : FileName;
    if (fileName.isEmpty())
        return;
    // An older record file of that name is deleted before the '.agr' form is written.
    if (EndsWithIni(fileName))
        QFile::remove(fileName);
    fileName = WithExtension(fileName, QStringLiteral(".agr"));
    IniFile ini;
    try {
        // The existing '.agr' is read first, so sections of fields not in the grid are kept; on a
        // read error the ini starts empty.
        ini.load(fileName);
    } catch (const platform::IniFileError &e) {
        qWarning("%s", e.what());
        ini = IniFile();
    }
    auto writeFont = [&ini](const QString &section, const TDBGridFont &font) {
        ini.writeString(section, QStringLiteral("FONT_NAME"), font.Font.family());
        ini.writeString(section, QStringLiteral("FONT_COLOR"), platform::FamilyColorToIdent(font.Color));
        ini.writeInteger(section, QStringLiteral("FONT_SIZE"), PointSize(font.Font));
        ini.writeBool(section, QStringLiteral("FONT_BOLD"), font.Font.bold());
        ini.writeBool(section, QStringLiteral("FONT_ITALIC"), font.Font.italic());
        ini.writeBool(section, QStringLiteral("FONT_UNDERLINE"), font.Font.underline());
        ini.writeBool(section, QStringLiteral("FONT_STRIKEOUT"), font.Font.strikeOut());
    };
    for (int i = 0; i < Columns().Count(); ++i) {
        const TColumn *c = Columns()[i];
        const QString section = c->FieldName();
        // A name no section header can hold would never be found again.
        if (section.trimmed().isEmpty() || section.trimmed() != section || section.contains(u']'))
            continue;
        try {
            // Each column's section is erased and rewritten so no stale keys remain; INDEX is the
            // column's current position.
            ini.eraseSection(section);
            ini.writeInteger(section, QStringLiteral("INDEX"), i);
            ini.writeString(section, QStringLiteral("COLOR"), platform::FamilyColorToIdent(c->Color()));
            ini.writeBool(section, QStringLiteral("VISIBLE"), c->Visible());
            ini.writeInteger(section, QStringLiteral("WIDTH"), c->Width());
            writeFont(section, c->Font());
        } catch (const std::exception &e) {
            qWarning("Grid layout %s: %s", qUtf8Printable(fileName), e.what());
        }
    }
    // SELFGRID is rewritten whole on every save.
    ini.eraseSection(u"SELFGRID");
    ini.writeInteger(QStringLiteral("SELFGRID"), QStringLiteral("FIXEDCOLS"), FixedCols());
    ini.writeInteger(QStringLiteral("SELFGRID"), QStringLiteral("ROWSHEIGHT"), RowsHeight());
    try {
        // A write error is only logged.
        ini.save(fileName);
    } catch (const platform::IniFileError &e) {
        qWarning("%s", e.what());
    }
}

void TOYRXDBGrid::LoadMD5()
{
    if (!m_oyGenel)
        return;
    // The columns' MD5 takes the place between owner and grid name, e.g. 'TFormX_<md5>_Grid1.ini';
    // Load then also reads the '.agr' of that name.
    Load(m_oyGenel->GridDizini()
         + QStringLiteral("%1_%2_%3%4.ini").arg(OwnerClassName(), GetColumnsMD5(), objectName(), m_iniEkParam));
    if (m_onCustomize)
        m_onCustomize(this);
}

void TOYRXDBGrid::RaporGridSakla2()
{
    // The layout as it stands is first stored under the '_o' name, then the per-user layout is
    // applied on top of it.
    Save(GetIniFileNameOrj());
    Load(GetIniFileNameUser());
    if (m_onCustomize)
        m_onCustomize(this);
}

TOyGenelCmp *TOYRXDBGrid::OyGenel1() const
{
    return m_oyGenel;
}

void TOYRXDBGrid::SetOyGenel1(TOyGenelCmp *v)
{
    // The component supplies the directory, so the tab order and layouts are read only once it is
    // set.
    m_oyGenel = v;
    LoadTabOrder();
    RaporGridSakla2();
    SummaryFooterTranslateHints();
}

void TOYRXDBGrid::SetOY_IniEkParam(const QString &v)
{
    if (v == m_iniEkParam)
        return;
    // While the old parameter is still set, its '_o' layout is restored, and RaporGridSakla2 then
    // stores that as the new parameter's original.
    Load(GetIniFileNameOrj());
    m_iniEkParam = v;
    RaporGridSakla2();
}

bool TOYRXDBGrid::GetUserColVisible(const QString &) const
{
    // Returns true for every name; the argument is ignored.
    return true;
}

// --- the custom Enter order --------------------------------------------------------------

void TOYRXDBGrid::LoadTabOrder()
{
    // Cleared first so a missing or empty file leaves no custom order.
    m_custTabOrderList.clear();
    m_isCustomTabOrder = false;
    const QString fileName = GetTabOrderFileName();
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return;
    QString text = TUtils::FileToStr(fileName);
    // One trailing CRLF is dropped so the split adds no empty last entry.
    if (text.endsWith(QStringLiteral("\r\n")))
        text.chop(2);
    if (text.isEmpty())
        return;
    m_custTabOrderList = text.split(QStringLiteral("\r\n"));
    // The first line is the switch ('1' means on) and the rest are field names in Enter order;
    // e.g. '1\r\nA\r\nB' gives on with A then B.
    m_isCustomTabOrder = m_custTabOrderList.first() == QStringLiteral("1");
    m_custTabOrderList.removeFirst();
}

void TOYRXDBGrid::SaveTabOrder()
{
    const QString fileName = GetTabOrderFileName();
    if (fileName.isEmpty())
        return;
    try {
        // The list is expected to start with the switch line, as ExecuteTabOrderDialog builds it;
        // LoadTabOrder splits it off again.
        TUtils::StrToFile(fileName, m_custTabOrderList.join(QStringLiteral("\r\n")));
    } catch (const std::exception &e) {
        qWarning("%s", e.what());
    }
    // Reloading turns the file back into the switch and the field list; after a failed write the
    // previous file is read.
    LoadTabOrder();
}

void TOYRXDBGrid::GotoNextTabField()
{
    bool moved = false;
    if (platform::TField *field = SelectedField()) {
        qsizetype at = -1;
        // Field names match ignoring case; the first match is used.
        for (qsizetype i = 0; i < m_custTabOrderList.size() && at < 0; ++i)
            if (m_custTabOrderList[i].compare(field->FieldName(), Qt::CaseInsensitive) == 0)
                at = i;
        // A field that is last in the list or absent from it moves nothing.
        if (at >= 0 && at + 1 < m_custTabOrderList.size()) {
            const QString &next = m_custTabOrderList[at + 1];
            for (int k = 0; k < Columns().Count() && !moved; ++k)
                if (Columns()[k]->Visible() && Columns()[k]->FieldName() == next) {
                    SetSelectedIndex(k);
                    moved = true;
                }
        }
    }
    if (!moved)
        QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
}

void TOYRXDBGrid::ExecuteTabOrderDialog()
{
    if (ReadOnly())
        return;
    TOYDG_TabOrderF dialog(window());
    dialog.SetDBGrid(this);
    // The current order, without its switch line, fills the target list.
    dialog.ListHedef()->addItems(m_custTabOrderList);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The check box state becomes the first line, followed by the target list's items in order.
    QStringList list{dialog.CheckCUST()->isChecked() ? QStringLiteral("1") : QStringLiteral("0")};
    for (int i = 0; i < dialog.ListHedef()->count(); ++i)
        list << dialog.ListHedef()->item(i)->text();
    m_custTabOrderList = list;
    SaveTabOrder();
}
