#pragma once

#include <QString>
#include <QWidget>

class QGroupBox;
class TOYRXDBGrid;
class TOyMemoryData;
class TOySplitter;
class TsBitBtnOY;
class TsDBMemo;
namespace platform {
class TDataSet;
class TDataSource;
} // namespace platform

/// "Script Log": the entries scripts write with AddLogScr, numbered from 1, with the time
/// each was logged; the message of the current entry shows below the list. At most one
/// such window lives in the process; closing it frees it, so the next entry opens a new,
/// empty one.
class TF_LogScrF : public QWidget
{
    Q_OBJECT

public:
    explicit TF_LogScrF(QWidget *parent = nullptr);
    ~TF_LogScrF() override;

    /// Appends an entry. The list follows the new entry when it stood on the last one;
    /// otherwise it stays where the user left it.
    void AddLogScr(const QString &ALogType, const QString &ALogMsg);

    /// The log table: BLKODU (number), LOG_TYPE, LOG_TIME (time of day), LOG_MSG.
    TOyMemoryData *Log_M() const { return m_log; }
    TOYRXDBGrid *DBGrid1() const { return m_grid; }
    TOySplitter *OySplitter1() const { return m_splitter; }
    QGroupBox *GroupBox1() const { return m_group; }
    TsDBMemo *DBMemo1() const { return m_memo; }
    /// "Temizle": empties the table.
    TsBitBtnOY *BtnTemizle() const { return m_clear; }

    /// The process-wide window; nullptr while none is open.
    static TF_LogScrF *Instance();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    /// A new record gets the time and the next number.
    void LogAfterInsert(platform::TDataSet *DataSet);

    TOyMemoryData *m_log;
    platform::TDataSource *m_source;
    TOYRXDBGrid *m_grid;
    TOySplitter *m_splitter;
    QGroupBox *m_group;
    TsDBMemo *m_memo;
    TsBitBtnOY *m_clear;
    bool m_centred = false;
};

/// Opens the process-wide log window when none is open, shows it and appends the entry.
void AddLogScr(const QString &ALogType, const QString &ALogMsg);
