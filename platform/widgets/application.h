#pragma once

#include <QApplication>

// The application object. An error that leaves an event handler uncaught is
// shown in the standard error box with the application's title; a silent
// abort ends its operation without a message.
class TApplication : public QApplication
{
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Shows an error that nobody caught (also used outside event handlers).
    static void ShowException(const QString &message);
};
