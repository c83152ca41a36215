#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QGroupBox;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class TColumn;
class TImageList;
class TOYRXDBGrid;
class TOyDBTimeEdit;
class TOyGenelCmp;
class TOyPopup;
class TOyRxDBGridPopup;
class TsDBDateEdit;

namespace platform {
class IniFile;
class TDataSet;
} // namespace platform

/// Rights a host application may take from every grid's menu.
class TGridYetki
{
public:
    /// "Seçili Çıktı" is offered while set.
    bool SeciliCikti = true;
};

/// Where the column chooser goes: ListColumns list columns, Height pixels high, its top
/// at Top (screen coordinates); Below tells whether that is under the title row.
struct TColVisiblePlacement
{
    int ListColumns = 1;
    int Height = 0;
    int Top = 0;
    bool Below = true;
};

/// The one form behind all grids' context menu and auxiliary panels: the menu PopupGrid,
/// the column chooser, the footer's summary-type list, the date-and-time input and the
/// memo panel of in-cell editing, and the footer's glyphs. It is never shown itself; its
/// panels are lent to a pop-up or a modal dialog and come back afterwards. Grids keep
/// only guarded references to it.
class TK_OyRxDBGridGenelF : public QWidget
{
    Q_OBJECT

public:
    /// Height of one column-chooser item.
    static constexpr int ColItemHeight = 14;

    explicit TK_OyRxDBGridGenelF(QWidget *parent = nullptr);
    ~TK_OyRxDBGridGenelF() override;

    /// The process-wide pop-up component's OyGenel; without one (or when it has none)
    /// the process-wide general component.
    TOyGenelCmp *OyGenel() const;
    /// The process-wide pop-up component whose events the menu raises; nullptr when none.
    TOyRxDBGridPopup *OyRxDBGridPopup() const;

    // --- the context menu -----------------------------------------------------------------

    /// The context menu of every grid; opening it runs PopupGridPopup for the grid it
    /// opened on.
    QMenu *PopupGrid() const { return m_popupGrid; }
    /// The component the menu was last opened for (a grid, or any control using the
    /// menu); a grid's right click or menu key records it.
    QObject *PopupComponent() const;
    /// Names the component the menu opens for next, for a menu opened by hand.
    void SetPopupComponent(QObject *Component);
    /// The grid the menu was opened on; nullptr when it was no grid. Every command does
    /// nothing without one.
    TOYRXDBGrid *GetOyRxDbGrid() const;
    /// Prepares the items for the menu's grid: which show, the toggles' captions; then
    /// raises the pop-up component's OnShowPopup.
    void PopupGridPopup();
    /// The menu item (a submenu's too) of that object name; nullptr when none.
    QAction *MenuItem(const QString &Name) const;

    /// "GlbGridSettings.ini" in the general component's settings folder, keys in the
    /// section with the empty name: opened on first use (the menu opens it), kept with
    /// the form. Writers save it themselves. Without a general component it lives in
    /// memory only.
    platform::IniFile &GlobalIni();
    /// Whether GlobalIni has been opened.
    bool GlobalIniOpen() const { return bool(m_globalIni); }

    /// Whether a column takes values from a sheet: it has a field that is neither
    /// calculated nor read-only, and the column is not read-only.
    static bool ImportableColumn(const TColumn *Column);
    /// Whether the grid offers "Excel' den Aktar": not with the grid's Tag 7777, nor
    /// without an open dataset; else when some column is importable.
    static bool HasImportableColumn(const TOYRXDBGrid *Grid);

    /// The user's layout file name for the grid through the general component:
    /// GridDizini + form class ["_" + columns MD5] + "_" + name + OY_IniEkParam + Suffix.
    /// Empty without a general component.
    QString GridLayoutFileName(const TOYRXDBGrid *Grid, const QString &Suffix, bool WithMD5) const;
    /// The base name of the text, HTML and XML exports: the program folder's "TEMP/Temp".
    QString ExportBaseName() const;

