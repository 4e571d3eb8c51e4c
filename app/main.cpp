/*
 * Starts the program. It reads the local time zone before the application object exists, then
 * shows a splash screen. After that it builds and shows the main window, which is handed the
 * splash, and runs the event loop.
 */
#include "app/mainform.h"
#include "app/splashform.h"

#include "platform/core/sysutils.h"
#include "platform/widgets/application.h"

int main(int argc, char *argv[])
{
    ReadLocalTimeZoneOnce();
    TApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvel Databas Rezovuzi"));
    QApplication::setApplicationVersion(QStringLiteral(TARVEL_VERSION));

    auto *splash = new TSplashForm;
    splash->show();
    // Painting the splash and processing events now makes it visible while the main window is
    // still being built.
    splash->repaint();
    QApplication::processEvents();

    TMainForm mainForm;
    mainForm.SetSplash(splash);
    mainForm.show();
    return application.exec();
}
