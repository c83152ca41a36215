#pragma once

#include <QObject>

/// The side a control keeps to in its parent, or a pop-up keeps to beside a control.
namespace OyAlign {
Q_NAMESPACE
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
Q_ENUM_NS(TAlign)
} // namespace OyAlign

using TAlign = OyAlign::TAlign;
using enum OyAlign::TAlign;
