/*
 * Stores a user's rearrangement of a form's widgets and applies it again. SaveOriginalFormLayout
 * writes a binary designed-layout file with one record per descendant widget: its number, its
 * parent's number and its own visibility. ApplyCustomFormLayout reads that file back together with
 * the user's INI layout. It then reparents, moves and resizes each named control, and uses the
 * designed records so that a control moved out of an invisible container stays hidden. Both file
 * names come from the form's class name and its optional FormDurumKodu property, under IniDizini's
 * FormDesign folder. Record numbers follow findChildren() order, so the save and the apply must
 * see the same widgets in the same order.
 */
#include "OYRTDesigner.h"

#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtEndian>

#include <stdexcept>

namespace {

// Four bytes for the control number, four for the parent number, one visibility byte and three
// padding bytes.
constexpr qsizetype kRecordSize = 12;

// The tab widget that shows page as one of its tabs; nullptr for any other widget.
QTabWidget *TabSheetOwner(const QWidget *page)
{
    // A QTabWidget keeps its pages in an internal QStackedWidget, so a tab page's parent is that
    // stack and the stack's parent is the tab widget; the indexOf check turns away any other child
    // of the stack.
    const auto *stack = qobject_cast<const QStackedWidget *>(page ? page->parentWidget() : nullptr);
    auto *tabs = qobject_cast<QTabWidget *>(stack ? stack->parentWidget() : nullptr);
    return tabs && tabs->indexOf(const_cast<QWidget *>(page)) >= 0 ? tabs : nullptr;
}

// Whether the control is visible by its own flag (a tab sheet: its tab), whatever its
// parents show.
bool OwnVisible(const QWidget *control)
{
    // For a tab sheet the tab's visibility is the flag that counts; otherwise isVisibleTo(parent)
    // ignores whether the parent itself is shown, so a control on a not yet shown form can still
    // report true.
    if (QTabWidget *tabs = TabSheetOwner(control))
        return tabs->isTabVisible(tabs->indexOf(const_cast<QWidget *>(control)));
    const QWidget *parent = control->parentWidget();
    return parent ? control->isVisibleTo(parent) : control->isVisible();
}

void SetOwnVisible(QWidget *control, bool visible)
{
    // Writes the same flag that OwnVisible reads, so a tab sheet is hidden through its tab and any
    // other control through setVisible.
    if (QTabWidget *tabs = TabSheetOwner(control))
        tabs->setTabVisible(tabs->indexOf(control), visible);
    else
        control->setVisible(visible);
}

QString LayoutFolder(const TOYRTDesigner &designer)
{
    // A blank folder throws before anything is created; the result of mkpath is not checked, so a
    // folder that cannot be made only shows up when a file is opened.
    if (designer.IniDizini().trimmed().isEmpty())
        throw std::logic_error("Not assigned IniDizini");
    const QString folder = designer.IniDizini() + QStringLiteral("FormDesign/");
    QDir().mkpath(folder);
    return folder;
}

QString LayoutFileName(const TOYRTDesigner &designer, const QWidget *form, const char *suffix)
{
    // For example, class TCustomerF with FormDurumKodu 3 and suffix "_cust.rfd" gives
    // "TCustomerF_3_cust.rfd"; a form without that property gets no state part.
    QString name = OyClassName(form);
    if (form->metaObject()->indexOfProperty("FormDurumKodu") >= 0)
        name += u'_' + QString::number(form->property("FormDurumKodu").toLongLong());
    return LayoutFolder(designer) + name + QLatin1String(suffix);
}

// The parent's number in a record: 1 the form, 0 none or outside the form.
std::int32_t ParentNumber(const QWidget *control, const QWidget *form, const QHash<const QWidget *, int> &positions)
{
    // Numbers are offset by 2 so that 0 (no parent, or a parent outside the form's descendants)
    // and 1 (the form itself) stay free.
    const QWidget *parent = control->parentWidget();
    if (!parent)
        return 0;
    if (parent == form)
        return 1;
    const auto found = positions.constFind(parent);
    return found == positions.cend() ? 0 : *found + 2;
}

QHash<const QWidget *, int> Positions(const QList<QWidget *> &controls)
{
    QHash<const QWidget *, int> positions;
    for (int i = 0; i < controls.size(); ++i)
        positions.insert(controls.at(i), i);
    return positions;
}

// Whether candidate is control itself or lies inside it: making it control's parent
// would close a loop.
bool InsideOf(const QWidget *candidate, const QWidget *control)
{
    // Walks up from candidate through its ancestors until it reaches control or runs out of
    // parents.
    for (const QWidget *w = candidate; w; w = w->parentWidget())
        if (w == control)
            return true;
    return false;
}

} // namespace

