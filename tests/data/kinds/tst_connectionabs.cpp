// The Absolute Database kind over our stand-in engine's files.
#include "app/rezovuzifile.h"
#include "data/connection/loginprompt.h"
#include "data/kinds/abs/connectionabs.h"
#include "data/kinds/abs/connectionabsframe.h"
#include "data/kinds/sqlite/connectionsqlite.h"
#include "foundation/dfmutils.h"
#include "foundation/scrambler/tokens.h"
#include "platform/absolute/absolutedatabase.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "support/dialogrecorder.h"
#include "support/errormessage.h"
#include "support/savedfiles.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QtSql>
#include <QtTest>

#include <memory>

namespace {

// A database file of the engine with a table people (id, name) of two rows.
class AbsFile
{
public:
    // Creates the engine file under the given password, then opens it through a TConnectionABS
    // that has the same password and SavePassword on, so nothing is asked for. It adds the people
    // table and rows (1, 'Ann') and (2, 'Bob'). Each test that builds an AbsFile starts from these
    // two rows.
    explicit AbsFile(const QString &password)
        : m_path(m_dir.filePath(QStringLiteral("shop.abs")))
    {
        // The file must exist with its password before the connection below can open it. The
        // empty-password tests rely on Create accepting an empty QString.
        AbsoluteDatabase::Create(m_path, password);
        TConnectionABS c;
        c.SetDatabaseName(m_path);
        c.SetPlainPassword(password);
        c.SetSavePassword(true);
        c.Open();
        c.ExecSQL(QStringLiteral("CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT)"), {});
        c.ExecSQL(QStringLiteral("INSERT INTO people VALUES (1, 'Ann'), (2, 'Bob')"), {});
    }
    const QString &Path() const { return m_path; }
    QString Folder() const { return m_dir.path(); }

private:
    // m_dir is declared before m_path, so it is built first. The initializer of m_path calls
    // m_dir.filePath and needs that order. The directory and the file in it go away with the
    // AbsFile.
    QTemporaryDir m_dir;
    QString m_path;
};

// Answers the login prompt with a password, or cancels it; records what it showed.
struct PromptAnswer
{
    // A null password means the prompt is cancelled. Otherwise the given text is typed into the
    // password field and the prompt is accepted. The pointer must outlive the answer: passwords()
    // passes the address of its fetched local typed.
    explicit PromptAnswer(const QString *password)
        : dialogs([this, password](QDialog &dialog) {
            auto *prompt = qobject_cast<TLoginPrompt *>(&dialog);
            // Only the login prompt is answered. Any other modal dialog is rejected and leaves no
            // entry in shown.
            if (!prompt)
                return int(QDialog::Rejected);
            // Each prompt is recorded as user name, then whether the user field is enabled, then
            // whether the password field is enabled, joined with "|". The booleans come out as 0
            // and 1. So "|0|1" means an empty user name in a disabled field and an enabled
            // password field.
            shown << QStringLiteral("%1|%2|%3")
                         .arg(prompt->eUserName->text())
                         .arg(prompt->eUserName->isEnabled())
                         .arg(prompt->ePassword->isEnabled());
            if (!password)
                return int(QDialog::Rejected);
            prompt->ePassword->setText(*password);
            return int(QDialog::Accepted);
        })
    {
    }
    // Declared before dialogs, so it already exists when the recorder's handler writes to it. It
    // is also destroyed after the recorder.
    QStringList shown;
    DialogRecorder dialogs;
};

// Turns the out-parameter of GetTableNames into a return value. That lets it sit inside QCOMPARE
// and inside the lambdas handed to ErrorOf.
QStringList tableNames(TConnection &c)
{
    QStringList names;
    c.GetTableNames(names);
    return names;
}

} // namespace

