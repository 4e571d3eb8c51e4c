#include "app/mainform.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvel Databas Rezovuzi"));
    QApplication::setApplicationVersion(QStringLiteral(TARVEL_VERSION));

    TMainForm mainForm;
    mainForm.show();
    return application.exec();
}
