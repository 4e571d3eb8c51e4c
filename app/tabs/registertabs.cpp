/*
 * Registers the five tab classes by name so that saved files can recreate them, and maps each
 * tab's image index to a standard icon of the current style.
 */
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
    case imgTableTab: return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    case imgQueryTab: return style->standardIcon(QStyle::SP_FileDialogContentsView);
    case imgNewQueryTab: return style->standardIcon(QStyle::SP_FileDialogNewFolder);
    case imgConnectionTab: return style->standardIcon(QStyle::SP_DriveNetIcon);
    case imgTablesTab: return style->standardIcon(QStyle::SP_DirIcon);
    // Any other index, including the base class's 0, gets an empty icon.
    default: return {};
    }
}
