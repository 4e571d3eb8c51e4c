/*
 * Catches exceptions escaping event delivery: a silent abort is dropped, and other errors appear
 * in a modal critical box titled with the application's name.
 */
#include "platform/widgets/application.h"

#include "platform/core/exceptions.h"
#include "platform/widgets/modal.h"

#include <QMessageBox>

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        ShowException(e.message());
    } catch (const std::exception &e) {
        ShowException(QString::fromLocal8Bit(e.what()));
    }
    // Reached only after a caught exception; the event then counts as not handled.
    return false;
}

void TApplication::ShowException(const QString &message)
{
    QMessageBox box(QMessageBox::Critical, applicationName(), message, QMessageBox::Ok);
    ExecModal(box);
}
