#include "app/tabs/registertabs.h"

#include "app/tabs/infotabs.h"
#include "app/tabs/querytab.h"
#include "app/tabs/tabletab.h"
#include "platform/streaming/classregistry.h"

#include <QApplication>
#include <QStyle>

void RegisterTabClasses()
{
    RegisteredClasses().Register<TQueryTab>();
    RegisteredClasses().Register<TNewQueryTab>();
    RegisteredClasses().Register<TTableTab>();
    RegisteredClasses().Register<TTablesTab>();
    RegisteredClasses().Register<TConnectionTab>();
}

QIcon TabIcon(int imageIndex)
{
    const QStyle *style = QApplication::style();
    switch (imageIndex) {
    case 7: return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    case 10: return style->standardIcon(QStyle::SP_FileDialogContentsView);
    case 13: return style->standardIcon(QStyle::SP_FileDialogNewFolder);
    case 26: return style->standardIcon(QStyle::SP_DriveNetIcon);
    case 27: return style->standardIcon(QStyle::SP_DirIcon);
    default: return {};
    }
}
