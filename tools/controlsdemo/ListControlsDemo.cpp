/*
 * Builds a demo window of list-form controls, and separately walks a stack instance of it through
 * several states, saving a PNG of each part. The constructor lays the controls out in two columns.
 * It hooks every filter's change callback to ShowCondition, which rebuilds one condition label
 * from all six filter controls. A time edit and a combo box are bound to a two-record memory table
 * through a data source, and the table's state and record signals feed ShowRecordState. All
 * members are public so SaveListControlsScreenshots can set values, open pop-ups and move the
 * table directly before each grab.
 */
#include "ListControlsDemo.h"

#include "K_PanelPopupFormU.h"
#include "MemTable.h"
#include "OYProgress.h"
#include "OyCheckListBox.h"
#include "OyDBComboBox.h"
#include "OyDBEdit.h"
#include "OyDualListBoxU.h"
#include "OyDualListDialog.h"
#include "OyFiltreEdit.h"
#include "OyPopupU.h"
#include "OySplitterU.h"
#include "PopupFormU.h"
#include "SerialDate.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>

namespace {

using platform::SerialDate::FromDateTime;

class ListControlsPage : public QWidget
{
public:
    ListControlsPage()
    {
        setWindowTitle(QStringLiteral("Liste kontrolleri"));
        auto *columns = new QHBoxLayout(this);
        auto *left = new QVBoxLayout;
        auto *right = new QVBoxLayout;
        columns->addLayout(left, 1);
        columns->addLayout(right, 1);

        // --- filters and the condition they answer
        filters = new QGroupBox(QStringLiteral("Süzgeçler"));
        auto *form = new QFormLayout(filters);
        name = new TOyFiltreEdit;
        name->F_FieldName = QStringLiteral("C.ADI");
        name->F_FilterType = ftLike2;
        form->addRow(QStringLiteral("Adı içerir"), name);
        code = new TOyFiltreEdit;
        code->F_FieldName = QStringLiteral("C.BLKODU");
        code->F_FieldType = ftInteger;
        form->addRow(QStringLiteral("Kod (sayı)"), code);
        kind = new TOyFiltreComboBox;
        kind->F_FieldName = QStringLiteral("C.TURU");
        // The first item is an empty string, which gives the combo a blank choice before the two
        // kinds.
        kind->SetItems({QString(), QStringLiteral("Alıcı"), QStringLiteral("Satıcı")});
        form->addRow(QStringLiteral("Türü"), kind);
        date = new TOyFiltreDateEdit;
        date->F_FieldName = QStringLiteral("C.TARIH");
        date->F_FilterType = dftBuyukEsit;
        time = new TOyFiltreTimeEdit;
        time->F_FieldName = QStringLiteral("C.TARIH");
        // Both edits filter the same column, C.TARIH, and each is told of the other, so each can
        // reach its partner; only the date edit carries the filter type dftBuyukEsit.
        date->SetF_OyFltTimeEdit(time);
        time->SetF_OyFltDateEdit(date);
        auto *when = new QHBoxLayout;
        when->addWidget(date, 1);
        when->addWidget(time);
        form->addRow(QStringLiteral("Tarihten sonra"), when);
        amount = new TOyFiltreCalcEdit;
        amount->F_FieldName = QStringLiteral("C.BAKIYE");
        amount->F_FilterType = dftBuyuk;
        form->addRow(QStringLiteral("Bakiye büyük"), amount);
        condition = new QLabel;
        condition->setWordWrap(true);
        // Plain text, so a condition built from typed input with quotes or angle brackets is shown
        // literally rather than parsed as rich text.
        condition->setTextFormat(Qt::PlainText);
        condition->setMinimumHeight(80);
        condition->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        condition->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The row caption is the fixed prefix, so the label shows only the pieces that each filter
        // appends after it.
        form->addRow(QStringLiteral("WHERE 1=1"), condition);
        // One refresh lambda is shared by every filter, so a change in any of them recomputes the
        // whole condition rather than patching one part.
        const auto refresh = [this] { ShowCondition(); };
        // The five edits are reached through their common TsMaskEdit base; the combo box is not
        // one of them and is hooked separately.
        for (TsMaskEdit *e : std::initializer_list<TsMaskEdit *>{name, code, date, time, amount})
            e->SetOnChange([refresh](QObject *) { refresh(); });
        kind->SetOnChange([refresh](QObject *) { refresh(); });
        left->addWidget(filters);

        // --- pop-ups
        popups = new QGroupBox(QStringLiteral("Açılır pencere"));
        auto *popupRow = new QHBoxLayout(popups);
        fieldsButton = new QPushButton(QStringLiteral("Alanlar ▾"));
        panelButton = new QPushButton(QStringLiteral("Panel"));
        popupRow->addWidget(fieldsButton);
        popupRow->addWidget(panelButton);
        popupRow->addStretch(1);
        // The list is placed in the row and hidden at once, so it is only seen when the fields
        // button hands it to popup, anchored to that button.
        fieldList = new QListWidget;
        fieldList->addItems({QStringLiteral("Cari Kodu"), QStringLiteral("Cari Adı"), QStringLiteral("Bakiye"),
                             QStringLiteral("Tarih")});
        fieldList->resize(160, 96);
        popupRow->addWidget(fieldList);
        fieldList->hide();
        panel = new QListWidget;
        panel->addItems({QStringLiteral("Toplam"), QStringLiteral("Ortalama"), QStringLiteral("Sayı")});
        panel->resize(160, 80);
        popupRow->addWidget(panel);
        panel->hide();
        connect(fieldsButton, &QPushButton::clicked, this, [this] { popup.ShowPopup(fieldList, fieldsButton, alBottom); });
        connect(panelButton, &QPushButton::clicked, this, [this] { ShowPanel(); });
        left->addWidget(popups);

        // --- data-aware controls on a memory table
        data = new QGroupBox(QStringLiteral("Veri kontrolleri"));
        auto *dataForm = new QFormLayout(data);
        table.FieldDefs().Add(QStringLiteral("ZAMAN"), platform::ftDateTime);
        table.FieldDefs().Add(QStringLiteral("DURUM"), platform::ftString, 10);
        table.Open();
        // The first record has a time and the status "C", which is one of the combo's values; the
        // second has a null time and "X", which is not. The screenshot routine moves between the
        // two to show both cases.
        table.AppendRecord({FromDateTime(QDateTime(QDate(2024, 3, 5), QTime(10, 0))), QStringLiteral("C")});
        table.AppendRecord({QVariant(), QStringLiteral("X")});
        // The cursor goes back to the first record before the source is attached, so the bound
        // controls start on record 1.
        table.First();
        source.SetDataSet(&table);
        dbTime = new TOyDBTimeEdit;
        dbTime->SetDataSource(&source);
        dbTime->SetDataField(QStringLiteral("ZAMAN"));
        dataForm->addRow(QStringLiteral("Saat (TOyDBTimeEdit)"), dbTime);
        dbCombo = new TOyDBComboBox;
        dbCombo->SetItems({QStringLiteral("Açık"), QStringLiteral("Kapalı")});
        // Values pair with items by position: a stored "O" shows as the first item and "C" as the
        // second.
        dbCombo->SetValues({QStringLiteral("O"), QStringLiteral("C")});
        dbCombo->SetEnableValues(true);
        dbCombo->SetOutItemControl(true);
        dbCombo->SetDataSource(&source);
        dbCombo->SetDataField(QStringLiteral("DURUM"));
        dataForm->addRow(QStringLiteral("Durum (TOyDBComboBox)"), dbCombo);
        auto *nav = new QHBoxLayout;
        auto *prior = new QPushButton(QStringLiteral("◀"));
        auto *next = new QPushButton(QStringLiteral("▶"));
        auto *post = new QPushButton(QStringLiteral("Kaydet"));
        recordState = new QLabel;
        nav->addWidget(prior);
        nav->addWidget(next);
        nav->addWidget(post);
        nav->addWidget(recordState, 1);
        dataForm->addRow(nav);
        connect(prior, &QPushButton::clicked, this, [this] { table.Prior(); });
        connect(next, &QPushButton::clicked, this, [this] { table.Next(); });
        connect(post, &QPushButton::clicked, this, [this] { table.CheckBrowseMode(); });
        // Both signals refresh the label, so moving between records and entering or leaving edit
        // mode each update it; the direct call below fills it before any signal fires.
        connect(&table, &platform::TDataSet::stateChanged, this, [this] { ShowRecordState(); });
        connect(&table, &platform::TDataSet::recordChanged, this, [this] { ShowRecordState(); });
        ShowRecordState();
        left->addWidget(data);
        left->addStretch(1);

        // --- progress bars
        bars = new QGroupBox(QStringLiteral("İlerleme"));
        auto *barLayout = new QVBoxLayout(bars);
        progress = new TOYProgress;
        progress->setMinimumSize(260, 28);
        progress->SetStatement(QStringLiteral("Aktarılıyor"));
        progress->SetShowPosition(true);
        // Max 200 with position 25; the +10 button and the screenshot routine both start from
        // these values.
        progress->SetMax(200);
        progress->SetPosition(25);
        barLayout->addWidget(progress);
        progressFull = new TOYProgress;
        progressFull->setMinimumSize(260, 28);
        progressFull->SetForeColor(QColor(0x2E, 0x7D, 0x32));
        progressFull->SetPosition(100);
        barLayout->addWidget(progressFull);
        auto *verticalRow = new QHBoxLayout;
        progressUp = new TOYProgress;
        progressUp->setFixedSize(40, 90);
        progressUp->SetShowText(false);
        progressUp->SetOriention(oyHorizontal);
        progressUp->SetPosition(60);
        verticalRow->addWidget(progressUp);
        auto *step = new QPushButton(QStringLiteral("+10"));
        connect(step, &QPushButton::clicked, this, [this] {
            // Steps by 10 and wraps to 0 once a step would pass Max. From 25 it climbs to 195, and
            // 195 + 10 = 205 exceeds 200, so it wraps to 0. After that 0, 10, … 190, 200 are all
            // kept, since 200 is not above Max, and the next step wraps again.
            progress->SetPosition(progress->Position() + 10 > progress->Max() ? 0 : progress->Position() + 10);
        });
        verticalRow->addWidget(step);
        verticalRow->addStretch(1);
        barLayout->addLayout(verticalRow);
        right->addWidget(bars);

        // --- splitter
        splitter = new TOySplitter(alTop);
        auto *log = new QListWidget;
        log->addItems({QStringLiteral("10:00 Betik başladı"), QStringLiteral("10:01 3 kayıt yazıldı")});
        auto *message = new QLabel(QStringLiteral("Çift tıklama üst paneli gizler / geri getirir."));
        message->setWordWrap(true);
        splitter->addWidget(log);
        splitter->addWidget(message);
        splitter->setMinimumHeight(150);
        right->addWidget(splitter, 1);

        // --- check list and the two-list dialog
        checks = new TOyCheckListBox;
        checks->SetItems({QStringLiteral("Satış"), QStringLiteral("Alış"), QStringLiteral("İade"), QStringLiteral("Sayım")});
        checks->SetValues({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
        // The starting checks are passed as the string "1,3"; the label is filled once at the end
        // of this block because nothing else writes it before a check is clicked.
        checks->SetChecked(QStringLiteral("1,3"), QString());
        checks->setMaximumHeight(90);
        auto *checkedLabel = new QLabel;
        const auto showChecked = [this, checkedLabel] {
            checkedLabel->setText(QStringLiteral("seçili: ") + checks->GetChecked(QString()));
        };
        checks->OnClickCheck = [showChecked](QObject *) { showChecked(); };
        showChecked();
        right->addWidget(checks);
        right->addWidget(checkedLabel);
        auto *dual = new QPushButton(QStringLiteral("Kolonları seç..."));
        auto *dualResult = new QLabel;
        // The result label changes only when Execute returns true, and then lists List2 joined by
        // ", ", e.g. "Kodu, Adı" with the starting lists.
        connect(dual, &QPushButton::clicked, this, [this, dualResult] {
            if (dualDialog.Execute())
                dualResult->setText(QStringLiteral("gösterilen: ") + dualDialog.List2.join(QStringLiteral(", ")));
        });
        // Title, captions and both lists are set before any click, so the first Execute and the
        // screenshot's dual list box both see them.
        dualDialog.Title = QStringLiteral("Kolonlar");
        dualDialog.Label1Caption = QStringLiteral("Gizli");
        dualDialog.Label2Caption = QStringLiteral("Gösterilen");
        dualDialog.List1 = {QStringLiteral("Vergi No"), QStringLiteral("Telefon"), QStringLiteral("Adres")};
        dualDialog.List2 = {QStringLiteral("Kodu"), QStringLiteral("Adı")};
        right->addWidget(dual);
        right->addWidget(dualResult);
        // Fills the condition label once, after every filter exists, because ShowCondition reads
        // all six.
        ShowCondition();
        resize(820, 620);
    }

    // Concatenates each filter's GetFilterCode, passing two empty strings, in a fixed order: name,
    // code, kind, date, time, amount. An all-empty result shows a placeholder instead of a blank
    // label.
    void ShowCondition()
    {
        QString all;
        all += name->GetFilterCode(QString(), QString());
        all += code->GetFilterCode(QString(), QString());
        all += kind->GetFilterCode(QString(), QString());
        all += date->GetFilterCode(QString(), QString());
        all += time->GetFilterCode(QString(), QString());
        all += amount->GetFilterCode(QString(), QString());
        condition->setText(all.isEmpty() ? QStringLiteral("(koşul yok)") : all);
    }

    void ShowRecordState()
    {
        // table.State() is used directly as an index into these five labels, so it must lie in 0
        // to 4; RecNo supplies the number shown before it.
        static const char *names[] = {"kapalı", "gözatma", "düzenleme", "ekleme", "arama"};
        recordState->setText(QStringLiteral("kayıt %1, %2").arg(table.RecNo()).arg(QString::fromUtf8(names[table.State()])));
    }

    void ShowPanel()
    {
        // Each call builds a new host window and hands it the panel list with a caption.
        // mapToGlobal(0, height) is the button's bottom-left corner in screen coordinates, so the
        // host opens just below the button.
        panelHost = new TK_PanelPopupFormF;
        panelHost->HostPanel(panel, QStringLiteral("Özet türü"));
        panelHost->move(panelButton->mapToGlobal(QPoint(0, panelButton->height())));
        panelHost->show();
        panelHost->activateWindow();
    }

    // Public so the screenshot routine can reach each control directly; the pointers are to
    // widgets placed in this page's layouts.
    QGroupBox *filters = nullptr, *popups = nullptr, *data = nullptr, *bars = nullptr;
    TOyFiltreEdit *name = nullptr, *code = nullptr;
    TOyFiltreComboBox *kind = nullptr;
    TOyFiltreDateEdit *date = nullptr;
    TOyFiltreTimeEdit *time = nullptr;
    TOyFiltreCalcEdit *amount = nullptr;
    QLabel *condition = nullptr, *recordState = nullptr;
    QPushButton *fieldsButton = nullptr, *panelButton = nullptr;
    QListWidget *fieldList = nullptr, *panel = nullptr;
    TOyPopup popup;
    // A QPointer, so it reads as null once the most recently built host is destroyed; earlier
    // hosts are not tracked.
    QPointer<TK_PanelPopupFormF> panelHost;
    platform::TMemTable table;
    platform::TDataSource source;
    TOyDBTimeEdit *dbTime = nullptr;
    TOyDBComboBox *dbCombo = nullptr;
    TOYProgress *progress = nullptr, *progressFull = nullptr, *progressUp = nullptr;
    TOySplitter *splitter = nullptr;
    TOyCheckListBox *checks = nullptr;
    TOyDualListDialog dualDialog;
};

// Grabs the widget into folder/name.png, e.g. folder "shots" and name "splitter" give
// "shots/splitter.png". A null widget or a failed write prints the path to stderr and returns
// false; success prints the path to stdout.
bool Save(const QDir &folder, const QString &name, QWidget *widget)
{
    const QString path = folder.filePath(name + QStringLiteral(".png"));
    if (!widget || !widget->grab().save(path)) {
        std::fprintf(stderr, "could not write %s\n", qUtf8Printable(path));
        return false;
    }
    std::printf("%s\n", qUtf8Printable(path));
    return true;
}

} // namespace

// Returns a parentless page on the heap; the caller owns it.
QWidget *CreateListControlsPage()
{
    return new ListControlsPage;
}

// The page lives on the stack for this call only. If it is never exposed, nothing is saved and
// false returns at once. After that every Save result is and-ed into ok, so one failure makes the
// result false while the remaining pictures are still taken.
bool SaveListControlsScreenshots(const QDir &folder)
{
    ListControlsPage page;
    page.show();
    if (!QTest::qWaitForWindowExposed(&page))
        return false;
    bool ok = Save(folder, QStringLiteral("list-page"), &page);
    ok &= Save(folder, QStringLiteral("filters-empty"), page.filters);
    // Every filter gets a value, including a name with an apostrophe and a comma and a negative
    // amount, so the picture shows how each ends up in the condition.
    page.name->SetText(QStringLiteral("O'Brien, ab"));
    page.code->SetText(QStringLiteral("120"));
    page.kind->SetItemIndex(1);
    page.date->SetDate(platform::SerialDate::FromDate(QDate(2024, 1, 5)));
    page.time->SetText(QStringLiteral("13:05"));
    page.amount->SetValue(-2.5);
    // Called directly so the label matches the new values whether or not these setters raise the
    // change callbacks.
    page.ShowCondition();
    ok &= Save(folder, QStringLiteral("filters-filled"), page.filters);

    // Same call the fields button makes; the pop-up's own window is waited for and grabbed, then
    // closed before the panel host opens.
    page.popup.ShowPopup(page.fieldList, page.fieldsButton, alBottom);
    ok &= QTest::qWaitForWindowExposed(page.popup.PopupForm());
    ok &= Save(folder, QStringLiteral("popup-open"), page.popup.PopupForm());
    page.popup.FormPopupClose();
    page.ShowPanel();
    ok &= QTest::qWaitForWindowExposed(page.panelHost);
    ok &= Save(folder, QStringLiteral("popup-panel"), page.panelHost);
    page.panelHost->close();

    // First record in browse state. Edit then puts the table in edit mode with focus in the time
    // edit for the second picture, and Cancel leaves edit mode before Next moves on.
    ok &= Save(folder, QStringLiteral("db-browse"), page.data);
    page.table.Edit();
    page.dbTime->setFocus();
    ok &= Save(folder, QStringLiteral("db-editing"), page.data);
    page.table.Cancel();
    page.table.Next();  // null time, value outside the list: drawn red
    ok &= Save(folder, QStringLiteral("db-out-of-list"), page.dbCombo);
    // Back on the first record, whose "C" is among the combo's values.
    page.table.First();
    ok &= Save(folder, QStringLiteral("db-in-list"), page.dbCombo);

    ok &= Save(folder, QStringLiteral("progress-quarter"), page.progress);
    ok &= Save(folder, QStringLiteral("progress-full"), page.progressFull);
    ok &= Save(folder, QStringLiteral("progress-upwards"), page.progressUp);
    // With Max 200, position 100 fills half the bar, which the file name records.
    page.progress->SetPosition(100);
    ok &= Save(folder, QStringLiteral("progress-half"), page.progress);

    ok &= Save(folder, QStringLiteral("splitter"), page.splitter);
    // Toggled twice, so the splitter is left as it started.
    page.splitter->Toggle();
    ok &= Save(folder, QStringLiteral("splitter-collapsed"), page.splitter);
    page.splitter->Toggle();

    ok &= Save(folder, QStringLiteral("checklist"), page.checks);

    // The two-list window is built on the stack, given the page's dualDialog through
    // OyDualListDialog, and shown as an ordinary window so it can be grabbed.
    TOyDualListBoxF dual;
    dual.OyDualListDialog = &page.dualDialog;
    dual.show();
    ok &= QTest::qWaitForWindowExposed(&dual);
    ok &= Save(folder, QStringLiteral("duallist"), &dual);
    // Selects the first entry of the left list for a second picture that shows a selection.
    dual.ListBox1->item(0)->setSelected(true);
    ok &= Save(folder, QStringLiteral("duallist-selected"), &dual);
    return ok;
}
