#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class TOyGenelCmp;

/// The about box of a program: its name and version, the maker's contact block and an
/// optional warning line, shown modally by Execute.
class TOYAbout : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString About READ About)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString ProgramName READ ProgramName WRITE SetProgramName)
    Q_PROPERTY(QString ProgramVersion READ ProgramVersion WRITE SetProgramVersion)
    Q_PROPERTY(QStringList Team READ Team WRITE SetTeam)
    Q_PROPERTY(QString UyariMetni READ UyariMetni WRITE SetUyariMetni)

public:
    explicit TOYAbout(QObject *AOwner = nullptr);
    ~TOYAbout() override;

    QString About() const { return QStringLiteral("s1.04"); }
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &value) { FCaption = value; }
    QString ProgramName() const { return FProgramName; }
    void SetProgramName(const QString &value) { FProgramName = value; }
    QString ProgramVersion() const { return FProgramVersion; }
    void SetProgramVersion(const QString &value) { FProgramVersion = value; }
    /// The team's names; assigning copies them. They go to the dialog's hidden list.
    QStringList Team() const { return FTeam; }
    void SetTeam(const QStringList &value) { FTeam = value; }
    /// A warning shown at the bottom of the box when not empty.
    QString UyariMetni() const { return FUyariMetni; }
    void SetUyariMetni(const QString &value) { FUyariMetni = value; }

    /// Shows the about box modally, translated through the general component.
    Q_INVOKABLE void Execute();

    /// The general-services component that translates the box; the process-wide one
    /// when not set.
    QPointer<TOyGenelCmp> OyGenel;

private:
    QString FCaption;
    QString FProgramName;
    QString FProgramVersion;
    QStringList FTeam;
    QString FUyariMetni;
};
