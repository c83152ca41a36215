#pragma once

#include "ComboEdit.h"
#include "DataSet.h"
#include "FieldDataLink.h"
#include "IniFile.h"
#include "OyGridHook.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>
#include <stdexcept>
#include <vector>

// The totals strip along a data grid's bottom edge: one value box under each numeric
// column showing the sum, average, count, maximum or minimum of that column over every
// record of the dataset; the kind is picked per box and kept per user, form, grid and
// field in a small settings file.

class TOYRXDBGrid;
class TOySummaryFooter;
class TOy_SummaryFooterCollection;

/// What a footer box shows.
enum TMathType { mtnone, mttoplami, mtortlamasi, mtsayisi, mtmax, mtmin };

/// The collection refused a field name (another item has it).
class ESummaryFooterError : public std::runtime_error
{
public:
    explicit ESummaryFooterError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

/// A design-time default kind for one field's box.
class TOy_SummaryFooterCollectionItem
{
public:
    QString FieldName() const { return FName; }
    /// A blank value empties the name; else the trimmed value in upper case. Throws
    /// ESummaryFooterError when an item of the collection (this one included) already
    /// has that name in any case.
    void SetFieldName(const QString &Value);
    TMathType MathType() const { return FMathType; }
    void SetMathType(TMathType v) { FMathType = v; }
    /// "<.....>" for a blank name, else the name.
    QString DisplayName() const;
    TOy_SummaryFooterCollection *Collection() const { return m_collection; }
    int Index() const;

private:
    friend class TOy_SummaryFooterCollection;
    explicit TOy_SummaryFooterCollectionItem(TOy_SummaryFooterCollection *collection) : m_collection(collection) {}

    TOy_SummaryFooterCollection *m_collection;
    QString FName;
    TMathType FMathType = mtnone;
};

/// The grid's default footer kinds per field (Oy_SummaryFooterMT).
class TOy_SummaryFooterCollection
{
public:
    int Count() const { return int(m_items.size()); }
    TOy_SummaryFooterCollectionItem *Items(int i) const { return m_items.at(size_t(i)).get(); }
    TOy_SummaryFooterCollectionItem *Add();
    /// A new item at Index (clamped to the list).
    TOy_SummaryFooterCollectionItem *Insert(int Index);
    void Delete(int Index);
    void Clear() { m_items.clear(); }
    /// Whether an item has the name, without regard to case.
    bool DoesNameExist(const QString &Name) const;
    /// The last item with the name, without regard to case; nullptr when none.
    TOy_SummaryFooterCollectionItem *FindItem(const QString &AItemName) const;

private:
    std::vector<std::unique_ptr<TOy_SummaryFooterCollectionItem>> m_items;
};

/// One value box of the footer, under the column of its field.
class TOyFooterCalcEdit : public TsComboEdit
{
    Q_OBJECT
    Q_PROPERTY(int MathType READ MathTypeInt WRITE SetMathTypeInt)
    Q_PROPERTY(double Value READ ValueDouble WRITE SetValueDouble)

public:
    /// A box of footer, hidden until placed.
    explicit TOyFooterCalcEdit(TOySummaryFooter *footer);
    /// Writes the kind to the settings file when the file would give another one.
    ~TOyFooterCalcEdit() override;

    TOYRXDBGrid *Grid() const { return FOYRXDBGrid; }

    TMathType MathType() const { return FMathType; }
    /// Stores the kind and shows its glyph.
    void SetMathType(TMathType v);
    /// The kind the box starts with when nothing else is stored (the design default).
    TMathType DefaultMathType() const { return VRSMathType; }

    platform::TField *Field() const { return FField; }
    /// Binds the box to the field: display format, data link, the stored kind (the
    /// design default wins), the button hint.
    void SetField(platform::TField *f);
    /// The field's name when the box was given its field.
    QString FieldName() const { return m_fieldName; }

    /// The box's value; a pass of the footer still under way is finished first.
    long double Value() const;
    /// Shows x in the field's display format; nothing without a field.
    void SetValue(long double x);
    /// The value in the field's display format, whole. The box shows it when it fits;
    /// else a row of "#" with the whole value as tooltip, never a cut number.
    QString FullText() const { return m_fullText; }
    /// The box width that shows FullText whole.
    int WidthForFullText() const;

