#include "app/mainform.h"

#include "platform/widgets/application.h"

int main(int argc, char *argv[])
{
    TApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvel Databas Rezovuzi"));
    QApplication::setApplicationVersion(QStringLiteral(TARVEL_VERSION));

    TMainForm mainForm;
    mainForm.show();
    return application.exec();
}
