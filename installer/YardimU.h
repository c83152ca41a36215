#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class TAnaFormF;
class TOYFormHeader;

/// The help text window: important notes on installing, in Turkish, or in English when
/// ShowEnglish is called. "Tamam" and Esc close it.
class TYardimF : public QDialog
{
    Q_OBJECT

public:
    explicit TYardimF(TAnaFormF *form);

    /// Shows the English text in place of the Turkish one.
    void ShowEnglish();

    /// The help texts.
    static QString TurkishText();
    static QString EnglishText();

    TOYFormHeader *OYFormHeader1 = nullptr;
    /// The Turkish text (shown) and the English one (hidden).
    QPlainTextEdit *MemoTurkce = nullptr;
    QPlainTextEdit *MemoEnglish = nullptr;
    QPushButton *ButtonTamam = nullptr;
};
