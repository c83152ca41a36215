#pragma once

#include "TFrame.h"

#include <array>

class QCheckBox;
class QLabel;
class TOyLangComboBox;

/// The sort frame of list forms: five sort fields, each a combo of field captions
/// (their origins in FieldList, the empty choice first) with a "Ters" (descending)
/// box. The general-services component fills, stores and reads it by the names of its
/// controls, "ComboSIRA1".."ComboSIRA5" and "CheckTERS1".."CheckTERS5".
class TFR_FiltreSiralama : public TFrame
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TFR_FiltreSiralama(QWidget *owner = nullptr);

    static constexpr int kSiraSayisi = 5;

    QLabel *Label1 = nullptr;
    /// Combo i of the five (0-based), named "ComboSIRA" + (i + 1).
    TOyLangComboBox *ComboSIRA(int i) const { return m_combos.at(i); }
    /// Check box i of the five (0-based), named "CheckTERS" + (i + 1).
    QCheckBox *CheckTERS(int i) const { return m_checks.at(i); }

private:
    std::array<TOyLangComboBox *, kSiraSayisi> m_combos{};
    std::array<QCheckBox *, kSiraSayisi> m_checks{};
};
