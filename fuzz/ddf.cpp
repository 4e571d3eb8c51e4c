// Damaged DDF sets: a dictionary (FILE.DDF, FIELD.DDF, INDEX.DDF and
// FIELDEXT.DDF) whose records come from the input, over a data file of ten
// customers and records from the input, opened as the tables the
// dictionary names and read record by record, physically and by each
// index. The dictionary files themselves are sound: what they say is not.
// Warning boxes are answered with OK.
//
// Input: one byte of options (bit 0: FILE.DDF records without the reserved
// field; bit 1: read them as such; bit 2: extended field types; bits 3-4:
// zero-terminated string options), then records, each a byte choosing its
// file (0 FILE, 1 FIELD, 2 INDEX, 3 FIELDEXT, 4 the data file) and that
// file's record length of bytes (the last one padded with zeros).

#include "fuzzsupport.h"

#include "support/btrievefile.h"
#include "support/btrievefixture.h"

#include "data/btrieve/btrvdatabase.h"
#include "data/btrieve/btrvtable.h"
#include "platform/recordmanager/btrcall.h"
#include "platform/widgets/modal.h"

using namespace BtrieveFixture;

namespace {

const QList<QVariantList> &customerRows()
{
    static const QList<QVariantList> rows = [] {
        const char *names[] = {"Smith", "jones", "Adams", "Smithson", "Brown", "Clark", "Young", "King", "Wright", "Baker"};
        const char *cities[] = {"Oslo", "Bergen", "Oslo", "Bergen", "Oslo", "Trondheim", "Oslo", "Bergen", "Oslo",
                                "Trondheim"};
        QList<QVariantList> list;
        for (int i = 0; i < 10; ++i)
            list << QVariantList{i + 1, names[i], cities[i], (i - 4) * 10.25, QDate(2000 + i, 1, 1 + i)};
        return list;
    }();
    return rows;
}

// The data file every dictionary may describe: customers.
Table customers()
{
    return Table(QStringLiteral("CUSTOMER"), QStringLiteral("CUST.BTR"))
        .field("Id", BtrieveFixture::AutoIncrement, 4)
        .field("Name", String, 20)
        .field("City", ZString, 16)
        .field("Balance", Decimal, 5, 2)
        .field("Joined", Date, 4)
        .key({"Id"}, 0, 0, "ById")
        .key({"Name"}, RecordManager::KeyDuplicates | RecordManager::KeyModifiable | RecordManager::KeyCaseInsensitive,
             0, "ByName")
        .key({"City", "Name"}, RecordManager::KeyDuplicates | RecordManager::KeyModifiable);
}

// A folder of the dictionary files (without owners: an owner name costs a
// slow hash at every open) and the data file, made once and kept open, so
// that every later open of a file (the dictionary's, the table's) finds it
// loaded. Each input empties the files and fills them anew.
class Folder
{
public:
    explicit Folder(bool reservedField)
        : m_path(Fuzz::ProcessFolder() + QStringLiteral("ddf.%1/").arg(reservedField ? 97 : 87))
        , m_tables{fileDictionary(reservedField), fieldDictionary(), indexDictionary(), fieldExtensionDictionary(),
                   customers()}
    {
        QDir(m_path).removeRecursively();
        QDir().mkpath(m_path);
        for (int i = 0; i < m_tables.size(); ++i) {
            if (m_tables.at(i).build(m_path) != 0 || m_files[i].open(m_path + m_tables.at(i).fileName()) != 0)
                abort();
        }
    }

    const QString &Path() const { return m_path; }
    int Count() const { return int(m_tables.size()); }
    qsizetype RecordLength(int file) const { return m_tables.at(file).recordLength(); }

    // The file holds the records (the data file its customers first); those
    // it refuses (a duplicate key) are left out.
    void Fill(int file, const QList<QByteArray> &records)
    {
        BtrieveFile &handle = m_files[file];
        while (handle.get(Btrieve::OpStepFirst, 0) == Btrieve::StatusSuccess)
            if (handle.remove() != Btrieve::StatusSuccess)
                abort();
        if (file == Count() - 1)
            for (const QVariantList &row : customerRows())
                handle.insert(m_tables.at(file).record(row), Btrieve::NoCurrencyChange);
        for (const QByteArray &record : records)
            handle.insert(record, Btrieve::NoCurrencyChange);
    }

private:
    QString m_path;
    QList<Table> m_tables;
    BtrieveFile m_files[5];
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Folder *folders[2] = {nullptr, nullptr};
    if (!folders[0]) {
        Fuzz::StartApplication();
        // a field's size clamped to its type's is told in a warning box: OK
        SetModalHook([](QDialog &) { return int(mrOk); });
        folders[0] = new Folder(true);
        folders[1] = new Folder(false);
    }
    if (size == 0)
        return 0;
    const quint8 options = data[0];
    Folder &folder = *folders[options & 1];
    QList<QList<QByteArray>> records(folder.Count());
    for (size_t at = 1; at < size;) {
        const int which = data[at++] % folder.Count();
        const qsizetype length = folder.RecordLength(which);
        QByteArray record(reinterpret_cast<const char *>(data) + at, qsizetype(qMin<size_t>(length, size - at)));
        at += size_t(record.size());
        records[which] << record.leftJustified(length, '\0');
    }
    for (int i = 0; i < folder.Count(); ++i)
        folder.Fill(i, records.at(i));

    TBTRVDatabase database;
    database.SetDatabaseName(folder.Path());
    database.SetDDFVersion(options & 2 ? dvSSQLv301 : dvPSQLv7);
    database.SetUseExtFieldTypes(options & 4);
    Fuzz::Try([&] { database.Open(); });
    // the tables the dictionary names, and one it does not
    QStringList names = {QStringLiteral("CUSTOMER"), QStringLiteral("NOBODY")};
    for (const QByteArray &record : records.at(0).mid(0, 3))
        names << QString::fromLatin1(record.mid(2, 20)).trimmed();
    names.removeDuplicates();
    for (const QString &name : std::as_const(names)) {
        TBTRVTable table;
        table.SetName(QStringLiteral("T1"));
        table.SetDatabase(&database);
        table.SetStructFromDDF(true);
        table.SetZStringOptions(TZStringOptions::fromInt((options >> 3) & 3));
        table.SetTableName(name);
        Fuzz::Try([&] {
            Fuzz::ReadRows(table);
            for (int i = 0; i < table.IndexDefs().Count() && i < 4; ++i) {
                table.SetIndexName(table.IndexDefs().Items(i)->Name());
                Fuzz::ReadRows(table);
            }
        });
    }
    return 0;
}
