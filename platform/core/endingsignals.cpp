/*
 * Saves the disposition of each ending signal on construction, and on destruction puts it back
 * wherever the handler or flags changed in between.
 */
#include "platform/core/endingsignals.h"

#include <cstddef>

namespace {

bool sameDisposition(const struct sigaction &a, const struct sigaction &b)
{
    return a.sa_handler == b.sa_handler && a.sa_flags == b.sa_flags;
}

} // namespace

KeepEndingSignals::KeepEndingSignals()
{
    for (std::size_t i = 0; i < Signals.size(); ++i)
        ::sigaction(Signals[i], nullptr, &m_saved[i]);
}

KeepEndingSignals::~KeepEndingSignals()
{
    for (std::size_t i = 0; i < Signals.size(); ++i) {
        struct sigaction now {};
        // The signal mask is not compared, so a change to the mask alone is not undone.
        if (::sigaction(Signals[i], nullptr, &now) == 0 && !sameDisposition(now, m_saved[i]))
            ::sigaction(Signals[i], &m_saved[i], nullptr);
    }
}
