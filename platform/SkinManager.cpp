/*
 * Holds the program's one skin and applies it through palettes. Load reads an INI skin file into a
 * table of upper-cased sections and keys; SetActive switches the skin on or off and then pushes
 * the [GLOBAL] colours into the application palette and each section's colours into every widget
 * registered by ApplySection. Colours are parsed from the table on each request and passed through
 * Adjusted, so a new hue or saturation only needs Reapply, not a reload. The application palette
 * is saved before the first skinned look and put back when the skin goes off. Registered widgets
 * are held by QPointer, and destroyed ones are pruned before each pass.
 */
#include "SkinManager.h"

#include "IniFile.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLinearGradient>
#include <QWidget>
#include <QScopeGuard>

#include <cmath>

namespace platform {

namespace {

// A colour as the skin file writes it; NoColor() for "none", invalid when unreadable.
QColor ParseColor(const QString &text)
{
    // Only the exact "#RRGGBB" form is accepted: "#FFF", colour names and "#AARRGGBB" all come
    // back invalid, which callers treat as not given rather than as no colour.
    const QString value = text.trimmed();
    if (value.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return SkinManager::NoColor();
    if (value.size() != 7 || !value.startsWith(QLatin1Char('#')))
        return QColor();
    return QColor::fromString(value);
}

// Separates a colour the skin actually sets from both a missing or unreadable value (invalid) and
// an explicit "none" (magenta).
bool Given(const QColor &color)
{
    return color.isValid() && color != SkinManager::NoColor();
}

QBrush BackgroundBrush(const SkinSectionColors &colors)
{
    // Callers check colors.color first; only the gradient end decides between a solid brush and a
    // gradient.
    if (!Given(colors.gradientColor))
        return QBrush(colors.color);
    // Relative to whatever the brush fills, so one palette serves widgets of any size.
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, colors.color);
    gradient.setColorAt(1, colors.gradientColor);
    return QBrush(gradient);
}

QApplication *WidgetApplication()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance());
}

} // namespace

SkinManager &SkinManager::Instance()
{
    // Allocated on the first call and never deleted, so references to it stay valid to the end of
    // the process.
    static SkinManager *instance = new SkinManager;
    return *instance;
}

QString SkinManager::SkinFile() const
{
    if (m_skinName.isEmpty())
        return QString();
    // The built-in skin is read from a Qt resource instead of the skin folder.
    if (m_skinName == InternalSkinName())
        return QStringLiteral(":/platform/skins/Topaz.oyz");
    return QDir(m_skinDirectory).filePath(m_skinName);
}

QString SkinManager::DefaultSkinDirectory()
{
    // applicationDirPath needs the application object; without one the executable's folder is
    // taken from the /proc/self/exe link.
    const QString exe = QCoreApplication::instance()
                            ? QCoreApplication::applicationDirPath()
                            : QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).path();
    // cleanPath folds the "..", so an executable in "/opt/x/bin" gives "/opt/x/SKINS/".
    return QDir::cleanPath(exe + QStringLiteral("/..")) + QStringLiteral("/SKINS/");
}

QStringList SkinManager::SkinNames(const QString &folder)
{
    QStringList names{InternalSkinName()};
    if (!folder.isEmpty())
        names += QDir(folder).entryList({QStringLiteral("*.oyz")}, QDir::Files | QDir::Readable, QDir::Name);
    return names;
}

void SkinManager::SetHueOffset(int degrees)
{
    if (degrees == m_hueOffset)
        return;
    m_hueOffset = degrees;
    Reapply();
}

void SkinManager::SetSaturation(int value)
{
    // Clamped before the comparison, so a request that clamps to the current value triggers no
    // reapply.
    value = qBound(-100, value, 100);
    if (value == m_saturation)
        return;
    m_saturation = value;
    Reapply();
}

QColor SkinManager::Adjusted(const QColor &color) const
{
    // Neutral settings skip the HSL round trip entirely; any offset that is a multiple of 360
    // counts as none.
    if (!Given(color) || (m_hueOffset % 360 == 0 && m_saturation == 0))
        return color;
    float h = 0, s = 0, l = 0, a = 0;
    color.getHslF(&h, &s, &l, &a);
    if (h < 0) // achromatic: no hue to turn
        h = 0;
    else
        h = float(std::fmod(h * 360.0 + m_hueOffset % 360 + 360.0, 360.0) / 360.0);
    // Saturation scales proportionally and is clamped: -100 gives grey, 50 turns 0.6 into 0.9, 100
    // turns 0.6 into 1.2, clamped to 1.0.
    s = qBound(0.0f, s * (1.0f + float(m_saturation) / 100.0f), 1.0f);
    return QColor::fromHslF(h, s, l, a).toRgb();
}

