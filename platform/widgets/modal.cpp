/*
 * Keeps one process-wide hook that, when set, answers each dialog passed to ExecModal instead of
 * exec.
 */
#include "platform/widgets/modal.h"

namespace {

ModalHook &currentHook()
{
    static ModalHook hook;
    return hook;
}

} // namespace

ModalHook SetModalHook(ModalHook hook)
{
    ModalHook previous = std::move(currentHook());
    currentHook() = std::move(hook);
    return previous;
}

int ExecModal(QDialog &dialog)
{
    if (const ModalHook &hook = currentHook()) {
        // Stored on the dialog, so result() reports the hook's answer as after exec.
        dialog.setResult(hook(dialog));
        return dialog.result();
    }
    return dialog.exec();
}
