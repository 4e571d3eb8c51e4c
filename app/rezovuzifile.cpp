/*
 * Implements one saved connection as a component: the published properties drive reading and
 * writing of its object text, and it owns one connection object and its tab children. Changing the
 * connection type or the connection deletes the previous connection first.
 */
#include "app/rezovuzifile.h"

#include "app/tabs/tab.h"
#include "data/connection/connection.h"
#include "foundation/dfmutils.h"

const PropertyList &TTarvelRezovuziFile::properties()
{
    using T = TTarvelRezovuziFile;
    // Built once, on the first call; the names are the ones used in the object text, and
    // Connection is written as a nested object.
    static const PropertyList list = Published<T>(TComponent::properties())
        .string("ConnectionType", &T::ConnectionType, &T::SetConnectionType)
        .object("Connection", &T::Connection)
        .strings("Description", &T::Description, &T::SetDescription)
        .integer("ActiveTab", &T::ActiveTab, &T::SetActiveTab);
    return list;
}

TTarvelRezovuziFile::TTarvelRezovuziFile(QObject *owner)
    : TComponent(owner)
{
}

TTarvelRezovuziFile::~TTarvelRezovuziFile()
{
    // the tabs post a record left in edit, and their datasets end their
    // statements, while the connection is still open
    qDeleteAll(Tabs());
    delete m_connection.data();
}

void TTarvelRezovuziFile::SetConnectionType(const QString &className)
{
    m_connectionType = className;
    // The old connection is deleted before CreateConnection runs, so if that throws, the QPointer
    // is already null and the file has no connection.
    delete m_connection.data();
    m_connection = CreateConnection(className, this);
}

void TTarvelRezovuziFile::SetConnection(TConnection *connection)
{
    // Passing the current connection again returns early, so it is not deleted.
    if (connection == m_connection)
        return;
    delete m_connection.data();
    m_connection = connection;
    if (connection)
        connection->setParent(this);
}

QList<TTarvelDbRezovuziTab *> TTarvelRezovuziFile::Tabs() const
{
    return findChildren<TTarvelDbRezovuziTab *>(Qt::FindDirectChildrenOnly);
}

QList<TComponent *> TTarvelRezovuziFile::GetChildren() const
{
    // Writing uses TabList, filled just before saving, not Tabs(); an empty TabList writes no
    // tabs.
    return {TabList.begin(), TabList.end()};
}

bool TTarvelRezovuziFile::LoadFromStrings(const QStringList &lines)
{
    return StringsToComponent(*this, lines, true);
}