// With the skin off, new hue or saturation values are only stored; they take effect through
// Adjusted at the next SetActive(true).
void SkinManager::Reapply()
{
    if (!m_active)
        return;
    ApplyToApplication();
    // Drops pointers to widgets destroyed since the last pass before walking the list.
    m_sectionWidgets.removeAll(nullptr);
    for (const QPointer<QWidget> &widget : std::as_const(m_sectionWidgets))
        ApplyToWidget(widget, SectionOf(widget));
    emit SkinChanged();
}

bool SkinManager::SetActive(bool active)
{
    // The guard clears m_skinChanging on every return path, the early failure return included.
    m_skinChanging = true;
    const auto done = qScopeGuard([this] { m_skinChanging = false; });
    if (active) {
        // Load swaps in its table only on success, so a failure leaves m_values and m_active as
        // they were.
        if (!Load(SkinFile())) {
            // The look stays as it was: the old skin, or none.
            qWarning("Skin not applied: %s", qUtf8Printable(m_lastError));
            return false;
        }
    } else {
        // Switching off empties the table, so no lookup finds old skin values.
        m_values.clear();
    }
    m_active = active;
    ApplyToApplication();
    m_sectionWidgets.removeAll(nullptr);
    for (const QPointer<QWidget> &widget : std::as_const(m_sectionWidgets))
        ApplyToWidget(widget, SectionOf(widget));
    emit SkinChanged();
    return m_active;
}

bool SkinManager::ActivateIfPresent(const QString &folder, const QString &name)
{
    // An already active skin wins over the file looked for here, whatever skin it is.
    if (m_active)
        return true;
    if (!QFileInfo(QDir(folder).filePath(name)).isFile())
        return false;
    m_skinDirectory = folder;
    m_skinName = name;
    return SetActive(true);
}

// The whole file is read into a fresh table that replaces m_values only after every section was
// read, so an IniFileError changes nothing. Names are upper-cased here and at every lookup, which
// makes them case-blind; of two keys differing only in case, whichever is read last keeps its
// value.
bool SkinManager::Load(const QString &fileName)
{
    m_lastError.clear();
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) {
        m_lastError = QStringLiteral("no skin file \"%1\"").arg(fileName);
        return false;
    }
    IniFile ini;
    try {
        ini.load(fileName);
    } catch (const IniFileError &error) {
        m_lastError = error.message();
        return false;
    }
    QHash<QString, QHash<QString, QString>> values;
    for (const QString &section : ini.sections()) {
        QHash<QString, QString> &keys = values[section.toUpper()];
        for (const QString &key : ini.keys(section))
            keys.insert(key.toUpper(), ini.readString(section, key));
    }
    m_values = std::move(values);
    return true;
}

bool SkinManager::HasSection(const QString &section) const
{
    return m_active && !section.isEmpty() && m_values.contains(section.toUpper());
}

SkinSectionColors SkinManager::Section(const QString &section) const
{
    SkinSectionColors colors;
    if (!HasSection(section))
        return colors;
    const QHash<QString, QString> &keys = m_values[section.toUpper()];
    // A missing key gives an empty string, which ParseColor turns into an invalid colour; each
    // colour read is adjusted for hue and saturation.
    colors.color = Adjusted(ParseColor(keys.value(QStringLiteral("COLOR"))));
    colors.gradientColor = Adjusted(ParseColor(keys.value(QStringLiteral("GRADIENTCOLOR"))));
    colors.fontColor = Adjusted(ParseColor(keys.value(QStringLiteral("FONTCOLOR"))));
    return colors;
}

QColor SkinManager::GlobalValue(const char *key) const
{
    if (!m_active)
        return QColor();
    // A missing [GLOBAL] section or key also yields an empty string and so an invalid colour.
    return Adjusted(ParseColor(m_values.value(QStringLiteral("GLOBAL")).value(QString::fromLatin1(key))));
}

QColor SkinManager::GlobalColor() const
{
    const QColor color = GlobalValue("COLOR");
    if (Given(color))
        return color;
    return QGuiApplication::palette().color(QPalette::Window);
}

QColor SkinManager::SectionFontColor(const QString &section) const
{
    if (!m_active)
        return NoColor();
    // Only an invalid section colour (missing or unreadable) falls back to [GLOBAL] FontColor; a
    // "none" in the section is valid and stops the fallback.
    QColor color = Section(section).fontColor;
    if (!color.isValid())
        color = GlobalValue("FONTCOLOR");
    return color.isValid() ? color : NoColor();
}

