#pragma once

#include <QDialog>

#include <functional>

// What a modal window answers, as its buttons and callers count it.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8
};

// Answers a modal dialog in place of the user: it may fill the dialog's
// controls, and returns the modal result. Tests install one so that no
// dialog ever waits for input.
using ModalHook = std::function<int(QDialog &dialog)>;

// Installs the hook (an empty one removes it) and returns the previous one.
ModalHook SetModalHook(ModalHook hook);

// Shows the dialog modally and returns its result; with a hook installed,
// the hook answers instead. Every modal window of the program goes through here.
int ExecModal(QDialog &dialog);

// Installs a hook for the lifetime of a scope.
class ScopedModalHook
{
public:
    explicit ScopedModalHook(ModalHook hook) : m_previous(SetModalHook(std::move(hook))) {}
    ~ScopedModalHook() { SetModalHook(std::move(m_previous)); }
    ScopedModalHook(const ScopedModalHook &) = delete;
    ScopedModalHook &operator=(const ScopedModalHook &) = delete;

private:
    ModalHook m_previous;
};
