#pragma once
// A text a host routine builds piece by piece under the run's bounds.

#include "PasRuntime.h"

#include <QString>

#include <algorithm>

namespace pas {

/// The room of the text counts against the memory bound before it grows (EOutOfMemory
/// past it, the text as it was), and a stop of the run is noticed every few thousand
/// pieces. The room goes back to the bound with the builder: a routine answers the text
/// before that, and the answer counts it again.
class BoundedText {
public:
    void append(QStringView piece)
    {
        CheckStopEvery(m_steps);
        if (m_text.size() + piece.size() > m_text.capacity()) {
            // it grows by doubling, so that long texts are not copied again and again
            const qsizetype room = std::max(m_text.capacity() * 2, m_text.size() + piece.size());
            m_held.grow(static_cast<size_t>(room - m_text.capacity()) * sizeof(QChar));
            m_text.reserve(room);
        }
        m_text += piece;
    }
    const QString &text() const { return m_text; }

private:
    QString m_text;
    MemoryReservation m_held;
    uint32_t m_steps = 0;
};

} // namespace pas
