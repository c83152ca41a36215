// Collecting a list form's conditions: 500 filter controls of one group (a tenth of
// them in frames, every other one filled in) through the filter framework, beside a
// bare findChildren walk that asks each filter directly; 20 collections a run.

#include "OyGenelU.h"

#include "../controls/BenchApplication.h"
#include "BenchSupport.h"
#include "TFrame.h"

#include <memory>

namespace {

constexpr int kControls = 500;
constexpr int kCollections = 20;

const QString &Group()
{
    static const QString group = QStringLiteral("A");
    return group;
}

// The form: text, number and combo filters in turn, every tenth in a frame of its own.
std::unique_ptr<QWidget> MakeForm()
{
    auto form = std::make_unique<QWidget>();
    for (int i = 0; i < kControls; ++i) {
        QWidget *parent = form.get();
        if (i % 10 == 0)
            parent = new TFrame(form.get());
        const QString field = QStringLiteral("F%1").arg(i);
        const bool filled = i % 2 == 0;
        switch (i % 3) {
        case 0: {
            auto *edit = new TOyFiltreEdit(parent);
            edit->F_FieldName = field;
            edit->F_FiltreGrubu = Group();
            if (filled)
                edit->SetText(QStringLiteral("ab,cd"));
            break;
        }
        case 1: {
            auto *number = new TOyFiltreCalcEdit(parent);
            number->F_FieldName = field;
            number->F_FilterType = dftBuyukEsit;
            number->F_FiltreGrubu = Group();
            if (filled)
                number->SetValue(i);
            break;
        }
        default: {
            auto *combo = new TOyFiltreComboBox(parent);
            combo->addItems({QString(), QStringLiteral("X")});
            combo->F_FieldName = field;
            combo->F_FiltreGrubu = Group();
            if (filled)
                combo->setCurrentIndex(1);
            break;
        }
        }
    }
    return form;
}

// Every widget of the form found by Qt, each filter asked directly.
QString BareWalk(QWidget *form)
{
    QString sql;
    for (QWidget *w : form->findChildren<QWidget *>()) {
        QString code;
        if (auto *edit = qobject_cast<TOyFiltreEdit *>(w))
            code = edit->GetFilterCode(QString(), Group());
        else if (auto *number = qobject_cast<TOyFiltreCalcEdit *>(w))
            code = number->GetFilterCode(QString(), Group());
        else if (auto *combo = qobject_cast<TOyFiltreComboBox *>(w))
            code = combo->GetFilterCode(QString(), Group());
        if (!code.trimmed().isEmpty())
            sql += code + QStringLiteral("\r\n");
    }
    return sql;
}

} // namespace

int main()
{
    using benchsupport::Run;
    BenchApplication app;
    const auto form = MakeForm();
    TOyGenelCmp genel;
    // Half the controls are filled in: the conditions must name their fields.
    const auto check = [](Run &run, const QString &sql) {
        if (!sql.contains(QStringLiteral("F0")) || !sql.contains(QStringLiteral("F498")))
            run.Fail("the filled-in conditions are missing");
    };
    benchsupport::Compare(
        "collect the conditions of 500 filter controls, 20 times", "TOyGenelCmp::FFormSQLKodAktar",
        [&](Run &run) {
            QString sql;
            for (int i = 0; i < kCollections; ++i)
                sql = genel.FFormSQLKodAktar(nullptr, form.get(), Group());
            check(run, sql);
        },
        "findChildren walk asking each filter", [&](Run &run) {
            QString sql;
            for (int i = 0; i < kCollections; ++i)
                sql = BareWalk(form.get());
            check(run, sql);
        });
    return benchsupport::ExitCode();
}
