#include "OyGridColumns.h"

#include <QDialog>

namespace {

TGridFullScreenFactory &RegisteredFactory()
{
    static TGridFullScreenFactory factory;
    return factory;
}

} // namespace

void SetGridFullScreenFactory(TGridFullScreenFactory Factory)
{
    RegisteredFactory() = std::move(Factory);
}

const TGridFullScreenFactory &GridFullScreenFactory()
{
    return RegisteredFactory();
}
