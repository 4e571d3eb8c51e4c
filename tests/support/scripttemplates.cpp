/*
 * Runs a connection's INSERT, UPDATE and SELECT templates end to end and says what the run should
 * give. RunScriptTemplates asks the connection for each template, has it find the parameters,
 * fills them with values named by position and executes the statement. The UPDATE's placeholder
 * conditions are replaced first, so it applies to every row. The lines it returns can be compared
 * with ExpectedScriptTemplateRun, and AddTemplateColumnRows supplies awkward column names for
 * data-driven tests.
 */
#include "support/scripttemplates.h"

#include "data/connection/connection.h"
#include "platform/dataset/dataset.h"

#include <QtTest>

#include <memory>

void AddTemplateColumnRows()
{
    // Meant for a test's _data function; each row gives one column name that the templates'
    // quoting has to survive.
    QTest::addColumn<QString>("column");
    QTest::newRow("plain") << "plain_name";
    QTest::newRow("key word") << "select";
    QTest::newRow("blank") << "sp ace";
    QTest::newRow("double quote") << "quo\"te";
    QTest::newRow("apostrophe") << "it's";
    QTest::newRow("backtick") << "back`tick";
    QTest::newRow("brackets") << "[br]acket";
    QTest::newRow("dot") << "dot.ted";
    QTest::newRow("colon") << "co:lon";
    QTest::newRow("question mark") << "ques?tion";
    QTest::newRow("comment starts") << "a--b/*c";
    QTest::newRow("tab") << "tab\there";
    QTest::newRow("semicolon") << "a;b";
}

namespace {

// Values named by the parameters' positions.
TTarvelParams withValues(TTarvelParams params, const QString &prefix)
{
    // params is a copy, so the caller's list keeps its values; with prefix "u" and three
    // parameters the values become u0, u1 and u2.
    for (int i = 0; i < params.size(); ++i)
        params[i].Value = prefix + QString::number(i);
    return params;
}

QString namesLine(const QString &label, const TTarvelParams &params)
{
    QStringList names;
    for (const TTarvelParam &param : params)
        names << param.Name;
    return label + QStringLiteral(": ") + names.join(QStringLiteral(", "));
}

} // namespace

QStringList RunScriptTemplates(TConnection &connection, const QString &table)
{
    QStringList result;
    const QString insert = connection.GetInsertSQL(table);
    TTarvelParams params;
    connection.GetParams(insert, params);
    result << namesLine(QStringLiteral("insert"), params);
    connection.ExecSQL(insert, withValues(params, QStringLiteral("i")));

    // With 1 = 1 the UPDATE touches every row; this only works when the template holds "WHERE
    // conditions" word for word.
    const QString update = connection.GetUpdateSQL(table).replace(QStringLiteral("WHERE conditions"),
                                                                  QStringLiteral("WHERE 1 = 1"));
    params.clear();
    connection.GetParams(update, params);
    result << namesLine(QStringLiteral("update"), params);
    connection.ExecSQL(update, withValues(params, QStringLiteral("u")));

    // The query is owned here and freed when the function returns.
    std::unique_ptr<TDataSet> rows(connection.CreateQuery(nullptr, connection.GetSelectAllSQL(table), {}));
    rows->Open();
    for (; !rows->Eof(); rows->Next()) {
        QStringList values;
        for (const TField *field : rows->Fields())
            values << (field->IsNull() ? QStringLiteral("NULL") : field->AsString().trimmed());
        result << values.join(QLatin1Char('|'));
    }
    return result;
}

QStringList ExpectedScriptTemplateRun(const QStringList &fields)
{
    QStringList values;
    // After the update only the u values remain: fields a and b give "u0|u1".
    for (int i = 0; i < fields.size(); ++i)
        values << QStringLiteral("u") + QString::number(i);
    const QString names = fields.join(QStringLiteral(", "));
    return {QStringLiteral("insert: ") + names, QStringLiteral("update: ") + names, values.join(QLatin1Char('|'))};
}
