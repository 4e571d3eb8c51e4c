/*
 * Reads and writes test files and builds the text of saved connections, either typed as a literal
 * SQLite file or written out from a TTarvelRezovuziFile that holds a copy of a connection.
 * SavedConnectionProperties narrows SavedConnectionLines down to the lines that hold the
 * connection's own properties.
 */
#include "savedfiles.h"

#include "app/rezovuzifile.h"
#include "foundation/dfmutils.h"

#include <QFile>
#include <QtTest>

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    // A short write fails the test, since the fixture would then differ from the bytes given.
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray SavedSQLiteText(const QString &database, const QByteArray &tabs, int activeTab, const QByteArray &lines)
{
    // Lines end in CRLF; the database name goes in as UTF-8 exactly as given, and lines and tabs
    // must bring their own line ends.
    return "object TTarvelRezovuziFile\r\n"
           "  ConnectionType = 'TConnectionSQLite'\r\n"
           "  Connection.DatabaseName = '" + database.toUtf8() + "'\r\n" + lines +
           "  ActiveTab = " + QByteArray::number(activeTab) + "\r\n" + tabs + "end\r\n";
}

QStringList SavedConnectionLines(const TConnection &connection)
{
    TTarvelRezovuziFile saved;
    // The connection's class name becomes the saved kind, so the file stands for the same kind of
    // connection.
    saved.SetConnectionType(QString::fromLatin1(connection.metaObject()->className()));
    saved.Connection()->Assign(connection);
    QStringList lines;
    if (!ComponentToStrings(saved, lines))
        qFatal("the saved connection could not be written");
    return lines;
}

QStringList SavedConnectionProperties(const TConnection &connection)
{
    QStringList properties;
    for (const QString &line : SavedConnectionLines(connection))
        if (line.trimmed().startsWith(QLatin1String("Connection.")))
            properties << line.trimmed();
    return properties;
}
