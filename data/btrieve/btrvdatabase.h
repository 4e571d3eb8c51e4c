#pragma once

#include "data/btrieve/btrvtable.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <memory>

enum TTransactionType { ttExclusive, ttConcurent };
enum TDDFVersion { dvSSQLv301, dvPSQLv7, dvPSQLv2000 };
enum TDDFPaths { dpRelative, dpAbsolute, dpUNC };

// One folder of Btrieve files described by a data dictionary (FILE.DDF,
// FIELD.DDF, INDEX.DDF and FIELDEXT.DDF). While connected it keeps the
// dictionary files open as tables; it gives its tables one client id and
// can close them all. Every database is in a process-wide list whose first
// entry, "DefaultDatabase", serves tables that name no database.
class TBTRVDatabase : public QObject
{
    Q_OBJECT

public:
    explicit TBTRVDatabase(QObject *owner = nullptr);
    ~TBTRVDatabase() override;

    bool Connected() const { return m_connected; }
    // True opens the dictionary when the folder has one; a folder without
    // it connects all the same, with no dictionary tables.
    void SetConnected(bool connected);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }
    // The folder, kept with a trailing "/"; changing it disconnects.
    const QString &DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString &name);
    TTransactionType TransactionType() const { return m_transactionType; }
    void SetTransactionType(TTransactionType type) { m_transactionType = type; }
    TLockFlags TransactionFlags() const { return m_transactionFlags; }
    void SetTransactionFlags(TLockFlags flags);
    bool UseExtFieldTypes() const { return m_useExtFieldTypes; }
    void SetUseExtFieldTypes(bool use) { m_useExtFieldTypes = use; }
    quint16 ClientID() const { return m_clientId; }
    // Both setters close the registered tables first.
    void SetClientID(quint16 id);
    const QString &ClientApp() const { return m_clientApp; }
    // Two characters; one at or below "@" becomes "A".
    void SetClientApp(const QString &app);
    bool UpdateDDFs() const { return m_updateDDFs; }
    void SetUpdateDDFs(bool update) { m_updateDDFs = update; }
    TDDFVersion DDFVersion() const { return m_ddfVersion; }
    void SetDDFVersion(TDDFVersion version) { m_ddfVersion = version; }
    TDDFPaths DDFPaths() const { return m_ddfPaths; }
    void SetDDFPaths(TDDFPaths paths) { m_ddfPaths = paths; }
    bool InTransaction() const { return m_inTransaction; }

    // FILE.DDF, FIELD.DDF and INDEX.DDF are in the folder (in any case).
    bool HasDictionary() const;
    // The open dictionary tables (nullptr when not connected to a dictionary).
    TBTRVTable *FileDDF() const { return m_dictionary[0].get(); }
    TBTRVTable *FieldDDF() const { return m_dictionary[1].get(); }
    TBTRVTable *IndexDDF() const { return m_dictionary[2].get(); }
    TBTRVTable *FieldExtDDF() const { return m_dictionary[3].get(); }

    void RegisterTable(TBTRVTable *table);
    void UnregisterTable(TBTRVTable *table);
    const QList<TBTRVTable *> &Tables() const { return m_tables; }
    void CloseTables();
    // Fills the table's fields, indexes and file path from the dictionary.
    void FillFieldsFromDDF(TBTRVTable *table);

    // The 16-byte client id every table of this database passes.
    void *ClientIdBlock() { return m_clientIdBlock.data(); }

    // The first database of the list, "DefaultDatabase".
    static TBTRVDatabase *GetDefaultDatabase();
    // Every database of the list, in creation order.
    static QList<TBTRVDatabase *> Databases();
    // The end of the program: every database disconnects, the default one
    // is freed and the record manager hears its stop call (done once, when
    // the application is about to quit).
    static void Shutdown();

private:
    void OpenDictionary();
    void FreeDictionary();
    void UpdateClientIdBlock();

    bool m_connected = false;
    QString m_databaseName;
    TTransactionType m_transactionType = ttExclusive;
    TLockFlags m_transactionFlags;
    bool m_useExtFieldTypes = false;
    quint16 m_clientId = 0;
    QString m_clientApp = QStringLiteral("AA");
    bool m_updateDDFs = true;
    TDDFVersion m_ddfVersion = dvPSQLv2000;
    TDDFPaths m_ddfPaths = dpRelative;
    bool m_inTransaction = false;
    QList<TBTRVTable *> m_tables;
    std::array<std::unique_ptr<TBTRVTable>, 4> m_dictionary;
    std::array<char, 16> m_clientIdBlock{};
};
