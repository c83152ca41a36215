#pragma once

#include <QDir>
#include <QWidget>

// The list-form controls of the library on one page: filters with the condition they
// answer, the pop-up host, the data-aware time edit and combo box on a memory table,
// progress bars, the splitter, the check list and the two-list dialog.

/// The page, a window of its own.
QWidget *CreateListControlsPage();

/// Saves a picture of each of the page's controls in its states to folder; false when
/// one could not be written.
bool SaveListControlsScreenshots(const QDir &folder);