QString SkinManager::SectionOf(const QWidget *widget)
{
    return widget ? widget->property(kSectionProperty).toString() : QString();
}

QPalette SkinManager::SectionPalette(const QWidget *widget, const QString &section) const
{
    Q_UNUSED(widget);
    QPalette palette; // resolves nothing: every role not set below is inherited
    const QString name = section.toUpper();
    if (name.isEmpty())
        return palette;
    if (m_active) {
        const SkinSectionColors colors = Section(name);
        // Only the roles the skin gives are set, so a section with just a FontColor keeps an
        // inherited background.
        if (Given(colors.color))
            palette.setBrush(QPalette::Window, BackgroundBrush(colors));
        if (Given(colors.fontColor))
            palette.setColor(QPalette::WindowText, colors.fontColor);
        return palette;
    }
    // Without a skin the busy states still have to show: a downloading row gets a
    // light tint of the highlight, an installing row the highlight itself.
    const QPalette style = QGuiApplication::palette();
    if (name == QLatin1String("DRAGBAR")) {
        const QColor highlight = style.color(QPalette::Highlight);
        const QColor base = style.color(QPalette::Base);
        // Mixes one part highlight with three parts base per channel: highlight (0,120,215) on a
        // white base gives (191,221,245).
        palette.setColor(QPalette::Window,
                         QColor((highlight.red() + 3 * base.red()) / 4, (highlight.green() + 3 * base.green()) / 4,
                                (highlight.blue() + 3 * base.blue()) / 4));
    } else if (name == QLatin1String("SELECTION")) {
        palette.setColor(QPalette::Window, style.color(QPalette::Highlight));
        palette.setColor(QPalette::WindowText, style.color(QPalette::HighlightedText));
    }
    return palette;
}

void SkinManager::ApplySection(QWidget *widget, const QString &section)
{
    if (!widget)
        return;
    m_sectionWidgets.removeAll(nullptr);
    if (section.isEmpty()) {
        // Removing the section also unregisters the widget, so later skin changes leave it alone;
        // ApplyToWidget below still resets it to the inheriting palette.
        m_sectionWidgets.removeAll(QPointer<QWidget>(widget));
        widget->setProperty(kSectionProperty, QVariant());
    } else {
        // Each widget is registered once, however often a section is set on it.
        if (!m_sectionWidgets.contains(widget))
            m_sectionWidgets.append(widget);
        widget->setProperty(kSectionProperty, section);
    }
    ApplyToWidget(widget, section);
}

void SkinManager::ApplyToWidget(QWidget *widget, const QString &section)
{
    if (!widget)
        return;
    const QPalette palette = SectionPalette(widget, section);
    widget->setPalette(palette);
    // Auto-fill follows whether the section set a Window brush; without one the widget stays
    // transparent and shows its parent, as it must once a section's look is taken away.
    widget->setAutoFillBackground(palette.isBrushSet(QPalette::Active, QPalette::Window));
    widget->update();
}

void SkinManager::ApplyToApplication()
{
    // Only a QApplication's palette is changed; under any other application object, or none,
    // nothing happens.
    if (!WidgetApplication())
        return;
    if (!m_active) {
        if (m_savedApplicationLook) {
            QApplication::setPalette(m_savedPalette);
            m_savedApplicationLook = false;
        }
        return;
    }
    // Saved once per activation: each reapply starts from the palette before the skin, so a colour
    // a new hue or skin no longer sets does not linger.
    if (!m_savedApplicationLook) {
        m_savedPalette = QApplication::palette();
        m_savedApplicationLook = true;
    }
    QPalette palette = m_savedPalette;
    const auto set = [&](QPalette::ColorRole role, const char *key) {
        const QColor color = GlobalValue(key);
        if (Given(color))
            palette.setColor(role, color);
    };
    set(QPalette::Window, "COLOR");
    set(QPalette::WindowText, "FONTCOLOR");
    set(QPalette::Button, "BUTTONCOLOR");
    set(QPalette::ButtonText, "BUTTONFONTCOLOR");
    set(QPalette::Base, "EDITCOLOR");
    set(QPalette::Text, "EDITFONTCOLOR");
    set(QPalette::Highlight, "SELECTIONCOLOR");
    set(QPalette::HighlightedText, "SELECTIONFONTCOLOR");
    QApplication::setPalette(palette);
}

} // namespace platform
