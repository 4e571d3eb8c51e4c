/*
 * Keeps one fixed set of TIME rows in Held and uses it both to build the table and to check a
 * dataset over it. MySQLTimesTable turns each "id|time" entry into a row of one INSERT.
 * CheckMySQLTimes walks the dataset against the same list by position, so the rows must come back
 * in id order. It then edits the first two rows and compares what the held callback reports the
 * server holds.
 */
#include "mysqltimes.h"

#include "errormessage.h"
#include "exportreadback.h"

#include "platform/core/sysutils.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <QtTest>

namespace {

// The values, by id; the time of day is shown in the user's locale.
const QStringList Held{"1|-838:59:59", "2|25:00:00", "3|-01:00:00", "4|12:30:00", "5|838:59:59", "6|NULL"};

QString shownOf(const QString &row)
{
    // Takes everything after the first bar: "4|12:30:00" gives "12:30:00".
    const QString held = row.section(QLatin1Char('|'), 1);
    if (held == QLatin1String("NULL"))
        return QString();
    // Only the one time within a day is shown in the locale's format; the others keep the server's
    // text.
    return held == QLatin1String("12:30:00") ? TimeToStr(QTime(12, 30)) : held;
}

} // namespace

QStringList MySQLTimesTable(const QString &table)
{
    QStringList values;
    for (const QString &row : Held)
        values << QStringLiteral("(%1, %2)").arg(row.section(QLatin1Char('|'), 0, 0),
                                                 row.endsWith(QLatin1String("NULL")) ? QStringLiteral("NULL")
                                                                                     : "'" + row.section(QLatin1Char('|'), 1) + "'");
    return {QStringLiteral("CREATE OR REPLACE TABLE %1 (id INT PRIMARY KEY, t TIME)").arg(table),
            QStringLiteral("INSERT INTO %1 VALUES %2").arg(table, values.join(QStringLiteral(", ")))};
}

void CheckMySQLTimes(TDataSet &table, const std::function<QStringList()> &held)
{
    QCOMPARE(held(), Held);
    TField *t = table.FieldByName(QStringLiteral("t"));
    QList<QStringList> exported{{"id", "t"}};
    int row = 0;
    // row indexes Held, so the dataset must hold exactly its six rows in id order.
    for (table.First(); !table.Eof(); table.Next(), ++row) {
        const QString shown = shownOf(Held.at(row));
        QCOMPARE(t->DisplayText(), shown);
        QCOMPARE(t->Text(), shown);
        exported << QStringList{QString::number(row + 1), shown};
        table.Edit();
        // Typing back the shown text must leave the held value unchanged, which the compare after
        // the loop checks.
        t->SetText(t->Text());
        table.Post();
    }
    QCOMPARE(held(), Held);
    QCOMPARE(ExportedRows(table, QStringLiteral("csv")), exported);

    table.First();
    table.Edit();
    // The surrounding blanks are typed on purpose; the server must still hold -02:30:00.
    t->SetText(QStringLiteral(" -02:30:00 "));
    table.Post();
    table.Next();
    table.Edit();
    t->SetText(QStringLiteral("100:00:00"));
    table.Post();
    QCOMPARE(held().mid(0, 2), (QStringList{"1|-02:30:00", "2|100:00:00"}));
    table.Edit();
    // 839:00:00 lies past 838:59:59, the largest value in Held; the error must quote the text, and
    // Cancel must leave row 2 at 100:00:00.
    const QString refused = ErrorOf([&] { t->SetText(QStringLiteral("839:00:00")); });
    QVERIFY2(refused.contains(QStringLiteral("'839:00:00'")), qPrintable(refused));
    table.Cancel();
    QCOMPARE(held().value(1), QStringLiteral("2|100:00:00"));
}
