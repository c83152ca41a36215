#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

/// The comparison of a structured filter criterion.
namespace OyFiltreUtils {
Q_NAMESPACE
enum TOyFilterServiceCompOperator {
    afcoEqual,
    afcoGreater,
    afcoLess,
    afcoGreaterAndEqual,
    afcoLessAndEqual,
    afcoNotEqual,
    afcoLike1,
    afcoNotLike1,
    afcoLike2,
    afcoNotLike2,
    afcoIsNull,
    afcoIsNotNull,
    afcoEmpty,
    afcoSQLCode
};
Q_ENUM_NS(TOyFilterServiceCompOperator)
} // namespace OyFiltreUtils

using TOyFilterServiceCompOperator = OyFiltreUtils::TOyFilterServiceCompOperator;
using enum OyFiltreUtils::TOyFilterServiceCompOperator;

/// A filter condition handed over in parts rather than as SQL text: a filter service
/// builds its own query from it. The receiver owns it.
class TOyFilterServiceCriteria
{
public:
    QString FieldName;
    TOyFilterServiceCompOperator CompOperator = afcoEqual;
    QStringList Values;
};

/// The structured form of a filter control's condition.
class IOyFilterService
{
public:
    virtual ~IOyFilterService() = default;
    /// The criterion of the control for FilterGroup; nullptr when it has none (another
    /// group, nothing entered). FieldName, when not empty, replaces the control's field.
    virtual std::unique_ptr<TOyFilterServiceCriteria> GetFilterCodeEx(const QString &FieldName,
                                                                      const QString &FilterGroup) = 0;
};

#define IOyFilterService_iid "{3841D802-C5BD-4B4E-8B74-DAA0D20D11DE}"
Q_DECLARE_INTERFACE(IOyFilterService, IOyFilterService_iid)
