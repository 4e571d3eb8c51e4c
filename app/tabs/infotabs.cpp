/*
 * Implements two read-only information tabs, one listing the connection's tables and one showing
 * its parameters. Each Execute fills the frame's widget from the connection. Each Print takes the
 * lines currently shown and passes them to PrintLines, which paginates them under a bold title.
 * Connection parameters pass through MaskPasswords before display, so printing, which reads the
 * display, prints them masked too.
 */
#include "app/tabs/infotabs.h"

#include "app/rezovuzifile.h"
#include "data/connection/connection.h"
#include "platform/odbc/odbcconnectionstring.h"
#include "printing/printerex.h"
#include "printing/printpreview.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

// All positions are in printer units, converted to device pixels only when drawing. A break
// happens when the next line would pass the bottom margin, except at a page's top, so that a line
// taller than a page still prints once, alone.
void TLinesTab::PrintLines(const QString &title, const QStringList &lines)
{
    TdsPrinterEx printer;
    PrintWithPreview(printer, [&] {
        SetUpPrinter(printer);
        printer.BeginDoc();
        const TdsPageSettings &settings = printer.PageSettings();
        const TdsMargins &margins = settings.Margins();
        const qint32 lineHeight = printer.DeviceToUnitY(printer.Canvas().fontMetrics().height());
        const qint32 bottom = settings.OrientedHeight() - margins.Bottom();
        qint32 y = margins.Top();
        const QFont normal = printer.Font();
        QFont bold = normal;
        bold.setBold(true);
        printer.SetFont(bold);
        TextOut(printer.Canvas(), printer.UnitToDeviceX(margins.Left()), printer.UnitToDeviceY(y), title);
        printer.SetFont(normal);
        // Leaves a fixed gap of 100 printer units under the title before the first line.
        y += 100;
        for (const QString &line : lines) {
            // a line too high for any page still goes on one, alone
            if (y + lineHeight > bottom && y > margins.Top()) {
                printer.NewPage();
                y = margins.Top();
            }
            TextOut(printer.Canvas(), printer.UnitToDeviceX(margins.Left()), printer.UnitToDeviceY(y), line);
            y += lineHeight;
        }
        printer.EndDoc();
    });
}

TTablesFrame::TTablesFrame(TTarvelDbRezovuziTab *tab, QWidget *parent)
    : TTabFrame(tab, parent)
{
    setObjectName(QStringLiteral("TablesFrame"));
    eTables = new QTreeWidget(this);
    eTables->setObjectName(QStringLiteral("eTables"));
    eTables->setRootIsDecorated(false);
    eTables->setHeaderLabels({QStringLiteral("Table name")});
    eTables->setColumnWidth(0, 200);
    eTables->setSelectionBehavior(QAbstractItemView::SelectRows);
    eTables->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(eTables);
}

TTabFrame *TTablesTab::CreateFrame()
{
    return new TTablesFrame(this);
}

// The list is cleared first, so a rerun replaces the names rather than adding to them; they appear
// in the order GetTableNames gives.
void TTablesTab::Execute(bool)
{
    QTreeWidget *list = static_cast<TTablesFrame *>(Frame())->eTables;
    list->clear();
    QStringList names;
    RezovuziFile()->Connection()->GetTableNames(names);
    const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    for (const QString &name : std::as_const(names))
        (new QTreeWidgetItem(list, QStringList{name}))->setIcon(0, icon);
}

// Prints the names as the list shows them now, which is the result of the last Execute.
void TTablesTab::Print()
{
    const QTreeWidget *list = static_cast<TTablesFrame *>(Frame())->eTables;
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names << list->topLevelItem(i)->text(0);
    PrintLines(QStringLiteral("Tables in ") + ConnectionName(), names);
}

TConnectionFrame::TConnectionFrame(TTarvelDbRezovuziTab *tab, QWidget *parent)
    : TTabFrame(tab, parent)
{
    setObjectName(QStringLiteral("ConnectionFrame"));
    eInfo = new QPlainTextEdit(this);
    eInfo->setObjectName(QStringLiteral("eInfo"));
    eInfo->setReadOnly(true);
    eInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(12);
    eInfo->setFont(font);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(eInfo);
}

