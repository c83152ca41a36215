#pragma once

#include "MemTable.h"

/// The family's memory table. It adds nothing of its own: forms make it by this class
/// name and code tells memory tables apart by it.
class TOyMemoryData : public platform::TJvMemoryData
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TOyMemoryData(QObject *owner = nullptr) : platform::TJvMemoryData(owner) {}
};
