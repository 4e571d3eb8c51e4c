/*
 * Keeps a process-wide, mutex-guarded list of record manager databases, each with its own client
 * number and client id block, plus a default database created before any other. A database's name
 * is its folder; connecting opens the FILE, FIELD and INDEX dictionary tables there, and FIELDEXT
 * when extended field types are used, when those files exist. Changing the folder, client number
 * or client application closes the registered tables first. Shutdown disconnects every database,
 * deletes the default one and makes a last record manager call.
 */
#include "data/btrieve/btrvdatabase.h"

#include "data/btrieve/btrvapi32.h"
#include "data/btrieve/btrvtableio.h"
#include "data/btrieve/ddfmgr.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace {

// The first three files are required for a dictionary; FIELDEXT.DDF is optional.
const char *const DictionaryFiles[] = {"FILE.DDF", "FIELD.DDF", "INDEX.DDF", "FIELDEXT.DDF"};
const QString DictionaryOwner = QStringLiteral("__QV____");

struct DatabaseList
{
    QMutex Lock;
    QList<TBTRVDatabase *> Items;
};

DatabaseList &List()
{
    static DatabaseList list;
    return list;
}

// The default database is made before any other, so it holds client number 0.
TBTRVDatabase *&DefaultDatabase()
{
    static TBTRVDatabase *database = nullptr;
    return database;
}

void EnsureDefault()
{
    // The flag is set before the database is made, so the constructor's own EnsureDefault call
    // returns at once instead of recursing.
    static bool made = false;
    if (made)
        return;
    made = true;
    auto *database = new TBTRVDatabase;
    database->setObjectName(QStringLiteral("DefaultDatabase"));
    DefaultDatabase() = database;
    // Shutdown is tied to quitting only when an application object exists by then.
    if (QCoreApplication *application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, &TBTRVDatabase::Shutdown);
}

} // namespace

TBTRVDatabase::TBTRVDatabase(QObject *owner)
    : QObject(owner)
{
    EnsureDefault();
    QMutexLocker locker(&List().Lock);
    // A new database takes one more than the highest number in use: with 0 and 3 taken it gets 4;
    // freed numbers are not reused.
    quint16 number = 0;
    for (const TBTRVDatabase *other : List().Items)
        number = qMax<quint16>(number, quint16(other->m_clientId + 1));
    m_clientId = number;
    List().Items.append(this);
    UpdateClientIdBlock();
}

TBTRVDatabase::~TBTRVDatabase()
{
    // When disconnecting throws, the dictionary tables are still freed.
    try {
        SetConnected(false);
    } catch (const Exception &) {
        FreeDictionary();
    }
    for (TBTRVTable *table : std::as_const(m_tables))
        table->DatabaseDestroyed();
    m_tables.clear();
    QMutexLocker locker(&List().Lock);
    List().Items.removeOne(this);
    if (DefaultDatabase() == this)
        DefaultDatabase() = nullptr;
}

TBTRVDatabase *TBTRVDatabase::GetDefaultDatabase()
{
    EnsureDefault();
    QMutexLocker locker(&List().Lock);
    // The first database in the list, or null when the list is empty.
    return List().Items.value(0);
}

QList<TBTRVDatabase *> TBTRVDatabase::Databases()
{
    QMutexLocker locker(&List().Lock);
    return List().Items;
}

void TBTRVDatabase::Shutdown()
{
    for (TBTRVDatabase *database : Databases()) {
        try {
            database->SetConnected(false);
        } catch (const Exception &) {
        }
    }
    delete DefaultDatabase();
    // The final call uses operation 25 with empty buffers and the default client.
    char position[128] = {}, data[1] = {}, key[255] = {};
    quint16 length = 0;
    BtrvCall(25, position, data, length, key, 0);
}

void TBTRVDatabase::UpdateClientIdBlock()
{
    m_clientIdBlock.fill('\0');
    const QByteArray app = m_clientApp.toLatin1();
    // Bytes 12 and 13 hold the two application letters ('A' when missing), bytes 14 and 15 the
    // client number; all else is zero.
    m_clientIdBlock[12] = app.size() > 0 ? app.at(0) : 'A';
    m_clientIdBlock[13] = app.size() > 1 ? app.at(1) : 'A';
    BtrvIO::put16(m_clientIdBlock.data() + 14, m_clientId);
}

