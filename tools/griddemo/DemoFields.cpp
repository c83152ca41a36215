/*
 * Turns a list of FieldDesign records into fields on a dataset, one for each record in list order,
 * setting name, origin, caption, width and, for numeric and date-time fields, a display format.
 */
#include "DemoFields.h"

#include "DataSet.h"

using namespace platform;

namespace griddemo {

void CreateDesignedFields(TDataSet *dataset, const QString &originPrefix, std::initializer_list<FieldDesign> fields)
{
    for (const FieldDesign &d : fields) {
        TField *f = CreateFieldOfClass(d.cls, dataset);
        f->SetFieldName(QLatin1String(d.name));
        f->SetOrigin(originPrefix + QLatin1String(d.name));
        f->SetDisplayLabel(QString::fromUtf8(d.label));
        f->SetDisplayWidth(d.width);
        // A format given for any other field class is ignored.
        if (d.format) {
            if (auto *n = qobject_cast<TNumericField *>(f))
                n->SetDisplayFormat(QLatin1String(d.format));
            else if (auto *t = qobject_cast<TDateTimeField *>(f))
                t->SetDisplayFormat(QLatin1String(d.format));
        }
        // 60 matches the CUSTOMER column's VARCHAR(60) in the demo schema.
        if (qobject_cast<TStringField *>(f))
            f->SetSize(60);
        // The field joins the dataset only after all its properties are set.
        f->SetDataSet(dataset);
    }
}

} // namespace griddemo
