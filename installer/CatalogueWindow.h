#pragma once

#include <QMainWindow>

class QTableWidget;

/// The start-up window: the family's products with their installed and release
/// versions, read from this computer.
class CatalogueWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit CatalogueWindow(QWidget *parent = nullptr);

    /// Reads every product's installed version again and refills the table.
    void Reload();

    QTableWidget *Table() const { return m_table; }

private:
    QTableWidget *m_table = nullptr;
};
