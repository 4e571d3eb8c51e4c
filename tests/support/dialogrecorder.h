#pragma once

#include "platform/widgets/modal.h"

#include <QStringList>

#include <functional>

// Answers every modal window shown while it lives. Message boxes (the
// program's own and the application's error box) are recorded as
// "Caption: text" and answered with MessageAnswer; any other dialog goes to
// the handler given, which fills it in and returns its result (Cancel when
// there is no handler).
class DialogRecorder
{
public:
    explicit DialogRecorder(ModalHook otherDialogs = {});

    QStringList Messages;
    int MessageAnswer = mrOk;

private:
    ModalHook m_other;
    ScopedModalHook m_hook;
};
