/*
 * Makes and checks SQLite files that carry a mark table of one row: a format number, a random salt
 * and the PBKDF2 digest of the password. Create writes that row through a Session, a connection of
 * its own under a fresh name. CheckAccess reads the row on the caller's connection and compares
 * digests. The dialect hides the mark table from the catalogue.
 */
#include "platform/absolute/absolutedatabase.h"

#include "platform/core/exceptions.h"
#include "platform/dataset/sqlcursor.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

const QString MarkTable = QStringLiteral("abs$database");
const int Format = 1;
const int Iterations = 20000;
const int SaltSize = 16;

QByteArray NewSalt()
{
    // The bytes are filled as SaltSize / 4 words of 32 bits, so SaltSize has to stay a multiple of
    // four.
    QByteArray salt(SaltSize, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), SaltSize / sizeof(quint32));
    return salt;
}

// Runs statements on a connection of its own to fileName.
class Session
{
public:
    // A name of its own keeps this connection apart from every other one in Qt's registry,
    // including other Sessions open at the same time.
    explicit Session(const QString &fileName)
        : m_name(QStringLiteral("absolute-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(fileName);
        if (!db.open())
            RaiseSqlError(db.lastError());
    }
    ~Session()
    {
        // The handle from database() is a temporary that is gone by the next line, so no handle is
        // left when removeDatabase runs.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // The values bind to the "?" placeholders in the order given.
    void Exec(const QString &statement, const QVariantList &values = {})
    {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        query.prepare(statement);
        for (const QVariant &value : values)
            query.addBindValue(value);
        if (!query.exec())
            RaiseSqlError(query.lastError());
    }

private:
    QString m_name;
};

} // namespace

namespace AbsoluteDatabase {

QByteArray PasswordDigest(const QString &password, const QByteArray &salt)
{
    // PBKDF2 with HMAC-SHA-256, one block
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password.toUtf8());
    mac.addData(salt);
    // The big-endian block index 1 follows the salt; with this single block the digest is
    // SHA-256's 32 bytes.
    mac.addData(QByteArray::fromHex("00000001"));
    QByteArray u = mac.result();
    QByteArray digest = u;
    // Each round hashes the previous round's output and XORs it into the digest, so the digest
    // comes from 20000 rounds in all.
    for (int i = 1; i < Iterations; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int j = 0; j < digest.size(); ++j)
            digest[j] = char(digest.at(j) ^ u.at(j));
    }
    return digest;
}

void Create(const QString &fileName, const QString &password)
{
    // Opening an existing file would not fail, so without this check the mark would be written
    // into it.
    if (QFileInfo::exists(fileName))
        throw EDatabaseError(QStringLiteral("Cannot create database %1: the file exists.").arg(fileName));
    const QByteArray salt = NewSalt();
    Session session(fileName);
    session.Exec(QStringLiteral("CREATE TABLE \"%1\" (format INTEGER NOT NULL, salt BLOB NOT NULL, "
                                "digest BLOB NOT NULL)").arg(MarkTable));
    session.Exec(QStringLiteral("INSERT INTO \"%1\" VALUES (?, ?, ?)").arg(MarkTable),
                 {Format, salt, PasswordDigest(password, salt)});
}

void CheckAccess(const QSqlDatabase &database, const QString &password)
{
    const QString file = database.databaseName();
    QSqlQuery query(database);
    // A file without the table fails the SELECT, and an empty table fails next(); only the first
    // row is read.
    if (!query.exec(QStringLiteral("SELECT format, salt, digest FROM \"%1\"").arg(MarkTable)) || !query.next())
        throw EDatabaseError(QStringLiteral("%1 is not an Absolute Database file.").arg(file));
    if (query.value(0).toInt() != Format)
        throw EDatabaseError(QStringLiteral("%1 is of a format this program cannot read.").arg(file));
    const QByteArray salt = query.value(1).toByteArray();
    const QByteArray digest = query.value(2).toByteArray();
    // An empty password still has a digest, so it is checked like any other password.
    if (PasswordDigest(password, salt) != digest)
        throw EDatabaseError(QStringLiteral("Wrong password for %1.").arg(file));
}

QString NewDatabaseName()
{
    // The counter is atomic so that two threads never get the same number; the first name ends in
    // 1.
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("ABSDatabase") + QString::number(++counter);
}

} // namespace AbsoluteDatabase

QStringList TAbsoluteDialect::TableNames(const QSqlDatabase &database) const
{
    QStringList names = TSQLiteDialect::TableNames(database);
    // SQLite table names ignore case, so every spelling of the mark is dropped.
    names.removeIf([](const QString &name) { return name.compare(MarkTable, Qt::CaseInsensitive) == 0; });
    return names;
}
