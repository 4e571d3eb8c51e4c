#pragma once

#include "platform/streaming/persistent.h"

#include <QPointer>

#include "data/connection/connection.h"
class TTarvelDbRezovuziTab;

// One saved connection: its kind and parameters, description, and the tabs of
// its workspace (child components, written in TabList's order).
class TTarvelRezovuziFile : public TComponent
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    explicit TTarvelRezovuziFile(QObject *owner = nullptr);
    ~TTarvelRezovuziFile() override;

    // The connection kind's class name. Setting it replaces the connection
    // with a new one of that kind; an unknown kind raises "Class X not found"
    // and leaves the file without a connection.
    QString ConnectionType() const { return m_connectionType; }
    void SetConnectionType(const QString &className);
    TConnection *Connection() const { return m_connection; }
    // Takes the connection over (the file owns it).
    void SetConnection(TConnection *connection);
    const QStringList &Description() const { return m_description; }
    void SetDescription(const QStringList &lines) { m_description = lines; }
    int ActiveTab() const { return m_activeTab; }
    void SetActiveTab(int index) { m_activeTab = index; }

    // The tabs to write, in page order; filled just before saving.
    QList<TTarvelDbRezovuziTab *> TabList;
    // The saved connection's name (the file name without folder and extension).
    QString ConnectionName;

    // The tabs the file owns, in the order they were read or created.
    QList<TTarvelDbRezovuziTab *> Tabs() const;

    QList<TComponent *> GetChildren() const override;
    // Reads object text into the file, showing every read error and going on.
    bool LoadFromStrings(const QStringList &lines);

private:
    QString m_connectionType;
    QPointer<TConnection> m_connection;
    QStringList m_description;
    int m_activeTab = -1;
};
