// The text table wizard's preview of a file: the file type detected, the
// breaks of a fixed-width file guessed and its columns built, the columns of
// a delimited file measured, each view painted and clicked as the wizard's
// pages do. The first byte picks the header line, CSV quoting, another
// delimiter, the scroll position and where the clicks land; the rest is the
// file.

#include "fuzzsupport.h"
#include "fuzz/scratchfile.h"

#include "data/files/txtwizard.h"

#include <QImage>
#include <QMouseEvent>

namespace {

void paint(TTxtWizard &preview, int mode)
{
    preview.SetViewMode(mode);
    QImage image(preview.size(), QImage::Format_RGB32);
    preview.render(&image);
}

void click(TTxtWizard &preview, int x)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, preview.HeaderHeight() / 2), QPointF(x, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&preview, &press);
}

void names(TTxtWizard &preview)
{
    for (int i = 0; i < preview.Columns().size(); ++i)
        preview.ColumnName(i, preview.Columns().at(i).Name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::StartApplication();
    if (size == 0)
        return 0;
    static const ScratchFile file(QStringLiteral("preview.txt"));
    file.write(data + 1, size - 1);
    const quint8 flags = data[0];

    TTxtWizard preview;
    preview.resize(320, 120);
    try {
        preview.LoadFile(file.fileName());
    } catch (const Exception &) {
        return 0;
    }
    const int type = preview.DetectFileType();
    preview.SetHasHeader(flags & 1);
    preview.SetLeftChar((flags >> 4) & 3);
    preview.SetTopLine((flags >> 6) & 1);
    const int clickX = (flags >> 1) * 7;

    // fixed width: breaks guessed and clicked, columns built
    preview.ResetBreaks();
    preview.GuessBreaks();
    paint(preview, 1);
    click(preview, clickX);
    click(preview, clickX / 3);
    preview.BuildFixedColumns();
    names(preview);
    paint(preview, 3);
    click(preview, clickX);

    // delimited: columns measured
    preview.ResetBreaks();
    preview.SetCsvFormat(flags & 2);
    if (type != 2 || (flags & 4))
        preview.SetDelimiterChar(QLatin1Char(flags & 8 ? ',' : '\t'));
    paint(preview, 2);
    preview.MeasureColumns();
    names(preview);
    paint(preview, 4);
    click(preview, clickX);
    preview.SetHasHeader(!(flags & 1));
    preview.MeasureColumns();
    names(preview);
    paint(preview, 0);
    return 0;
}
