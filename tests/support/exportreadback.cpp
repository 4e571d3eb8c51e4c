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

#include <memory>

namespace {

std::unique_ptr<TDBGridEhExport> NewWriter(const QString &format)
{
    if (format == QLatin1String("csv"))
        return std::make_unique<TDBGridEhExportAsCSV>();
    if (format == QLatin1String("txt"))
        return std::make_unique<TDBGridEhExportAsText>();
    if (format == QLatin1String("htm"))
        return std::make_unique<TDBGridEhExportAsHTML>();
    if (format == QLatin1String("xls"))
        return std::make_unique<TDBGridEhExportAsXLS>();
    return std::make_unique<TDBGridEhExportAsXML>();
}

} // namespace

QList<QStringList> ExportedRows(TDataSet &dataSet, const QString &format)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.") + format);
    TDataSource source;
    source.SetDataSet(&dataSet);
    {
        TDBGridEh grid(&source);
        const auto writer = NewWriter(format);
        writer->DBGridEh = &grid;
        writer->SaveToFile(file);
    }
    source.SetDataSet(nullptr);
    QProcess reader;
    // Debian's python, which has xlrd
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(TARVEL_FIXTURES "/../tools/readexport.py"), format == QLatin1String("htm") ? QStringLiteral("html") : format, file});
    if (!reader.waitForFinished(60000) || reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
        QTest::qFail(qPrintable(QStringLiteral("readexport.py failed: ") + QString::fromUtf8(reader.readAllStandardError())),
                     __FILE__, __LINE__);
        return {};
    }
    QList<QStringList> rows;
    const QJsonArray array = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
    for (const QJsonValue &row : array) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}