TTabFrame *TConnectionTab::CreateFrame()
{
    return new TConnectionFrame(this);
}

namespace {

// "PWD", "Password", or a key whose last word is one of them ("Jet
// OLEDB:Database Password").
bool isPasswordKey(const QString &key)
{
    // Without a blank or a colon, both searches give -1 and the whole key is tested. For "Jet
    // OLEDB:Database Password" the last blank is at 18, after the colon at 9, so "Password" is
    // tested.
    const qsizetype lastWord = qMax(key.lastIndexOf(QLatin1Char(' ')), key.lastIndexOf(QLatin1Char(':'))) + 1;
    return OdbcPasswordKeys().contains(key.mid(lastWord), Qt::CaseInsensitive);
}

// The text with the whole value of each password entry of the connection
// string it holds masked, braces and quotes read as ODBC and OLE DB read
// them; a value may hold a connection string of its own (OLE DB's "Extended
// Properties"), whose passwords are masked too.
QString maskConnectionString(const QString &text)
{
    // Text between values is copied unchanged, and empty values are skipped and copied with the
    // surrounding text. An unquoted value is masked as a connection string of its own. A quoted or
    // braced value whose unescaped inner text is unchanged by masking is copied as written, to
    // keep its escaping. For example, {PWD=a} is rebuilt as {PWD=****}, its closing brace taken
    // from the original.
    QString masked;
    int done = 0;
    for (const TOdbcConnectionString::TSpan &span : TOdbcConnectionString::Spans(text, true)) {
        if (span.ValueStart == span.ValueEnd)
            continue;
        masked += text.mid(done, span.ValueStart - done);
        done = span.ValueEnd;
        if (isPasswordKey(span.Key)) {
            masked += QStringLiteral("****");
            continue;
        }
        if (span.InnerStart == span.ValueStart) {
            // a value without braces or quotes, which may be one entry itself
            masked += maskConnectionString(text.mid(span.ValueStart, span.ValueEnd - span.ValueStart));
            continue;
        }
        const QString inner = maskConnectionString(span.Value);
        if (inner == span.Value) {
            masked += text.mid(span.ValueStart, span.ValueEnd - span.ValueStart);
            continue;
        }
        // the masked value written as the value was, its closing character doubled
        const QChar open = text.at(span.ValueStart);
        const QString close = open == QLatin1Char('{') ? QStringLiteral("}") : QString(open);
        masked += open + QString(inner).replace(close, close + close) + text.mid(span.InnerEnd, span.ValueEnd - span.InnerEnd);
    }
    return masked + text.mid(done);
}

} // namespace

// A label before the first ":" or "=" that contains password or pwd, followed by ":" and a
// non-blank character, loses everything after the colon and blanks. For example, "  Password:
// secret" becomes "  Password: ****". A "PWD=x" line does not match this form and is left to the
// connection-string masking.
QStringList MaskPasswords(const QStringList &lines)
{
    // the rest of the line, whatever it holds (a line break too)
    static const QRegularExpression labelled(QStringLiteral("^(\\s*[^:=]*(?:password|pwd)[^:=]*:\\s*)\\S.*$"),
                                             QRegularExpression::CaseInsensitiveOption
                                                 | QRegularExpression::DotMatchesEverythingOption);
    QStringList masked;
    for (QString line : lines) {
        line.replace(labelled, QStringLiteral("\\1****"));
        masked << maskConnectionString(line);
    }
    return masked;
}

void TConnectionTab::Execute(bool)
{
    QPlainTextEdit *info = static_cast<TConnectionFrame *>(Frame())->eInfo;
    QStringList lines;
    RezovuziFile()->Connection()->GetInfo(lines);
    // Masking happens before display, so the unmasked lines are never shown.
    info->setPlainText(MaskPasswords(lines).join(QLatin1Char('\n')));
}

void TConnectionTab::Print()
{
    const QString text = static_cast<TConnectionFrame *>(Frame())->eInfo->toPlainText();
    // An empty text gives no lines, rather than one blank line, under the title.
    PrintLines(ConnectionName() + QStringLiteral(" parameters"), text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n')));
}
