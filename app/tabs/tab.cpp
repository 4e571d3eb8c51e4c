/*
 * Base of every tab. It keeps the saved properties and makes the tab's frame on first use through
 * the subclass's CreateFrame. It finds the page and page control the frame sits in by walking up
 * the frame's parents. Each frame holds its tab pointer, so FromSheet can get from a page back to
 * its tab. Printer setup joins the page settings with a connection header and a page footer.
 */
#include "app/tabs/tab.h"

#include "app/datapath.h"
#include "app/rezovuzifile.h"
#include "printing/dsprinter.h"
#include "printing/pagesetup.h"
#include "printing/printerex.h"

#include <QTabWidget>

TTabFrame::TTabFrame(TTarvelDbRezovuziTab *tab, QWidget *parent)
    : QFrame(parent)
    , m_tab(tab)
{
}

const PropertyList &TTarvelDbRezovuziTab::properties()
{
    using T = TTarvelDbRezovuziTab;
    // The published defaults match the fields' initial values: SaveHistory and ExecuteAtLoad true,
    // Locked false.
    static const PropertyList list = Published<T>(TComponent::properties())
        .string("Description", &T::Description, &T::SetDescription)
        .boolean("SaveHistory", &T::SaveHistory, &T::SetSaveHistory, true)
        .boolean("Locked", &T::Locked, &T::SetLocked, false)
        .boolean("ExecuteAtLoad", &T::ExecuteAtLoad, &T::SetExecuteAtLoad, true);
    return list;
}

TTarvelDbRezovuziTab::TTarvelDbRezovuziTab(QObject *owner)
    : TComponent(owner)
{
}

TTarvelDbRezovuziTab::~TTarvelDbRezovuziTab()
{
    // m_frame is a QPointer, so a frame already destroyed along with its page gives nullptr here
    // and is not deleted again.
    delete m_frame.data();
}

void TTarvelDbRezovuziTab::SetDescription(const QString &description)
{
    m_description = description;
    // Before the frame is placed on a page there is no page control, and only the stored
    // description changes.
    if (QTabWidget *pages = PageControl())
        pages->setTabText(pages->indexOf(Sheet()), description);
}

QString TTarvelDbRezovuziTab::Caption() const
{
    return m_locked ? QLatin1Char('*') + m_description : m_description;
}

TTarvelRezovuziFile *TTarvelDbRezovuziTab::RezovuziFile() const
{
    return qobject_cast<TTarvelRezovuziFile *>(parent());
}

QString TTarvelDbRezovuziTab::ConnectionName() const
{
    return RezovuziFile() ? RezovuziFile()->ConnectionName : QString();
}

TTabFrame *TTarvelDbRezovuziTab::Frame()
{
    // Made once and then reused; if the frame is destroyed, the QPointer turns null and the next
    // call makes a new one.
    if (!m_frame)
        m_frame = CreateFrame();
    return m_frame;
}

QWidget *TTarvelDbRezovuziTab::Sheet() const
{
    return m_frame ? m_frame->parentWidget() : nullptr;
}

QTabWidget *TTarvelDbRezovuziTab::PageControl() const
{
    // Takes the nearest QTabWidget ancestor, and only when the sheet is one of its pages.
    for (QWidget *w = Sheet(); w; w = w->parentWidget())
        if (auto *pages = qobject_cast<QTabWidget *>(w))
            return pages->indexOf(Sheet()) >= 0 ? pages : nullptr;
    return nullptr;
}

TTarvelDbRezovuziTab *TTarvelDbRezovuziTab::FromSheet(QWidget *sheet)
{
    if (!sheet)
        return nullptr;
    // The first direct TTabFrame child of the page decides; a page without one gives nullptr.
    const auto frames = sheet->findChildren<TTabFrame *>(Qt::FindDirectChildrenOnly);
    return frames.isEmpty() ? nullptr : frames.first()->Tab();
}

void TTarvelDbRezovuziTab::Activate()
{
    if (QTabWidget *pages = PageControl())
        pages->setCurrentWidget(Sheet());
}

void TTarvelDbRezovuziTab::SetUpPrinter(TdsPrinter &printer) const
{
    ApplyPageSettings(printer, GetSettingsFileName());
    const QString connectionName = ConnectionName();
    // The connection name is captured by value at setup, so the header shows the name as it was
    // then.
    printer.OnPrintHeader = [connectionName](TdsPrinter *sender) { PrintConnectionHeader(*sender, connectionName); };
    printer.OnPrintFooter = [](TdsPrinter *sender) { PrintPageFooter(*sender); };
    // a big table prints into a file, not into memory
    printer.SwapPages = 20;
}
