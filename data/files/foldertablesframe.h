#pragma once

#include "data/connection/connection.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class TCollection;

// The parameters of a kind over a folder of files: the folder, and its
// table definitions, one per file, added through the kind's wizard and
// deleted here. The table list shows each definition's name.
class TFolderTablesFrame : public TConnectionParamsFrame
{
    Q_OBJECT
public:
    // tables holds TFileTable items; heading and databaseLabel caption the
    // section and the folder box.
    TFolderTablesFrame(TConnection *connection, TCollection *tables, const QString &heading,
                       const QString &databaseLabel, QWidget *parent = nullptr);

    // One line per table: its name.
    void FillTables();

    QLineEdit *eDatabase;
    QPushButton *btnDatabaseName;
    QListWidget *eTables;
    QPushButton *btnAdd;
    QPushButton *btnDelete;

protected:
    // The open-file dialog's filter.
    virtual QString FileFilter() const = 0;
    // Describes the file (in the folder, no table of its name yet) through
    // the kind's wizard, shown modally; on OK adds its definition.
    virtual void AddTable(const QString &fileName) = 0;

private:
    void btnDatabaseNameClick();
    void btnAddClick();
    void btnDeleteClick();

    TCollection *m_tables;
};
