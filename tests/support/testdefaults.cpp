// What every test starts with, before its first window: no test reaches the
// network, so the check for a newer version is off unless a test sets a
// server of its own.
#include "app/updatecheck.h"

#include <QCoreApplication>

namespace {

void noUpdateCheck()
{
    SetUpdateHost(QString());
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(noUpdateCheck)
