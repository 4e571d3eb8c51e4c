// A saved workspace opened in the main window: the root object with its
// connection and tabs read, the connection opened when it is of a kind
// that only reads local files (SQLite, text and XML folders; others would
// reach the network or ask for a password), the tabs restored and run as
// at load, then saved and closed. Opened and closed a second time, the
// workspace must be saved as it was the first time.
//
// The window's data folder holds shop.db (a SQLite database with two
// tables) and shop.csv; the window runs in that folder (the fuzzer in its
// own between inputs), so saved files may name them without a path.

#include "mainwindow.h"

#include "app/rezovuzifile.h"
#include "foundation/dfmutils.h"

#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

const QStringList LocalKinds = {QStringLiteral("TConnectionSQLite"), QStringLiteral("TConnectionTXT"),
                                QStringLiteral("TConnectionXML")};

const QString &fixtureFolder()
{
    static const QString folder = Fuzz::ProcessFolder() + QStringLiteral("workspace/");
    return folder;
}

// The files a saved workspace may name, fresh for every input.
void writeFixtures()
{
    const QString &folder = fixtureFolder();
    static const bool made = [&folder] {
        QDir().mkpath(folder);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
            db.setDatabaseName(folder + QStringLiteral("template.db"));
            if (!db.open())
                abort();
            QSqlQuery q(db);
            for (const char *statement :
                 {"CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT, note BLOB, born DATE, balance NUMERIC)",
                  "CREATE TABLE orders (id INTEGER PRIMARY KEY, customer INTEGER, total REAL)",
                  "INSERT INTO customers VALUES (1, 'Ann', x'00ff', '2001-02-03', 12.5), "
                  "(2, 'Bob', NULL, NULL, -3), (3, '', 'memo', 'soon', NULL)",
                  "INSERT INTO orders VALUES (1, 1, 9.75), (2, 3, NULL)"})
                if (!q.exec(QString::fromLatin1(statement)))
                    abort();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
        return true;
    }();
    Q_UNUSED(made);
    QFile::remove(folder + QStringLiteral("shop.db"));
    QFile::copy(folder + QStringLiteral("template.db"), folder + QStringLiteral("shop.db"));
    QFile csv(folder + QStringLiteral("shop.csv"));
    if (csv.open(QIODevice::WriteOnly))
        csv.write("id,name,total\n1,Ann,9.75\n2,\"Bob, Jr\",\n");
}

// The kind the saved file names, or nothing when it cannot be read.
QString kindOf()
{
    TTarvelRezovuziFile saved;
    try {
        StringsToComponent(saved, LoadStringsFromFile(Fuzz::SavedFile()), false);
    } catch (const Exception &) {
        return {};
    }
    return saved.Connection() ? saved.Connection()->ClassName() : QString();
}

// Opens the workspace and closes it again (which saves it); false when it
// did not open.
bool openAndClose(TMainForm &form)
{
    try {
        form.OpenConnection(Fuzz::SavedName);
    } catch (const Exception &) {
        return false;
    }
    Fuzz::Try([&] { form.acCloseConnectionExecute(); });
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TMainForm &form = Fuzz::MainWindow();
    writeFixtures();
    const QString fuzzerFolder = QDir::currentPath();
    QDir::setCurrent(fixtureFolder());
    const auto back = qScopeGuard([&] { QDir::setCurrent(fuzzerFolder); });
    Fuzz::WriteSaved(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QString kind = kindOf();
    if (!LocalKinds.contains(kind))
        return 0;
    if (!openAndClose(form))
        return 0;
    const QByteArray first = Fuzz::ReadSaved();
    if (!openAndClose(form))
        Fuzz::Differ("a workspace saved by the program does not open again", first, Fuzz::ReadSaved());
    const QByteArray second = Fuzz::ReadSaved();
    if (second != first)
        Fuzz::Differ("a workspace opened and closed again was saved differently", first, second);
    return 0;
}
