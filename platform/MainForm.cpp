/*
 * Keeps the main form in a function-local static QPointer, so readers get null once that widget is
 * destroyed.
 */
#include "MainForm.h"

#include <QPointer>
#include <QWidget>

namespace platform {

namespace {

QPointer<QWidget> &MainFormReference()
{
    static QPointer<QWidget> form;
    return form;
}

} // namespace

QWidget *MainForm()
{
    return MainFormReference().data();
}

void SetMainForm(QWidget *form)
{
    MainFormReference() = form;
}

} // namespace platform
