// Statement parameters and the keyword clauses of IMPORT: a statement's
// ":name" parameters found (each replaced by one "?"), collected through
// a connection as the query tab does, and the text between keywords taken
// out. The first byte picks the keywords, the second where the search
// starts; the rest is the text.

#include "app/statements.h"
#include "data/kinds/sqlite/connectionsqlite.h"
#include "platform/core/exceptions.h"
#include "platform/dataset/params.h"

#include <QSet>

namespace {

const QStringList &keywords()
{
    static const QStringList words{QStringLiteral("IMPORT"), QStringLiteral("FROM CONNECTION"),
                                   QStringLiteral("INTO"), QStringLiteral("FIELDS"),
                                   QStringLiteral("KEY FIELDS"), QStringLiteral("MODE"),
                                   QStringLiteral("SELECT"), QString()};
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const quint8 pick = data[0];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data) + 2, qsizetype(size - 2));

    const TParsedSQL parsed = ParseSQLParams(text);
    // every parameter becomes one placeholder
    if (!text.contains(QLatin1Char('?')) && parsed.SQL.count(QLatin1Char('?')) != parsed.Names.size())
        abort();

    static TConnectionSQLite connection;
    TTarvelParams params;
    CollectParams(connection, text, params);
    // each name once
    QSet<QString> names;
    for (const TTarvelParam &param : std::as_const(params))
        names.insert(param.Name);
    if (names.size() != params.size())
        abort();

    const QStringList &words = keywords();
    const QString keyword = words.at((pick & 7) % (words.size() - 1));
    const QStringList following{words.at((pick >> 3) & 7), words.at((pick >> 5) & 7)};
    qsizetype from = qsizetype(data[1]) % (text.size() + 1);
    try {
        ExtractKeywordValue(text, keyword, following, pick & 0x80, from);
    } catch (const Exception &) {
    }
    if (from < 0 || from > text.size())
        abort();
    return 0;
}