QString OyClassName(const QObject *object)
{
    // Keeps only the last "::" section, so "ns::TFoo" gives "TFoo"; a null object gives an empty
    // string.
    return object ? QString::fromLatin1(object->metaObject()->className()).section(QStringLiteral("::"), -1)
                  : QString();
}

TNonVisibleControlsF::TNonVisibleControlsF(QWidget *parent)
    : QWidget(parent, Qt::Window), m_listBox(new QListWidget(this))
{
    setObjectName(QStringLiteral("NonVisibleControlsF"));
    m_listBox->setObjectName(QStringLiteral("ListBox1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_listBox);
    resize(260, 320);
}

TOYRTDesigner::TOYRTDesigner(QObject *owner) : QObject(owner) {}

TOYRTDesigner::~TOYRTDesigner()
{
    // The form is created without a parent, so the designer frees it here; the QPointer is null
    // when the form is already gone, and deleting null does nothing.
    delete m_nonVisibleForm.data();
}

void TOYRTDesigner::SetIniDizini(const QString &folder)
{
    m_iniDizini = folder;
    // An empty folder stays empty rather than becoming "/", so LayoutFolder still rejects it.
    if (!m_iniDizini.isEmpty() && !m_iniDizini.endsWith(u'/'))
        m_iniDizini += u'/';
}

QList<QWidget *> TOYRTDesigner::HiddenControls() const
{
    QList<QWidget *> controls;
    // Each QPointer turns null when its widget is destroyed; such entries are skipped here and
    // pruned by AddHiddenControl.
    for (const QPointer<QWidget> &control : m_hidden)
        if (control)
            controls.append(control);
    return controls;
}

void TOYRTDesigner::AddHiddenControl(QWidget *control)
{
    // Dead entries are pruned first, so contains() and the refreshed list only see live widgets.
    m_hidden.removeAll(nullptr);
    if (!control || m_hidden.contains(control))
        return;
    m_hidden.append(control);
    // Only refreshes a form that already exists and is showing; calling NonVisibleForm here would
    // create it.
    if (m_nonVisibleForm && m_nonVisibleForm->isVisible())
        RefreshNonVisibleForm();
}

TNonVisibleControlsF *TOYRTDesigner::NonVisibleForm()
{
    if (!m_nonVisibleForm)
        m_nonVisibleForm = new TNonVisibleControlsF;
    return m_nonVisibleForm;
}

void TOYRTDesigner::RefreshNonVisibleForm()
{
    QListWidget *list = NonVisibleForm()->ListBox();
    // For example, if row 4 was selected and only 3 lines remain, row 0 is selected.
    const int selected = list->currentRow();
    list->setUpdatesEnabled(false);
    list->clear();
    const QList<QWidget *> controls = HiddenControls();
    for (int i = 0; i < controls.size(); ++i)
        list->addItem(QStringLiteral("%1 - %2").arg(i + 1).arg(controls.at(i)->objectName()));
    if (list->count() > 0)
        list->setCurrentRow(selected >= 0 && selected < list->count() ? selected : 0);
    list->setUpdatesEnabled(true);
}

QString CustomLayoutFileName(const TOYRTDesigner &designer, const QWidget *form)
{
    return LayoutFileName(designer, form, "_cust.rfd");
}

QString OriginalLayoutFileName(const TOYRTDesigner &designer, const QWidget *form)
{
    return LayoutFileName(designer, form, "_org.rfd");
}

void SaveOriginalFormLayout(TOYRTDesigner &designer, QWidget *form)
{
    const QString fileName = OriginalLayoutFileName(designer, form);
    // findChildren() is recursive, so controls nested in containers get records too, in the same
    // order ApplyCustomFormLayout enumerates them.
    const QList<QWidget *> controls = form->findChildren<QWidget *>();
    const QHash<const QWidget *, int> positions = Positions(controls);
    // The buffer is zero-filled, which leaves the three padding bytes of each record at zero.
    QByteArray bytes(controls.size() * kRecordSize, '\0');
    for (int i = 0; i < controls.size(); ++i) {
        char *record = bytes.data() + i * kRecordSize;
        // For example, the widget at i = 2 gets number 4, and if its parent is the widget at i =
        // 0, its parent number is 2.
        qToLittleEndian<std::int32_t>(i + 2, record);
        qToLittleEndian<std::int32_t>(ParentNumber(controls.at(i), form, positions), record + 4);
        record[8] = OwnVisible(controls.at(i)) ? 1 : 0;
    }
    QFile::remove(fileName);
    QFile file(fileName);
    // Either a failed open or a short write throws; after a short write, a partial file may
    // remain.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error(
            QStringLiteral("Cannot write \"%1\": %2").arg(fileName, file.errorString()).toStdString());
}

std::vector<TOYLayoutRecord> ReadOriginalFormLayout(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot read \"%1\": %2").arg(fileName, file.errorString()).toStdString());
    const QByteArray bytes = file.readAll();
    // An empty file passes this check and gives zero records.
    if (bytes.size() % kRecordSize != 0)
        throw std::runtime_error(QStringLiteral("\"%1\" is cut short").arg(fileName).toStdString());
    std::vector<TOYLayoutRecord> records(bytes.size() / kRecordSize);
    for (size_t i = 0; i < records.size(); ++i) {
        const char *record = bytes.constData() + i * kRecordSize;
        // ApplyCustomFormLayout finds records by their index in this vector, so this stored number
        // is read but not looked at there.
        records[i].control = qFromLittleEndian<std::int32_t>(record);
        records[i].parent = qFromLittleEndian<std::int32_t>(record + 4);
        records[i].visible = record[8] != 0;
    }
    return records;
}

