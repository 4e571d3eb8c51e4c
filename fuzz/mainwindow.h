#pragma once

// The program's main window over a data folder of its own (below a scratch
// XDG_DATA_HOME), with every dialog answered in place of the user: message
// boxes with OK, the connection dialog by its OK button, anything else by
// Cancel. No check for a newer version is made.

#include "fuzzsupport.h"

#include "app/datapath.h"
#include "app/mainform.h"
#include "app/tabs/registertabs.h"
#include "app/updatecheck.h"
#include "data/connection/connection.h"
#include "data/connection/defineconnectionform.h"
#include "foundation/fileutils.h"
#include "platform/widgets/modal.h"

#include <QPushButton>

#include <cstdio>
#include <cstdlib>

namespace Fuzz {

// The name of the saved connection the input becomes.
inline const QString SavedName = QStringLiteral("fuzz");

inline int AnswerDialog(QDialog &dialog)
{
    if (auto *form = qobject_cast<TDefineConnectionForm *>(&dialog)) {
        if (form->btnOk->isEnabled())
            form->btnOk->click();
        return form->result();
    }
    return dialog.inherits("TdsMessageBox") || dialog.inherits("QMessageBox") ? int(mrOk) : int(mrCancel);
}

// The window, made on the first call; its data folder emptied on every call.
inline TMainForm &MainWindow()
{
    static TMainForm *form = [] {
        const QString home = ProcessFolder() + QStringLiteral("home");
        qputenv("XDG_DATA_HOME", home.toLocal8Bit());
        StartApplication();
        SetUpdateHost(QString());
        RegisterConnections();
        RegisterTabClasses();
        SetModalHook(&AnswerDialog);
        EnsureDataFolder();
        return new TMainForm;
    }();
    for (const QString &folder : {GetDataPath(), GetHistoryPath()}) {
        QDir dir(folder);
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
            dir.remove(name);
    }
    return *form;
}

inline QString SavedFile()
{
    return GetDataPath() + SavedName + QStringLiteral(".tvlnk");
}

inline void WriteSaved(const QByteArray &bytes)
{
    QFile file(SavedFile());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        abort();
}

inline QByteArray ReadSaved()
{
    QFile file(SavedFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Stops the run with the two versions of a file that had to be the same.
inline void Differ(const char *what, const QByteArray &first, const QByteArray &second)
{
    std::fprintf(stderr, "%s\n--- first\n%s\n--- second\n%s\n", what, first.constData(), second.constData());
    abort();
}

} // namespace Fuzz