void TBTRVDatabase::SetClientID(quint16 id)
{
    CloseTables();
    m_clientId = id;
    UpdateClientIdBlock();
}

void TBTRVDatabase::SetClientApp(const QString &app)
{
    CloseTables();
    // The name is padded or cut to two characters, and each with a code of 64 or below becomes
    // 'A', so "1x" becomes "Ax".
    QString value = (app + QStringLiteral("AA")).left(2);
    for (QChar &c : value) {
        if (c.unicode() <= 64)
            c = QLatin1Char('A');
    }
    m_clientApp = value;
    UpdateClientIdBlock();
}

void TBTRVDatabase::SetTransactionFlags(TLockFlags flags)
{
    // Multi-lock wins, so the two lock flags are never both set.
    if (flags.testFlag(tfMultiLock))
        flags.setFlag(tfSingleLock, false);
    m_transactionFlags = flags;
}

void TBTRVDatabase::SetDatabaseName(const QString &name)
{
    QString value = name;
    // "C:\data" becomes "C:/data/"; an equal name keeps the connection, a new one disconnects
    // first.
    value.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!value.isEmpty() && !value.endsWith(QLatin1Char('/')))
        value += QLatin1Char('/');
    if (value == m_databaseName)
        return;
    SetConnected(false);
    m_databaseName = value;
}

bool TBTRVDatabase::HasDictionary() const
{
    if (m_databaseName.isEmpty())
        return false;
    for (int kind = 0; kind < 3; ++kind) {
        if (!QFileInfo(BtrvIO::FindIgnoringCase(m_databaseName, QLatin1String(DictionaryFiles[kind]))).isFile())
            return false;
    }
    return true;
}

void TBTRVDatabase::SetConnected(bool connected)
{
    if (connected == m_connected)
        return;
    if (!connected) {
        CloseTables();
        FreeDictionary();
        m_connected = false;
        return;
    }
    // Without a dictionary the database still counts as connected.
    if (HasDictionary())
        OpenDictionary();
    m_connected = true;
}

void TBTRVDatabase::OpenDictionary()
{
    try {
        for (int kind = 0; kind < 3; ++kind) {
            // Each dictionary table is prepared for this folder, owned by this database and opened
            // in turn; any failure frees all of them before rethrowing.
            PrepareDDFTable(kind, m_dictionary[kind], m_databaseName, m_ddfVersion != dvSSQLv301);
            m_dictionary[kind]->SetDatabase(this);
            m_dictionary[kind]->SetFileOwner(DictionaryOwner);
            m_dictionary[kind]->Open();
        }
        if (m_useExtFieldTypes) {
            PrepareDDFTable(3, m_dictionary[3], m_databaseName, false);
            m_dictionary[3]->SetDatabase(this);
            if (QFileInfo(m_dictionary[3]->TableName()).isFile()) {
                m_dictionary[3]->Open();
            } else {
                // A missing FIELDEXT file turns extended field types off.
                m_useExtFieldTypes = false;
                m_dictionary[3].reset();
            }
        }
    } catch (...) {
        FreeDictionary();
        throw;
    }
}

void TBTRVDatabase::FreeDictionary()
{
    for (auto &table : m_dictionary) {
        if (table) {
            table->SetDatabase(nullptr);
            table.reset();
        }
    }
}

void TBTRVDatabase::RegisterTable(TBTRVTable *table)
{
    if (!m_tables.contains(table))
        m_tables.append(table);
}

void TBTRVDatabase::UnregisterTable(TBTRVTable *table)
{
    m_tables.removeOne(table);
}

void TBTRVDatabase::CloseTables()
{
    // The loop walks a copy, since closing a table may change the registered list; the
    // dictionary's own tables stay open.
    for (TBTRVTable *table : QList<TBTRVTable *>(m_tables)) {
        bool dictionary = false;
        for (const auto &own : m_dictionary)
            dictionary = dictionary || own.get() == table;
        if (!dictionary)
            table->Close();
    }
}

void TBTRVDatabase::FillFieldsFromDDF(TBTRVTable *table)
{
    // Offsets are set to manual before the layout is loaded from the dictionary.
    table->SetOffsets(foManual);
    LoadStructureFromDDF(*table, FileDDF(), FieldDDF(), FieldExtDDF(), IndexDDF());
}
