// The value editor with large values, headless on the offscreen screen. For
// each mode a value of about N MB (10 by default) sits in a memory dataset:
// plain text, compact XML, rich text, and a picture of 4000 x 3000 pixels.
// Timed, best of three: the editor opened on the value until it is shown,
// and OK after a one-character edit until the field holds the new value (for
// the picture: OK after the picture was loaded from a PNG file, which
// encodes it as JPEG). Beside them the reference tools on the same value: xmllint
// --format (laying out the XML), unrtf --text (reading the RTF), and cjpeg
// (encoding the picture as JPEG).
//
//   bench_valueeditor [--megabytes N]
//
// Times are CPU seconds (of this process; of the tool's process), which a
// busy machine disturbs less than the clock.
// Targets: opening and storing each within 2 s, and within 3x the reference
// tool's time where there is one. Exits non-zero when a target is missed.

#include "benchcommon.h"
#include "app/dialogs/editform.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/fields.h"
#include "platform/dataset/memorydataset.h"
#include "platform/widgets/modal.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextEdit>

#include <cstdio>
#include <ctime>

#include <sys/resource.h>

namespace {

double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

double childrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Timing
{
    double open = 1e9;
    double store = 1e9;
};

QByteArray memoValue(qint64 bytes)
{
    QByteArray text;
    text.reserve(bytes + 100);
    for (int line = 0; text.size() < bytes; ++line)
        text += "Line " + QByteArray::number(line) + " of a long text value, with some words in it.\r\n";
    return text;
}

QByteArray xmlValue(qint64 bytes)
{
    QByteArray xml = "<?xml version=\"1.0\"?><rows>";
    xml.reserve(bytes + 100);
    for (int row = 0; xml.size() < bytes; ++row)
        xml += "<row id=\"" + QByteArray::number(row) + "\"><name>Name " + QByteArray::number(row)
               + "</name><note>Some <b>mixed</b> text</note><empty/></row>";
    return xml + "</rows>";
}

QByteArray rtfValue(qint64 bytes)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}"
                     "{\\colortbl ;\\red200\\green0\\blue0;}\r\n";
    rtf.reserve(bytes + 100);
    for (int paragraph = 0; rtf.size() < bytes; ++paragraph)
        rtf += "\\pard\\ql\\f0\\fs20 Paragraph " + QByteArray::number(paragraph)
               + " has \\b bold\\b0 , \\i italic\\i0  and {\\cf1 red} words, caf\\'e9 \\u8364?.\\par\r\n";
    return rtf + "}";
}

QImage bigPicture()
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 4000, 3000);
    gradient.setColorAt(0, Qt::blue);
    gradient.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(Qt::red);
    painter.drawEllipse(QPoint(2000, 1500), 800, 800);
    return image;
}

QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One edit of the value: the dialog shown, one character added (or the
// picture loaded from the file), OK.
Timing edit(TEditType mode, TFieldType type, const QVariant &value, const QString &pictureFile)
{
    Timing timing;
    for (int run = 0; run < 3; ++run) {
        TMemoryDataSet data;
        data.FieldDefs().Add(QStringLiteral("V"), type);
        data.Open();
        data.AppendRecord({value});
        data.First();
        TDataSource source;
        source.SetDataSet(&data);
        double start = 0;
        double open = 0;
        ScopedModalHook hook([&](QDialog &dialog) {
            auto &form = static_cast<TEditForm &>(dialog);
            form.show();
            QApplication::processEvents();
            open = cpuSeconds() - start;
            if (mode == etRich) {
                form.RichEdit1->moveCursor(QTextCursor::End);
                form.RichEdit1->insertPlainText(QStringLiteral("x"));
            } else if (mode == etPicture) {
                form.LoadFromFile(pictureFile);
            } else {
                form.SynEdit1->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
                form.SynEdit1->insert(QStringLiteral("x"));
            }
            start = cpuSeconds();
            return int(mrOk);
        });
        start = cpuSeconds();
        EditFieldValue(data.Fields().Fields(0), mode, &source);
        const double store = cpuSeconds() - start;
        if (data.State() != dsEdit) {
            std::fprintf(stderr, "bench_valueeditor: the value was not stored\n");
            std::exit(1);
        }
        timing.open = qMin(timing.open, open);
        timing.store = qMin(timing.store, store);
    }
    return timing;
}

// The best of three runs of a tool on a file; -1 when it is missing or fails.
double tool(const QString &program, const QStringList &arguments)
{
    double best = -1;
    for (int run = 0; run < 3; ++run) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        const double before = childrenCpuSeconds();
        process.start(program, arguments);
        if (!process.waitForFinished(600000) || process.exitCode() != 0)
            return -1;
        const double seconds = childrenCpuSeconds() - before;
        best = best < 0 ? seconds : qMin(best, seconds);
    }
    return best;
}

