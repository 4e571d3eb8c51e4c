/*
 * Exports a grid through the program's writer classes and reads the file back with an external
 * Python script, giving rows of cell texts. ExportedRows chains the two: it wraps a dataset in a
 * temporary source and grid, writes into a temporary folder, and passes the reader name the script
 * expects.
 */
#include "exportreadback.h"

#include "platform/dataset/datasource.h"
#include "platform/widgets/dbgrideh.h"
#include "printing/gridexport.h"
#include "printing/gridexportdoc.h"
#include "printing/gridexportxls.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

std::unique_ptr<TDBGridEhExport> NewExportWriter(const QString &format)
{
    if (format == QLatin1String("csv"))
        return std::make_unique<TDBGridEhExportAsCSV>();
    if (format == QLatin1String("txt"))
        return std::make_unique<TDBGridEhExportAsText>();
    if (format == QLatin1String("htm"))
        return std::make_unique<TDBGridEhExportAsHTML>();
    if (format == QLatin1String("rtf"))
        return std::make_unique<TDBGridEhExportAsRTF>();
    if (format == QLatin1String("xls"))
        return std::make_unique<TDBGridEhExportAsXLS>();
    // Any format not matched above, including "xml", gets the XML writer.
    return std::make_unique<TDBGridEhExportAsXML>();
}

void ExportGrid(TDBGridEh &grid, const QString &format, const QString &fileName)
{
    const auto writer = NewExportWriter(format);
    writer->DBGridEh = &grid;
    writer->SaveToFile(fileName);
}

QList<QStringList> ReadExport(const QString &reader, const QString &fileName)
{
    QProcess process;
    // Debian's python, which has xlrd, before any other on the path
    process.start(QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                     : QStringLiteral("python3"),
                  {QStringLiteral(TARVEL_FIXTURES "/../tools/readexport.py"), reader, fileName});
    // A run over 60 seconds, a crash or a nonzero exit code all fail the test with the script's
    // error output.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        QTest::qFail(qPrintable(QStringLiteral("readexport.py failed: ") + QString::fromUtf8(process.readAllStandardError())),
                     __FILE__, __LINE__);
        return {};
    }
    QList<QStringList> rows;
    // Output that is not a JSON array gives no rows, and a cell that is not a JSON string becomes
    // an empty text.
    const QJsonArray array = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
    for (const QJsonValue &row : array) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

QList<QStringList> ExportedRows(TDataSet &dataSet, const QString &format)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.") + format);
    TDataSource source;
    source.SetDataSet(&dataSet);
    {
        // The grid lives in its own scope, so it is destroyed before the source lets go of the
        // dataset.
        TDBGridEh grid(&source);
        ExportGrid(grid, format, file);
    }
    source.SetDataSet(nullptr);
    // The script calls its HTML reader "html", while the writer's format is "htm".
    return ReadExport(format == QLatin1String("htm") ? QStringLiteral("html") : format, file);
}