    /// The box's settings file; empty before it has one.
    QString IniFileName() const { return FIniFile ? FIniFile->fileName() : QString(); }
    /// The image-list index of the glyph shown (-1 when there is no image list).
    int GlyphIndex() const { return m_glyphIndex; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class TOySummaryFooter;
    /// The text area's width inside the frame, the margins and the button.
    int TextAreaWidth() const;
    void ShowFitting();
    int MathTypeInt() const { return int(FMathType); }
    void SetMathTypeInt(int v);
    double ValueDouble() const { return double(Value()); }
    void SetValueDouble(double v) { SetValue(v); }
    void ResetAccumulators();
    /// Shows no value while a pass is under way.
    void ShowPending();
    void DisplayFormatChanged();
    void OpenSettings();
    void StoreSettings();

    TOYRXDBGrid *FOYRXDBGrid = nullptr;
    bool MinHesaplama = false;
    QPointer<platform::TField> FField;
    QString m_fieldName;
    TMathType FMathType = mtnone;
    TMathType VRSMathType = mtnone;
    std::unique_ptr<platform::IniFile> FIniFile;
    int m_storedMathType = -1;
    QString FDisplayFormat;
    std::unique_ptr<platform::TFieldDataLink> FDataLink;
    long double Toplam = 0, Sayisi = 0, Max = 0, Min = 0, FValue = 0;
    QString m_fullText;
    int m_glyphIndex = -1;
    /// Where the box's column lies in the footer, and how far left the box may grow.
    QRect m_columnRect;
    int m_leftLimit = 0;
};

/// The footer strip of a grid: hooks the dataset's open, post, delete, close and
/// refresh events to recalculate, and owns the value boxes.
class TOySummaryFooter : public QFrame
{
    Q_OBJECT

public:
    /// The footer of grid (its Qt parent), hidden; hooks the grid's dataset.
    explicit TOySummaryFooter(TOYRXDBGrid *grid);
    /// Unhooks the dataset and frees the boxes.
    ~TOySummaryFooter() override;

    TOYRXDBGrid *Grid() const { return FOYRXDBGrid; }
    /// The dataset the footer hooked; nullptr when none (or it is gone).
    platform::TDataSet *DataSet() const { return m_dataSet; }

    /// Drops the hooks on the previous dataset and hooks the grid's current one.
    void Hook();
    /// Puts back the handlers found when hooking, on each event where the footer's
    /// own hook is still installed and the dataset still exists.
    void Unhook();

    /// Frees every box (last to first); the record count of the last pass becomes 0.
    void CloseDataSet();
    /// Creates the boxes missing for the grid's numeric columns and places each under
    /// its column (hidden when its column is scrolled out of view or hidden).
    void SetPositionRefresh();
    /// Recalculates when the record count changed or a hook asked for it, and shows
    /// each box's kind. The pass over the records runs in slices on the event loop (the
    /// first one here), fetching the rows as it goes, so a long list shows its first rows
    /// and answers input meanwhile; the boxes fill when it ends. A failing slice leaves
    /// the dataset where it was; the first one raises, a later one leaves a trace.
    void Calc();
    /// Runs the pass under way to its end now (what a reader of a total needs).
    void FinishPass();
    /// Whether a pass is under way.
    bool PassRunning() const { return m_passRunning; }
    /// Sizes each shown box to its column; a box too narrow for its value grows to the
    /// left over footer space no other box uses.
    void FitBoxes();
    /// A new total that no room to the left makes whole widens its column (a column the
    /// user narrows later shows "###" instead).
    void WidenColumnsForTotals();

    /// Whether the accumulators hold a completed pass.
    bool YHesapalam() const { return m_yHesapalam; }
    /// Whether the dataset's controls were disabled at the last calculation.
    bool ControlsDisabled() const { return m_controlsDisabled; }
    /// Record count of the last completed pass.
    int RecordCount() const { return m_recordCount; }
    const QList<TOyFooterCalcEdit *> &CalcEditList() const { return m_calcEditList; }

Q_SIGNALS:
    /// A pass ended: the boxes show its totals and the dataset's rows are all fetched.
    void PassFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct HookTag;
    using TDataSetHook = TOyGridHook<HookTag, platform::TDataSet *>;
    void HookFired(const TDataSetHook::Handler &saved, platform::TDataSet *ds, bool clearsPass);
    void TypeButtonClicked(TOyFooterCalcEdit *box);
    /// Adds the values of the records [first, last) to the boxes' accumulators,
    /// reading them in place.
    void PassOverRecords(platform::TDataSet *ds, int first, int last);
    /// Starts a new pass from the first record and runs its first slice.
    void StartPass();
    /// Goes on with the pass for about budgetMs (to its end when negative); shows the
    /// totals when it ends, else asks for the next slice.
    void RunPass(int budgetMs);
    /// The next slice, from the event loop.
    void PassSlice();
    /// Ends the pass under way without totals.
    void StopPass();
    /// Whether the pass under way walks records that have changed since it began.
    bool PassStale() const;
    /// Shows each box's kind from the accumulators of the completed pass.
    void ShowTotals();
    /// Along the bottom of the grid's rows.
    void PlaceFooter();
    /// The grid's rows or columns moved: a shown footer follows.
    void Follow();

    TOYRXDBGrid *FOYRXDBGrid;
    QPointer<platform::TDataSet> m_dataSet;
    bool m_yHesapalam = false;
    bool m_controlsDisabled = false;
    int m_recordCount = 0;
    QList<TOyFooterCalcEdit *> m_calcEditList;
    QTimer *m_passTimer;
    bool m_passRunning = false;
    bool m_passRestart = false; // a box came during the pass: it starts again
    int m_passRow = 0;          // the next record the pass reads
    quint64 m_passVersion = 0;  // the dataset's view version when the pass began
    /// AfterOpen, AfterPost, AfterDelete, AfterClose, AfterRefresh.
    TDataSetHook m_hooks[5];
};
