#pragma once

#include <QDialog>
#include <QList>

class QPushButton;
class TAnaFormF;
class TOYFormHeader;

/// The help menu: six topics, each button's tag the choice's number. Esc closes it
/// without a choice.
class TYardimPopup : public QDialog
{
    Q_OBJECT

public:
    explicit TYardimPopup(TAnaFormF *form);

    /// The chosen topic's tag (1 to 6); -1 when closed without one.
    int Durum = -1;

    /// Shows or hides the topics that exist only in Turkish (choices 2 and 6).
    void SetTurkishTopicsVisible(bool visible);

    /// The topic button of a choice (1 to 6); null for another number.
    QPushButton *Topic(int choice) const;

    TOYFormHeader *OYFormHeader1 = nullptr;

private:
    QList<QPushButton *> m_topics;
};