class TestConnectionABS : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before all tests. saved() later picks the kind by its class name through
    // SetConnectionType.
    void initTestCase() { RegisterConnections(); }

    // The password alone is asked for; only the right one opens the file,
    // and a refused open shows nothing of it.
    void passwords_data()
    {
        // The file's password, whether the prompt is answered, what is typed, and the start of the
        // expected error. An empty error means the open must succeed.
        QTest::addColumn<QString>("filePassword");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        QTest::newRow("right password") << "s3cret" << true << "s3cret" << "";
        QTest::newRow("wrong password") << "s3cret" << true << "S3cret" << "Wrong password";
        QTest::newRow("no password typed") << "s3cret" << true << "" << "Wrong password";
        // A file created without a password opens when nothing is typed. Row 100 shows that typing
        // anything for such a file is refused.
        QTest::newRow("file without password") << "" << true << "" << "";
        QTest::newRow("a password for a file without one") << "" << true << "x" << "Wrong password";
        // With answered false, PromptAnswer gets a null pointer and rejects the prompt. Open then
        // raises "Operation aborted" instead of a password error.
        QTest::newRow("cancelled") << "s3cret" << false << "" << "Operation aborted";
    }
    void passwords()
    {
        QFETCH(QString, filePassword);
        QFETCH(bool, answered);
        QFETCH(QString, typed);
        QFETCH(QString, error);
        AbsFile file(filePassword);
        // typed is the fetched local, so the pointer stays valid for the whole test function.
        PromptAnswer answer(answered ? &typed : nullptr);
        TConnectionABS c;
        c.SetDatabaseName(file.Path());
        // ErrorOf yields the message of whatever Open raised, or an empty string when it raised
        // nothing, as the success rows compare.
        const QString raised = ErrorOf([&] { c.Open(); });
        // Exactly one prompt in every row, wrong passwords included. Open asks once and does not
        // ask again after a refusal.
        QCOMPARE(answer.shown, QStringList{"|0|1"});
        // No message box appears: a refusal comes back as the raised error, not as a dialog.
        QVERIFY(answer.dialogs.Messages.isEmpty());
        if (error.isEmpty()) {
            QCOMPARE(raised, QString());
            QCOMPARE(tableNames(c), QStringList{"people"});
            // The :id parameter bound to 2 selects the second row, so the single field reads
            // "Bob".
            std::unique_ptr<TDataSet> query(c.CreateQuery(nullptr, QStringLiteral("select name from people where id = :id"),
                                                          {{QStringLiteral("id"), 2}}));
            query->Open();
            QCOMPARE(query->Fields()[0]->AsString(), QStringLiteral("Bob"));
            return;
        }
        // startsWith lets the raised message add detail after the expected words.
        QVERIFY2(raised.startsWith(error), qPrintable(raised));
        QVERIFY(!c.GetConnected());
        // nothing of the file comes out of a refused connection: every use opens again and is refused
        QVERIFY(!ErrorOf([&] { tableNames(c); }).isEmpty());
        QVERIFY(!ErrorOf([&] { c.ExecSQL(QStringLiteral("select * from people"), {}); }).isEmpty());
        QVERIFY(!c.GetConnected());
    }

    void saved()
    {
        AbsFile file(QStringLiteral("s3cret"));
        TTarvelRezovuziFile saved;
        saved.SetConnectionType(QStringLiteral("TConnectionABS"));
        // The cast relies on SetConnectionType having just made the file's connection a
        // TConnectionABS.
        auto *c = static_cast<TConnectionABS *>(saved.Connection());
        c->SetDatabaseName(file.Path());
        c->SetPlainPassword(QStringLiteral("s3cret"));
        QStringList lines;
        QVERIFY(ComponentToStrings(saved, lines));
        // without SavePassword the password is not written at all
        QVERIFY(!lines.join(QLatin1Char('\n')).contains(QLatin1String("Connection.Password =")));
        c->SetSavePassword(true);
        lines.clear();
        QVERIFY(ComponentToStrings(saved, lines));
        const QString text = lines.join(QLatin1Char('\n'));
        // With SavePassword on, the stored value is EncodeToken of the password. The next check
        // confirms the plain text appears nowhere in the lines.
        QVERIFY(text.contains(QLatin1String("Connection.Password = '") + EncodeToken(QStringLiteral("s3cret"))));
        QVERIFY(!text.contains(QLatin1String("s3cret")));

        TTarvelRezovuziFile back;
        // Reading the lines back must give a TConnectionABS whose PlainPassword is decoded back to
        // the original text.
        QVERIFY(StringsToComponent(back, lines, false));
        auto *read = qobject_cast<TConnectionABS *>(back.Connection());
        QVERIFY(read);
        QCOMPARE(read->PlainPassword(), QStringLiteral("s3cret"));
        QVERIFY(read->SavePassword());
        // A recorder with no handler. Its empty Messages afterwards show that opening with the
        // saved password needed no prompt and raised no message.
        DialogRecorder noPrompt;
        read->Open();
        QCOMPARE(tableNames(*read), QStringList{"people"});
        QVERIFY(noPrompt.Messages.isEmpty());
        QStringList info;
        read->GetInfo(info);
        // The information lines give the database path and the encoded password, never the plain
        // one.
        QCOMPARE(info, (QStringList{"Database name: " + file.Path(), "Password: " + EncodeToken(QStringLiteral("s3cret"))}));
        QCOMPARE(read->GetDescription(), file.Path());
        // the file itself holds no password in clear
        QVERIFY(!ReadFile(file.Path()).contains("s3cret"));
    }

    // Round-trips the connection through its parameter frame. WriteToFrame fills the edits with
    // the plain password and the SavePassword state. ReadFromFrame takes the edited password and
    // database name back as typed.
    void frameShowsThePlainPassword()
    {
        TConnectionABS c;
        c.SetPlainPassword(QStringLiteral("pw"));
        c.SetSavePassword(true);
        std::unique_ptr<TConnectionParamsFrame> frame(c.CreateFrame());
        auto *own = qobject_cast<TConnectionABSFrame *>(frame.get());
        QVERIFY(own);
        c.WriteToFrame(own);
        QCOMPARE(own->ePassword->text(), QStringLiteral("pw"));
        QVERIFY(own->cbSavePassword->isChecked());
        own->ePassword->setText(QStringLiteral("new"));
        own->eDatabaseName->setText(QStringLiteral("/x/y.abs"));
        c.ReadFromFrame(own);
        QCOMPARE(c.PlainPassword(), QStringLiteral("new"));
        QCOMPARE(c.DatabaseName(), QStringLiteral("/x/y.abs"));
    }

    // Two connections on one file each get their own non-empty session name. What one commits is
    // counted by the other: the 2 rows plus (3, 'Cy') make 3. After Close and Open, a connection
    // keeps its earlier session name.
    void twoOpensOfOneFile()
    {
        AbsFile file{QString()};
        TConnectionABS first;
        TConnectionABS second;
        // The file has no password, so SavePassword with an empty password opens both without a
        // prompt.
        for (TConnectionABS *c : {&first, &second}) {
            c->SetDatabaseName(file.Path());
            c->SetSavePassword(true);
            c->Open();
        }
        QVERIFY(!first.SessionDatabaseName().isEmpty());
        QVERIFY(first.SessionDatabaseName() != second.SessionDatabaseName());
        first.StartTransaction();
        first.ExecSQL(QStringLiteral("insert into people values (3, 'Cy')"), {});
        first.Commit();
        std::unique_ptr<TDataSet> query(second.CreateQuery(nullptr, QStringLiteral("select count(*) from people"), {}));
        query->Open();
        QCOMPARE(query->Fields()[0]->AsInteger(), 3);
        // reopening keeps the name the connection had
        const QString name = first.SessionDatabaseName();
        first.Close();
        first.Open();
        QCOMPARE(first.SessionDatabaseName(), name);
    }

    void filesThatAreNoDatabase_data()
    {
        // The bytes to put at the path and the text the error must contain. The contents "sqlite"
        // and "missing" are markers read by the test, not written as they are.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        QTest::newRow("text") << QByteArray("These are notes, not a database.\n").repeated(200)
                              << "is not an Absolute Database file";
        QTest::newRow("empty file") << QByteArray() << "is not an Absolute Database file";
        QTest::newRow("a plain SQLite file") << QByteArray("sqlite") << "is not an Absolute Database file";
        QTest::newRow("missing") << QByteArray("missing") << "does not exist";
    }
    void filesThatAreNoDatabase()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.abs"));
        // Builds a real SQLite database through Qt's QSQLITE driver under its own connection name.
        // The handle is dropped before removeDatabase, so no copy of the connection is still in
        // use when it is removed.
        if (content == "sqlite") {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery(db).exec(QStringLiteral("CREATE TABLE t (x)"));
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("plain"));
        } else if (content != "missing") {
            WriteFile(path, content);
        }
        // The bytes before opening, compared afterwards to show that the refused open did not
        // change the file.
        const QByteArray before = ReadFile(path);
        TConnectionABS c;
        c.SetDatabaseName(path);
        c.SetSavePassword(true);
        const QString raised = ErrorOf([&] { c.Open(); });
        QVERIFY2(raised.contains(error), qPrintable(raised));
        QVERIFY(!c.GetConnected());
        // the file is left as it was, and a missing one is not made
        QCOMPARE(QFileInfo::exists(path), content != "missing");
        QCOMPARE(ReadFile(path), before);
    }

    // An existing table lists its columns in table order. An unknown table gives an empty list
    // instead of raising. GetSelectSQL builds a plain SELECT * on the name.
    void fieldNamesNeverRaise()
    {
        AbsFile file{QString()};
        TConnectionABS c;
        c.SetDatabaseName(file.Path());
        c.SetSavePassword(true);
        c.Open();
        QStringList fields;
        c.GetFieldNames(QStringLiteral("people"), fields);
        QCOMPARE(fields, (QStringList{"id", "name"}));
        fields.clear();
        c.GetFieldNames(QStringLiteral("nothing"), fields);
        QVERIFY(fields.isEmpty());
        QCOMPARE(c.GetSelectSQL(QStringLiteral("people")), QStringLiteral("SELECT * FROM people"));
    }

    // Imports from a SQLite query into the engine's people table with key id in OVERWRITE mode.
    // The source (1, 'Anna') replaces (1, 'Ann'), (5, 'Eve') is added and (2, 'Bob') is untouched,
    // so the count is 2.
    void importIntoATable()
    {
        AbsFile file{QString()};
        TConnectionSQLite source;
        // The source file sits in the AbsFile's temporary folder and is removed with it.
        const QString sourcePath = file.Folder() + QStringLiteral("/s.db");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("source"));
            db.setDatabaseName(sourcePath);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE s (k, n)")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO s VALUES (1, 'Anna'), (5, 'Eve')")));
            // The query is released before close, and the block ends before removeDatabase, so no
            // handle of "source" is still alive when it is removed.
            q = QSqlQuery();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("source"));
        source.SetDatabaseName(sourcePath);
        source.Open();
        std::unique_ptr<TDataSet> query(source.CreateQuery(nullptr, QStringLiteral("select k, n from s"), {}));
        query->Open();
        TConnectionABS c;
        c.SetDatabaseName(file.Path());
        c.SetSavePassword(true);
        c.Open();
        // The source columns k and n fill "id, name" in that order; "id" is the key that decides
        // which rows are overwritten.
        QCOMPARE(c.ImportData(*query, QStringLiteral("people"), QStringLiteral("id, name"), QStringLiteral("id"),
                              QStringLiteral("OVERWRITE")),
                 2);
        std::unique_ptr<TDataSet> table(c.CreateTable(nullptr, QStringLiteral("people")));
        table->Open();
        QStringList rows;
        for (; !table->Eof(); table->Next())
            rows << table->Fields()[0]->AsString() + QLatin1Char('|') + table->Fields()[1]->AsString();
        QCOMPARE(rows, (QStringList{"1|Anna", "2|Bob", "5|Eve"}));
    }
};

QTEST_MAIN(TestConnectionABS)
#include "tst_connectionabs.moc"
