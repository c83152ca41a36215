/*
 * Lays the sort frame out at fixed pixel positions: a bold centred heading, then kSiraSayisi rows.
 * Each row is a bold, non-editable combo with a "Ters" check box beside it, both kept in the
 * arrays that ComboSIRA and CheckTERS index.
 */
#include "FR_FiltreSiralamaU.h"

#include "OyLangComboBox.h"

#include <QCheckBox>
#include <QLabel>

TFR_FiltreSiralama::TFR_FiltreSiralama(QWidget *owner) : TFrame(owner)
{
    setObjectName(QStringLiteral("FR_FiltreSiralama"));
    resize(242, 162);

    Label1 = new QLabel(QStringLiteral("Sıralanacak Alanlar"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setGeometry(0, 4, 242, 16);

    // Rows are 27 pixels apart from y = 24. The fifth row (i = 4) starts at 132, and its 22-pixel
    // combo ends at 154, inside the 162-pixel height.
    for (int i = 0; i < kSiraSayisi; ++i) {
        const int top = 24 + i * 27;
        auto *combo = new TOyLangComboBox(this);
        combo->setObjectName(QStringLiteral("ComboSIRA%1").arg(i + 1));
        combo->setEditable(false);
        combo->setFont(bold);
        combo->setGeometry(8, top, 170, 22);
        m_combos[size_t(i)] = combo;

        auto *check = new QCheckBox(QStringLiteral("Ters"), this);
        check->setObjectName(QStringLiteral("CheckTERS%1").arg(i + 1));
        check->setGeometry(186, top + 2, 52, 18);
        m_checks[size_t(i)] = check;
    }
    setMinimumSize(242, 162);
}