void ApplyCustomFormLayout(TOYRTDesigner &designer, QWidget *form)
{
    const QString customFile = CustomLayoutFileName(designer, form);
    // Without a custom file nothing is changed, and the designed-layout file is not read.
    if (!QFile::exists(customFile))
        return;
    const std::vector<TOYLayoutRecord> records = ReadOriginalFormLayout(OriginalLayoutFileName(designer, form));
    platform::IniFile ini(customFile);
    // Positions as the designed-layout file counted them, before anything moves.
    const QList<QWidget *> controls = form->findChildren<QWidget *>();
    const QHash<const QWidget *, int> positions = Positions(controls);
    // Maps a record number back to its record, for example 5 to records[3]; the numbers 0 and 1
    // and any number out of range give nullptr.
    const auto recordOf = [&](std::int32_t number) -> const TOYLayoutRecord * {
        const qsizetype index = number - 2;
        return index >= 0 && index < qsizetype(records.size()) ? &records[size_t(index)] : nullptr;
    };

    for (int i = 0; i < controls.size(); ++i) {
        QWidget *control = controls.at(i);
        const QString section = control->objectName();
        // Controls without an object name, or without a section of their own, keep their place and
        // size.
        if (section.isEmpty() || !ini.sectionExists(section))
            continue;

        const QString parentName = ini.readString(section, u"Parent");
        // findChild() searches the whole form recursively and takes the first widget with that
        // name; a name that is not found leaves the parent as it is.
        QWidget *newParent = parentName.isEmpty() ? nullptr : form->findChild<QWidget *>(parentName);
        // Moving a control into itself or into one of its descendants would close a loop, so that
        // move is skipped.
        if (newParent && newParent != control->parentWidget() && !InsideOf(newParent, control)) {
            // Qt hides a widget whenever its parent changes, so its own visibility is captured
            // first and restored afterwards.
            const bool wasVisible = OwnVisible(control);
            control->setParent(newParent);
            control->setVisible(wasVisible);
        }

        // Each key defaults to the current value, so a missing key leaves that coordinate
        // unchanged; x and y are set in separate steps so that each keeps its own default.
        control->move(ini.readInteger(section, u"Left", control->x()), control->y());
        control->move(control->x(), ini.readInteger(section, u"Top", control->y()));
        control->resize(ini.readInteger(section, u"Width", control->width()), control->height());
        control->resize(control->width(), ini.readInteger(section, u"Height", control->height()));

        // Visible defaults to true; in designer mode a control hidden by the custom layout is only
        // collected, so the user can still see and edit it.
        if (!ini.readBool(section, u"Visible", true)) {
            if (designer.DesignerMode())
                designer.AddHiddenControl(control);
            else
                SetOwnVisible(control, false);
        }

        // Index i matches the record because controls come from the same findChildren() order that
        // SaveOriginalFormLayout wrote.
        const TOYLayoutRecord *designed = recordOf(i + 2);
        // Only a control that is still visible and now sits under a different parent than designed
        // is checked. If it was designed invisible, it is hidden.
        if (designed && OwnVisible(control) && designed->parent != ParentNumber(control, form, positions)) {
            if (!designed->visible) {
                SetOwnVisible(control, false);
            } else {
                // Up the designed parents: an invisible container hid the control as
                // designed, and moving it out must not show it. Bounded against loops.
                std::int32_t parent = designed->parent;
                // The walk is capped at records.size() + 1 steps, so a file whose parent numbers
                // form a cycle cannot loop forever.
                for (size_t steps = 0; steps <= records.size(); ++steps) {
                    const TOYLayoutRecord *ancestor = recordOf(parent);
                    if (!ancestor)
                        break; // the form, or the chain's end
                    if (!ancestor->visible) {
                        SetOwnVisible(control, false);
                        break;
                    }
                    parent = ancestor->parent;
                }
            }
        }

        // In designer mode the control's own visibility is reset to the designed one, undoing the
        // hiding above; controls hidden by the custom layout are only listed.
        if (designer.DesignerMode() && designed)
            SetOwnVisible(control, designed->visible);
    }
}