bool report(const char *name, double seconds, double reference, const char *tool)
{
    const bool inTime = seconds < 2.0;
    const bool nearTool = reference < 0 || seconds < 3 * reference;
    std::printf("  %-30s %7.3f s", name, seconds);
    if (reference >= 0)
        std::printf("   %-14s %7.3f s  (%.2fx)", tool, reference, seconds / reference);
    std::printf("  %s\n", inTime && nearTool ? "ok" : "MISSED");
    return inTime && nearTool;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int megabytes = IntOption(args, QStringLiteral("--megabytes"), 10);
    const qint64 bytes = qint64(megabytes) * 1000 * 1000;
    QTemporaryDir dir;

    const QByteArray memo = memoValue(bytes);
    const QByteArray xml = xmlValue(bytes);
    const QByteArray rtf = rtfValue(bytes);
    const QImage picture = bigPicture();
    const QString xmlFile = dir.filePath(QStringLiteral("value.xml"));
    const QString rtfFile = dir.filePath(QStringLiteral("value.rtf"));
    const QString pngFile = dir.filePath(QStringLiteral("value.png"));
    const QString ppmFile = dir.filePath(QStringLiteral("value.ppm"));
    writeFile(xmlFile, xml);
    writeFile(rtfFile, rtf);
    writeFile(pngFile, pngOf(picture));
    picture.save(ppmFile, "PPM");

    std::printf("bench_valueeditor: values of %d MB, pictures of 4000 x 3000 pixels\n", megabytes);
    bool met = true;
    const Timing memoTiming = edit(etMemo, ftMemo, QString::fromLatin1(memo), QString());
    met = report("memo: open", memoTiming.open, -1, "") && met;
    met = report("memo: store", memoTiming.store, -1, "") && met;
    const Timing xmlTiming = edit(etXml, ftMemo, QString::fromLatin1(xml), QString());
    const double xmllint = tool(QStringLiteral("xmllint"), {QStringLiteral("--format"), xmlFile});
    met = report("xml: open (re-indented)", xmlTiming.open, xmllint, "xmllint") && met;
    met = report("xml: store (compact)", xmlTiming.store, xmllint, "xmllint") && met;
    const Timing rtfTiming = edit(etRich, ftBlob, rtf, QString());
    const double unrtf = tool(QStringLiteral("unrtf"), {QStringLiteral("--text"), rtfFile});
    met = report("rich text: open", rtfTiming.open, unrtf, "unrtf") && met;
    met = report("rich text: store", rtfTiming.store, unrtf, "unrtf") && met;
    const Timing pictureTiming = edit(etPicture, ftBlob, pngOf(picture.scaled(400, 300)), pngFile);
    const double cjpeg = tool(QStringLiteral("cjpeg"), {QStringLiteral("-quality"), QStringLiteral("90"), ppmFile});
    met = report("picture: open", pictureTiming.open, -1, "") && met;
    met = report("picture: store as JPEG", pictureTiming.store, cjpeg, "cjpeg") && met;
    return met ? 0 : 1;
}
