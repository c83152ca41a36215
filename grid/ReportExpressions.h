#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

/// Kinds of a report expression's value.
enum class TQREvResultType { resInt, resDouble, resString, resBool, resError };

/// One value of a report expression: the kind and the field of that kind.
struct TQREvResult
{
    TQREvResultType Kind = TQREvResultType::resError;
    qint64 intResult = 0;
    double dblResult = 0;
    QString strResult;
    bool booResult = false;

    static TQREvResult Int(qint64 Value);
    static TQREvResult Float(double Value);
    static TQREvResult String(const QString &Value);
    static TQREvResult Bool(bool Value);
    /// The error value: its text is the error prefix "ERROR: " and the reason, if any.
    static TQREvResult Error(const QString &Reason = QString());
};

/// The prefix every error value's text starts with.
inline constexpr char16_t QREvErrorPrefix[] = u"ERROR: ";

/// A function of the report expression language: it gets its arguments evaluated.
class TQREvElementFunction
{
public:
    virtual ~TQREvElementFunction() = default;
    virtual TQREvResult Calculate(const QList<TQREvResult> &Args) = 0;
};

/// STRINGREPLACE(InputVal, OldVal, NewVal): every OldVal in InputVal replaced by
/// NewVal, case-sensitive; an empty OldVal leaves InputVal as it is.
class TQREvReplaceFunction : public TQREvElementFunction
{
public:
    TQREvResult Calculate(const QList<TQREvResult> &Args) override;
};

/// YAZIILE(InputVal [, ParaSimge [, KurusSimge [, Dil]]]): the amount in words through
/// the process-wide general component ("TR" Turkish, "AZR" Azerbaijani, else English).
class TQREvYaziIleFunction : public TQREvElementFunction
{
public:
    TQREvResult Calculate(const QList<TQREvResult> &Args) override;
};

/// One function of the library as the designer's expression builder lists it.
struct TQRFunctionEntry
{
    QString Name;
    QString Description;
    /// The first character is the builder's function group.
    QString ArgumentCode;
    QString Vendor;
    std::function<std::unique_ptr<TQREvElementFunction>()> Create;
};

/// The process-wide function library and global constants of report expressions. The
/// family's own functions and LineBreak are registered when it is first reached.
class TQRFunctionLibrary
{
public:
    /// Adds a function; a name already there (in any case) is replaced.
    void RegisterFunction(const TQRFunctionEntry &Entry);
    /// The function of Name without regard to case, or nullptr.
    const TQRFunctionEntry *Find(const QString &Name) const;
    const QList<TQRFunctionEntry> &Entries() const { return m_entries; }

    /// Defines a global constant by the text of its expression.
    void DefineConstant(const QString &Name, const QString &Expression);
    /// The expression text of a constant (any case), or a null string.
    QString ConstantExpression(const QString &Name) const;
    QStringList ConstantNames() const;

private:
    QList<TQRFunctionEntry> m_entries;
    QList<QPair<QString, QString>> m_constants;
};

/// The library every report uses.
TQRFunctionLibrary &QRFunctionLibrary();

/// Evaluates a report expression: string literals in apostrophes (a doubled one inside),
/// numbers, TRUE and FALSE, global constants, "+" and function calls. A fault in the text
/// or in a function gives the error value.
TQREvResult QREvaluate(const QString &Expression);
