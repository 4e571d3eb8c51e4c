/*
 * Runs the operation, catching only Exception and returning its message.
 */
#include "errormessage.h"

#include "platform/core/exceptions.h"

QString ErrorOf(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const Exception &e) {
        return e.message();
    }
    return QString();
}
