// Saved connection files as the connection list and the connection dialog
// read them: listed (kind, parameters, description), then edited with OK
// and nothing changed, twice. The second edit must write what the first
// wrote: an edit that changes nothing loses nothing.

#include "mainwindow.h"

#include <QTreeWidget>

namespace {

// Edits the only saved connection with OK; false when it is not listed.
bool editWithOk(TMainForm &form)
{
    form.LoadConnectionList();
    if (form.eFiles->topLevelItemCount() == 0)
        return false;
    form.eFiles->setCurrentItem(form.eFiles->topLevelItem(0));
    Fuzz::Try([&] { form.acEditConnectionExecute(); });
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TMainForm &form = Fuzz::MainWindow();
    Fuzz::WriteSaved(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!editWithOk(form))
        return 0;
    const QByteArray first = Fuzz::ReadSaved();
    if (!editWithOk(form))
        Fuzz::Differ("the edited file is no longer listed", first, Fuzz::ReadSaved());
    const QByteArray second = Fuzz::ReadSaved();
    if (second != first)
        Fuzz::Differ("an edit without a change changed the saved file", first, second);
    return 0;
}
