/*
 * Builds the modal hook that records message boxes and hands every other dialog to the given
 * handler.
 */
#include "dialogrecorder.h"

#include "foundation/msgbox.h"

#include <QMessageBox>

DialogRecorder::DialogRecorder(ModalHook otherDialogs)
    : m_other(std::move(otherDialogs))
    , m_hook([this](QDialog &dialog) {
        // The program's own box is checked before Qt's, and either records its caption and text
        // and returns MessageAnswer as the dialog's result.
        if (const auto *own = qobject_cast<const TdsMessageBox *>(&dialog)) {
            Messages << dialog.windowTitle() + QStringLiteral(": ") + own->Text();
            return MessageAnswer;
        }
        if (const auto *standard = qobject_cast<const QMessageBox *>(&dialog)) {
            Messages << dialog.windowTitle() + QStringLiteral(": ") + standard->text();
            return MessageAnswer;
        }
        return m_other ? m_other(dialog) : int(mrCancel);
    })
{
}
