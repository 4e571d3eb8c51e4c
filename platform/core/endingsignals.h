#pragma once

#include <array>

#include <signal.h>

// Keeps what the program does on the signals that end it (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT) across a call into a client library: whatever the call
// sets up for them is undone when the object goes. Firebird's client, on its
// first call, puts in handlers of its own that answer SIGINT and SIGTERM by
// shutting the library down and leave the program running; with the
// program's own dispositions back, such a signal ends the program as before
// and the library stays usable.
class KeepEndingSignals
{
public:
    KeepEndingSignals();
    ~KeepEndingSignals();
    KeepEndingSignals(const KeepEndingSignals &) = delete;
    KeepEndingSignals &operator=(const KeepEndingSignals &) = delete;

    static constexpr std::array<int, 4> Signals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

private:
    std::array<struct sigaction, Signals.size()> m_saved{};
};
