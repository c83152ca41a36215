#pragma once

#include <QWidget>

// A frame: a widget designed once and placed on many forms. It holds its own
// components: a walk over a form lists the frame and enters it at its place
// (platform::ComponentsInOrderWithFrames), never mixing its children into the form's.
class TFrame : public QWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TFrame(QWidget *owner = nullptr);
};
