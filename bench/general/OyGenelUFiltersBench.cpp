// Collecting a list form's conditions: 500 filter controls of one group (a tenth of
// them in frames, every other one filled in) through the filter framework, beside a
// bare findChildren walk that asks each text filter directly.

#include "OyGenelU.h"

#include "../controls/BenchApplication.h"
#include "TFrame.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kControls = 500;

const QString &Group()
{
    static const QString group = QStringLiteral("A");
    return group;
}

// The form: text, number and combo filters in turn, every tenth in a frame of its own.
std::unique_ptr<QWidget> MakeForm()
{
    BenchApplication();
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

void BM_FFormSQLKodAktar(benchmark::State &state)
{
    const auto form = MakeForm();
    TOyGenelCmp genel;
    qsizetype size = 0;
    for (auto _ : state) {
        const QString sql = genel.FFormSQLKodAktar(nullptr, form.get(), Group());
        size = sql.size();
        benchmark::DoNotOptimize(sql);
    }
    state.counters["chars"] = double(size);
    state.SetItemsProcessed(state.iterations() * kControls);
}

// The anchor: every widget of the form found by Qt, each filter asked directly.
void BM_BareFindChildrenWalk(benchmark::State &state)
{
    const auto form = MakeForm();
    qsizetype size = 0;
    for (auto _ : state) {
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
        size = sql.size();
        benchmark::DoNotOptimize(sql);
    }
    state.counters["chars"] = double(size);
    state.SetItemsProcessed(state.iterations() * kControls);
}

BENCHMARK(BM_FFormSQLKodAktar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareFindChildrenWalk)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