    // Menu commands on the menu's grid; each does nothing without one. Failures other than
    // the silent abort are shown through the general component.

    /// Saves the layout (the MD5-named file when the grid's GridSaveMD5 is set).
    void TabloYerleiminiKaydet1Click();
    /// Loads the saved layout (always the plain name), then raises OnCustomize.
    void KayitliTabloYerlesiminiYukle1Click();
    /// Loads the as-designed layout ("_o"), then raises OnCustomize.
    void OrjinalTabloYerleiminiYukle1Click();
    /// The text export for a spreadsheet: kind 3 (Calc) when Sender is the "Open Office
    /// Aktar" item, else 1. OnExceleAktar comes first and may set the password.
    void ExceleAktar1Click(QObject *Sender);
    void HTMLyeAktar1Click();
    void XMLAktar1Click();
    void SeciliCikti1Click();
    /// Switches the grid's multi-select on and off.
    void CokluSecim1Click();
    /// Hands the grid the general component (when it has another), then customises.
    void Ozelletir1Click();
    void TabCustomize1Click();
    /// Shows or hides the summary footer.
    void AltToplamClick();
    void TamEkran1Click();
    /// The field list for translators: asks group and dataset names, writes the list
    /// into the program folder under the dataset's display name + ".txt" (in the ANSI
    /// code page). A name that would leave the folder is refused with a message.
    void AlanAl1Click();

    /// The translators' lines for the dataset's fields, captions from the grid's columns.
    static QStringList AlanListesi(const TOYRXDBGrid *Grid, platform::TDataSet *DataSet, const QString &Grup,
                                   const QString &GrupDisplay, const QString &DataSetAdi,
                                   const QString &DataSetDisplay);
    /// Folder + Name + ".txt"; empty when Name is blank or holds a path separator or "..".
    static QString AlanListesiDosyaAdi(const QString &Folder, const QString &Name);
    /// A text asked in an input box captioned with the form's caption; Default when the
    /// box is cancelled.
    QString InputBox(const QString &Prompt, const QString &Default = QString());

    // --- formatted workbook and import from a sheet (K_OyRxDBGridGenelExcel.cpp) -------

    /// "Excel'e Formatlı Aktar" on the menu's grid: the workbook goes to the first free
    /// "Temp<n>.XLS" of the program folder's "TEMP" and is opened; Detayli writes the
    /// grid's header, detail and subtotal grids too. Answers the file, empty when none.
    QString ExceleFormatliAktar(bool Detayli);
    /// Writes Grid's visible columns and records with their colours, fonts and decimals
    /// (and with Detayli its detail grids) to FileName. Raises the spreadsheet library's
    /// error when the file cannot be written.
    static void WriteFormattedWorkbook(TOYRXDBGrid *Grid, bool Detayli, const QString &FileName);
    /// The first of Base + "1" + Extension ... Base + "999" + Extension that can be
    /// written; a file a spreadsheet holds (".~lock.<name>#" beside it) and an existing
    /// file that cannot be opened are skipped; no file is left created. Empty when none
    /// can; throws, naming the file and the cause, when the folder takes no new file.
    static QString FreeExportFileName(const QString &Base, const QString &Extension, TOyGenelCmp *genel = nullptr);

    /// "Excel' den Aktar": lists the menu's grid's importable columns and shows the
    /// import panel in a modal dialog; "Tamam" appends a record per sheet row.
    void ExceldenAktar();
    /// The import panel, made on first use with its controls.
    QWidget *PanelExceldenAktar();
    class QLineEdit *FilenameEditExcel();
    class QSpinBox *SpinEditExcelPage();
    /// "Microsoft Office Excel" (MSExcel) and "Open Office" (OOExcel).
    class QRadioButton *RadioGroupExcelType(int Index);
    class QCheckBox *CheckBASLIK();
    QListWidget *ListBoxAktarimList();
    /// "Tamam" and "İptal" of the import panel.
    QPushButton *sBitBtnOY6();
    QPushButton *sBitBtnOY3();
    class TOyExcel *OyExcel1();
    /// "Tamam": imports the sheet into the grid whose columns are listed. A failure
    /// cancels the record being filled (those posted stay) and keeps the dialog open.
    void sBitBtnOY6Click();

