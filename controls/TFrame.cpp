/*
 * The constructor only hands owner to QWidget as the Qt parent.
 */
#include "TFrame.h"

TFrame::TFrame(QWidget *owner) : QWidget(owner) {}
