#pragma once

class QAbstractItemView;
class QComboBox;

// Rows of item views as high as the font's line clip the marks above capitals: the dots
// of "Ö", "Ü" and "İ" vanish and "Ödendi" reads "Odendi". These give such views rows
// tall enough for the ink of the Turkish capitals.

/// Gives view's rows room for the marks above capitals (its delegate becomes one that
/// asks for that height).
void KeepMarksAboveCapitals(QAbstractItemView *view);
/// The same for the drop-down list of combo.
void KeepMarksAboveCapitals(QComboBox *combo);
