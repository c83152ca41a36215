#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class QListWidget;

// Stored form layouts: a user's rearrangement of a form (controls moved to other
// containers, placed and sized anew, hidden), kept per form class and state in the
// settings folder's "FormDesign/" and applied whenever the form is shown.
//
// Two files per form class and state:
// - "<class>[_<state>]_cust.rfd": the user's layout, a UTF-8 INI text with one section
//   per control (its object name) and the keys Parent, Left, Top, Width, Height and
//   Visible;
// - "<class>[_<state>]_org.rfd": the layout as designed, written right before the custom
//   layout is applied and read back by it: 12-byte little-endian records, one per
//   descendant widget of the form in findChildren() order: the widget's position in
//   that order + 2, its parent's (1 the form, 0 none), 1 when visible else 0, and three
//   zero bytes. Positions only mean something for the same form in the same showing.

/// The list of hidden controls that the designer shows while it is in designer mode.
class TNonVisibleControlsF : public QWidget
{
    Q_OBJECT

public:
    explicit TNonVisibleControlsF(QWidget *parent = nullptr);

    QListWidget *ListBox() const { return m_listBox; }

private:
    QListWidget *m_listBox;
};

/// The run-time form designer, as far as stored layouts need it: the designer-mode flag,
/// the settings folder and the hidden-control list with its window.
class TOYRTDesigner : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool DesignerMode READ DesignerMode WRITE SetDesignerMode)
    Q_PROPERTY(QString IniDizini READ IniDizini WRITE SetIniDizini)

public:
    explicit TOYRTDesigner(QObject *owner = nullptr);
    ~TOYRTDesigner() override;

    /// While set, controls the custom layout hides are collected instead of hidden.
    bool DesignerMode() const { return m_designerMode; }
    void SetDesignerMode(bool on) { m_designerMode = on; }

    /// The settings folder; a trailing path delimiter is added when missing.
    QString IniDizini() const { return m_iniDizini; }
    void SetIniDizini(const QString &folder);

    /// The controls collected as hidden, in the order they came (destroyed ones drop out).
    QList<QWidget *> HiddenControls() const;

    /// Appends control when it is not listed yet and refreshes the non-visible-controls
    /// form when it is showing.
    void AddHiddenControl(QWidget *control);

    /// The non-visible-controls form, created on first use (a window of its own).
    TNonVisibleControlsF *NonVisibleForm();

    /// Fills the form's list with "n - name" lines, keeping the selection when it is
    /// still in range, else selecting the first line.
    void RefreshNonVisibleForm();

private:
    bool m_designerMode = false;
    QString m_iniDizini;
    QList<QPointer<QWidget>> m_hidden;
    QPointer<TNonVisibleControlsF> m_nonVisibleForm;
};

/// A form's (or component's) class name as the stored files use it: the C++ class name
/// without its namespace.
QString OyClassName(const QObject *object);

/// The custom layout file of form; creates the layout folder. Throws std::logic_error
/// "Not assigned IniDizini" for a blank settings folder.
QString CustomLayoutFileName(const TOYRTDesigner &designer, const QWidget *form);
/// The designed-layout file of form; as CustomLayoutFileName.
QString OriginalLayoutFileName(const TOYRTDesigner &designer, const QWidget *form);

/// One record of the designed-layout file.
struct TOYLayoutRecord
{
    std::int32_t control = 0; ///< position in the form's descendants + 2
    std::int32_t parent = 0;  ///< the parent's: 1 the form, 0 none
    bool visible = false;
};

/// Writes the designed-layout file of form anew. Throws std::runtime_error when the
/// file cannot be written.
void SaveOriginalFormLayout(TOYRTDesigner &designer, QWidget *form);

/// Applies the custom layout file of form, when there is one. Throws
/// std::runtime_error when the designed-layout file cannot be read, and
/// platform::IniFileError when the custom layout cannot; controls handled before the
/// error stay changed.
void ApplyCustomFormLayout(TOYRTDesigner &designer, QWidget *form);

/// The records of a designed-layout file; throws std::runtime_error when it cannot be
/// read or its size is no whole number of records.
std::vector<TOYLayoutRecord> ReadOriginalFormLayout(const QString &fileName);
