#include "platform/dataset/rowstore.h"
#include "platform/dataset/variants.h"
#include "support/timezone.h"

#include <QtTest>

#include <limits>

class TestRowStore : public QObject
{
    Q_OBJECT

private slots:
    // Every kind of value comes back as it went in, whatever stands beside it.
    void valuesRoundTrip_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("null") << Null();
        QTest::newRow("zero") << QVariant(qint64(0));
        QTest::newRow("smallest 64-bit") << QVariant(std::numeric_limits<qint64>::min());
        QTest::newRow("largest 64-bit") << QVariant(std::numeric_limits<qint64>::max());
        QTest::newRow("negative") << QVariant(qint64(-300));
        QTest::newRow("float") << QVariant(-1.0e-300);
        QTest::newRow("empty text") << QVariant(QString(""));
        QTest::newRow("text") << QVariant(QString::fromUtf8("\xc3\xa6\xc3\xb8\xc3\xa5 \xe2\x82\xac \xf0\x9f\x98\x80"));
        QTest::newRow("bytes") << QVariant(QByteArray("\x00\xff\x80", 3));
        QTest::newRow("true") << QVariant(true);
        QTest::newRow("false") << QVariant(false);
        QTest::newRow("date") << QVariant(QDate(1, 1, 1));
        QTest::newRow("time") << QVariant::fromValue(TWallTime(23, 59, 59, 999999));
        QTest::newRow("date-time") << QVariant::fromValue(TWallDateTime(QDate(1899, 12, 30), TWallTime(12, 30, 0, 5)));
        QTest::newRow("first microsecond") << QVariant::fromValue(TWallDateTime(QDate(1, 1, 1), TWallTime(0, 0, 0, 1)));
        QTest::newRow("last microsecond") << QVariant::fromValue(TWallDateTime(QDate(9999, 12, 31), TWallTime(23, 59, 59, 999999)));
        QTest::newRow("other") << QVariant(QPoint(3, 4));
        QTest::newRow("large text") << QVariant(QString(TRowStore::LargeValue, QChar(0x20ac)));
        QTest::newRow("large bytes") << QVariant(QByteArray(TRowStore::LargeValue, '\0'));
    }
    void valuesRoundTrip()
    {
        QFETCH(QVariant, value);
        TRowStore store(3);
        store.Append({QStringLiteral("before"), value, qint64(7)});
        QCOMPARE(store.Value(0, 1), value);
        QCOMPARE(store.Value(0, 2), QVariant(qint64(7)));
        QCOMPARE(store.Row(0), QVariantList({QStringLiteral("before"), value, qint64(7)}));
    }

    // A driver's QTime and QDateTime are kept as the wall-clock readings they
    // hold, one Qt finds no time in the machine's zone too (Berlin's hour
    // skipped in spring), and come back as TWallTime and TWallDateTime.
    void driversTimesAreReadings()
    {
        const TimeZoneScope berlin("Europe/Berlin");
        const QDateTime skipped(QDate(2024, 3, 31), QTime(2, 30, 0, 123));
        TRowStore store(3);
        store.Append({skipped, QTime(12, 0, 0, 5), QDateTime()});
        const QVariantList row = store.Row(0);
        QVERIFY(!skipped.isValid());
        QCOMPARE(row.at(0), QVariant::fromValue(TWallDateTime(QDate(2024, 3, 31), TWallTime(2, 30, 0, 123000))));
        QCOMPARE(row.at(1), QVariant::fromValue(TWallTime(12, 0, 0, 5000)));
        QVERIFY(VarIsNull(row.at(2)));
    }

    void rowsKeepTheirIds()
    {
        TRowStore store(1);
        for (int i = 0; i < 5; ++i)
            store.Append({i});
        const qint64 third = store.RowId(2);
        store.Remove(0);
        QCOMPARE(store.IndexOfId(third), 1);
        store.Replace(1, {QStringLiteral("replaced")});
        QCOMPARE(store.RowId(1), third);
        QCOMPARE(store.Value(1, 0), QVariant(QStringLiteral("replaced")));
        const qint64 inserted = store.Insert(0, {QStringLiteral("first")});
        QCOMPARE(store.IndexOfId(inserted), 0);
        QCOMPARE(store.IndexOfId(third), 2);
        QCOMPARE(store.IndexOfId(12345), -1);
        QCOMPARE(store.Count(), 5);
    }

    // Rows inserted, removed and let go at the front keep their order and
    // ids across the index's blocks (some 131,000 rows each), also when rows
    // come after the front went.
    void rowsAcrossTheIndexBlocks()
    {
        const int rows = 300000;
        TRowStore store(1);
        QList<qint64> values;   // what each row holds, by position
        QList<qint64> ids;
        for (int i = 0; i < rows; ++i) {
            store.BeginRow();
            store.AddInteger(i);
            ids << store.EndRow();
            values << i;
        }
        const auto check = [&] {
            QCOMPARE(store.Count(), int(values.size()));
            for (int i = 0; i < values.size(); ++i) {
                if (store.Value(i, 0).toLongLong() != values.at(i) || store.RowId(i) != ids.at(i))
                    QFAIL(qPrintable(QStringLiteral("row %1").arg(i)));
            }
            for (int i : {0, 1, 131071, 131072, 131073, int(values.size()) - 1})
                QCOMPARE(store.IndexOfId(ids.at(i)), i);
        };
        // -1: at the end
        for (int at : {0, 131071, 131072, 262150, -1}) {
            at = at < 0 ? int(values.size()) : at;
            ids.insert(at, store.Insert(at, {qint64(-at)}));
            values.insert(at, -at);
        }
        check();
        for (int at : {131072, 131071, 0, 262000, -1}) {
            at = at < 0 ? int(values.size()) - 1 : at;
            store.Remove(at);
            ids.remove(at);
            values.remove(at);
        }
        check();
        store.DropBefore(131082);
        ids.remove(0, 131082);
        values.remove(0, 131082);
        for (int i = 0; i < 100000; ++i) {
            store.BeginRow();
            store.AddInteger(rows + i);
            ids << store.EndRow();
            values << rows + i;
        }
        check();
    }

    // Megabytes of one value are held once: every read shares them, and a
    // row that goes frees them, whether it came from a database's buffer or
    // as a value.
    void largeValuesAreHeldOnce()
    {
        const qsizetype size = 20 * 1000 * 1000;
        const QByteArray blob(size, 'b');
        TRowStore store(2);
        store.BeginRow();
        store.AddInteger(1);
        store.AddBytes(blob.constData(), blob.size());
        store.EndRow();
        store.Append({2, QString(size / 2, QLatin1Char('t'))});
        const qint64 held = store.ByteSize();
        QVERIFY(held >= 2 * size && held < 2 * size + 4 * 1024 * 1024);
        const QByteArray first = store.Value(0, 1).toByteArray();
        QCOMPARE(first, blob);
        QCOMPARE(store.Row(0).at(1).toByteArray().constData(), first.constData());
        QCOMPARE(store.Value(1, 1).toString().constData(), store.Row(1).at(1).toString().constData());

        store.Replace(0, {1, QStringLiteral("small now")});
        QVERIFY(store.ByteSize() < held - size + 1024);
        store.Remove(1);
        QVERIFY(store.ByteSize() < 4 * 1024 * 1024);
        QCOMPARE(store.Row(0), QVariantList({qint64(1), QStringLiteral("small now")}));
        QCOMPARE(first, blob);   // what a reader holds stays whole
    }

    // Replaced rows leave garbage behind, which is compacted away in time.
    void replacingManyTimesStaysBounded()
    {
        TRowStore store(1);
        const QString big(4096, QLatin1Char('x'));
        store.Append({big});
        store.Append({1});
        for (int i = 0; i < 20000; ++i)
            store.Replace(0, {big + QString::number(i)});
        QVERIFY(store.ByteSize() < 72 * 1024 * 1024);
        QCOMPARE(store.Value(0, 0), QVariant(big + QStringLiteral("19999")));
        QCOMPARE(store.Value(1, 0), QVariant(qint64(1)));
    }
};

QTEST_MAIN(TestRowStore)
#include "tst_rowstore.moc"