    // --- graph reports: the report menu and the designer (K_OyRxDBGridGenelGrfRapor.cpp) --

    /// Connects "Grafik Raporu Önizleme", "Yeni Grafik Raporu Ekle", "Kayıtlı Grafik Raporu
    /// Tasarla" and "Grafik Raporu Sil" to their commands (once, however often called).
    void ConnectGrafikRaporMenu();
    /// The definition file of the grid's graph reports ("Graphics" in IniDizini).
    QString GrafikIniDosyaAdi(const class TOYRXDBGrid *Grid) const;
    /// The report commands on the menu's grid; each does nothing without one.
    void GrfEkleClick();
    void GrfOnizlemeClick();
    void GrfTasarlaClick();
    void GrfSilClick();
    /// Fills the designer from the report: the dataset's fields, the report's definition.
    void TasarimDoldur(class TOyGridGrfRapor *Rapor);
    /// Runs the designer on the report in a modal dialog; answers whether it was saved.
    bool GrafikRaporKaydet(class TOyGridGrfRapor *Rapor);
    /// The designer's OK checks in order; false after the failed one's message.
    bool GrafikRaporTamamKontrol();
    /// The report chosen in the list dialog titled "Grafik Raporu"; empty when cancelled.
    QString GrafikRaporSec(class TOyGridGrfRapor *Rapor);
    /// The designer's parts, made on first use.
    QWidget *PanelGrfRaporEkle();
    QWidget *PanelFieldList();
    QWidget *PanelGrfRapor();
    class QLineEdit *EditGrfAdi();
    class TOyFiltreComboBox *ComboBoxYatayField();
    class TOyFiltreComboBox *ComboBoxAnlzTipi();
    QWidget *TrhPanelAnaliz();
    QWidget *GrfHeaderPanel();
    QListWidget *ListBoxFieldList();
    QListWidget *ListBoxFieldListValue();
    QListWidget *ListBoxRaporlar();
    class TOyMemoryData *GrfRapor_M();
    TOYRXDBGrid *OYRXDBGrid1();
    /// "Kayıt Ekle", "Kayıt Sil", "Tamam" and "İptal" of the designer; "Tamam" of the list.
    QPushButton *GrfKayitEkle();
    QPushButton *GrfKayitSil();
    QPushButton *GrfTamam();
    QPushButton *GrfIptal();
    QPushButton *GrfRaporTamam();
    /// A double click on the designer grid's cell of that field (FIELD_NAME_STR,
    /// ISLEM_TURU_STR or COLOR_STR) of the current row.
    void GrfGridDblClick(const QString &FieldName);
    /// Writes the field list's current field into the row and closes the list.
    void GrfFieldListSec();
    /// The report the designer edits.
    QPointer<QObject> GccOyGridGrfRapor;
    /// Asks a colour for COLOR_STR (the colour dialog; tests answer it). False: cancelled.
    std::function<bool(QColor &Color)> ColorDialog1;

private:
    void BuildGrafikRapor();
    class TGrfDesigner *m_grf = nullptr;

private:
    void BuildExcelImport();
    QWidget *m_panelExcel = nullptr;
    QPointer<TOYRXDBGrid> m_importGrid;

public:
    /// Opens the column chooser of the grid under (else over) its title row; RowHeights
    /// is the title row's height, ColWidths is not used. Nothing for gptExcel grids.
    /// Closing it releases the grid's corner button and saves the grid's layout.
    void ColVisibleFormAc(TOYRXDBGrid *OyRxDbGrid, int ColWidths, int RowHeights);
    /// The chooser's list columns, height and top for Columns items below a grid whose
    /// client origin is at GridTop, with a title row TitleHeight high, on Screen. When no
    /// count fits below or above, one item per list column under the title row.
    static TColVisiblePlacement ColVisiblePlacement(int Columns, int GridTop, int TitleHeight, const QRect &Screen);
    /// Moves chooser item From (and its grid column) to the place of item To; a To
    /// outside the items moves it to the end.
    void MoveColumnItem(int From, int To);

