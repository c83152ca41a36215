#pragma once

#include <QObject>
#include <QStringList>

class IOyGenelServices;

/// Lets the user distribute entries between two lists in a modal form.
class TOyDualListDialog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList List1 MEMBER List1)
    Q_PROPERTY(QStringList List2 MEMBER List2)
    Q_PROPERTY(QString Label1Caption MEMBER Label1Caption)
    Q_PROPERTY(QString Label2Caption MEMBER Label2Caption)
    Q_PROPERTY(QString Caption_BtnOK MEMBER Caption_BtnOK)
    Q_PROPERTY(QString Caption_BtnCnc MEMBER Caption_BtnCnc)
    Q_PROPERTY(QString Title MEMBER Title)

public:
    explicit TOyDualListDialog(QObject *owner = nullptr) : QObject(owner) {}

    /// The left and the right entries.
    QStringList List1, List2;
    QString Label1Caption = QStringLiteral("Tamam");
    QString Label2Caption = QStringLiteral("Iptal");
    /// Empty keeps the buttons' own "Tamam" and "İptal".
    QString Caption_BtnOK, Caption_BtnCnc;
    QString Title;
    /// The general-services component that translates the form; the process-wide one
    /// when not set (untranslated without any).
    IOyGenelServices *OyGenel = nullptr;

    /// Shows the form modally; on OK List1 and List2 take the two lists. True for OK.
    Q_INVOKABLE bool Execute();
};
