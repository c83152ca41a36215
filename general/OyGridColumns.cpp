#include "OyGridColumns.h"

#include <QDialog>

namespace {

TGridFullScreenFactory &Factory()
{
    static TGridFullScreenFactory factory;
    return factory;
}

} // namespace

void SetGridFullScreenFactory(TGridFullScreenFactory Factory_)
{
    Factory() = std::move(Factory_);
}

const TGridFullScreenFactory &GridFullScreenFactory()
{
    return Factory();
}