    /// Opens the summary-type list under a footer box with MathType selected; a click
    /// closes the list and hands the chosen kind to OnChoose, which sets it on the box
    /// and recomputes the grid's footer.
    void SummaryTypeListAc(TOYRXDBGrid *Grid, QWidget *Box, int MathType, std::function<void(int MathType)> OnChoose);

    /// Index of the column-chooser item a drag started on.
    int MovingIndex = -1;
    /// Offers multi-select on every grid.
    bool CookluSecim = false;
    /// The grid of the open column chooser or summary-type list.
    QPointer<TOYRXDBGrid> GccOyRxDbGrid;
    /// The footer box whose summary-type list is open.
    QPointer<QWidget> OyFooterCalcEdit;
    TGridYetki GridYetki;

    QWidget *PanelColVisbleState() const { return m_panelColVisible; }
    QListWidget *CheckListBoxCol() const { return m_checkListBoxCol; }
    QTimer *TimerMOVE() const { return m_timerMove; }
    QWidget *PanelSummaryType() const { return m_panelSummaryType; }
    QListWidget *SummaryTypeList() const { return m_summaryTypeList; }
    QGroupBox *GroupDATE() const { return m_groupDate; }
    TsDBDateEdit *sDBDateEdit1() const { return m_dateEdit; }
    TOyDBTimeEdit *OyDBTimeEdit1() const { return m_timeEdit; }
    QPushButton *sButton1() const { return m_dateOk; }
    QWidget *PanelBLOB() const { return m_panelBlob; }
    /// A plain memo: the grid fills it from the field and writes an accepted text back.
    QPlainTextEdit *MemoBLOB() const { return m_memoBlob; }
    QPushButton *BtnOK() const { return m_blobOk; }
    TOyPopup *OyPopup1() const { return m_popup; }
    /// Footer glyphs: 0 sum, 1 average, 2 count, 3 maximum, 4 minimum, 5 none.
    TImageList *ImageList16() const { return m_images; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildMenu();
    QAction *AddItem(QMenu *menu, const char *name, const QString &caption, void (TK_OyRxDBGridGenelF::*command)());
    /// Runs a command on the menu's grid: nothing without one; a silent abort ends it,
    /// other failures are shown.
    void RunCommand(const std::function<void(TOYRXDBGrid *grid)> &command);
    void BuildColumnChooser();
    void BuildSummaryType();
    void BuildDateGroup();
    void BuildMemoPanel();
    void BuildImages();
    void ColumnChecked();
    void DragScroll();
    void PopupClosed();

    QMenu *m_popupGrid = nullptr;
    std::unique_ptr<platform::IniFile> m_globalIni;
    QWidget *m_panelColVisible = nullptr;
    QListWidget *m_checkListBoxCol = nullptr;
    QTimer *m_timerMove = nullptr;
    QWidget *m_panelSummaryType = nullptr;
    QListWidget *m_summaryTypeList = nullptr;
    QGroupBox *m_groupDate = nullptr;
    TsDBDateEdit *m_dateEdit = nullptr;
    TOyDBTimeEdit *m_timeEdit = nullptr;
    QPushButton *m_dateOk = nullptr;
    QWidget *m_panelBlob = nullptr;
    QPlainTextEdit *m_memoBlob = nullptr;
    QPushButton *m_blobOk = nullptr;
    TOyPopup *m_popup = nullptr;
    TImageList *m_images = nullptr;
    std::function<void(int)> m_onChooseSummary;
    bool m_dragging = false;
    bool m_filling = false;
    QPoint m_pressPos;
};

/// The process-wide pop-up form, made on first use; it lives until the application
/// quits, longer than any grid.
TK_OyRxDBGridGenelF *K_OyRxDBGridGenelF();
