#pragma once

#include "TsPanel.h"

#include <QPointer>

class QLabel;
class TOyGenelCmp;

/// The wait panel "PanelFILTRE" a list form shows while its query runs: 300 × 74, a
/// navy 14-point label filling it with the message centred.
class TPanelFiltreA : public TsPanel
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TPanelFiltreA(QWidget *AOwner = nullptr);

    /// The message label; a child of the panel, so it goes with it.
    QLabel *Label1 = nullptr;
    /// The general-services component that made the panel (not owned).
    QPointer<TOyGenelCmp> OyGenel;
};
