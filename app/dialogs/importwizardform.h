#pragma once

#include "data/files/wizardform.h"

#include <QPointer>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QTableWidget;
class QToolButton;
class TDataSet;
class TDataSource;
class TDBGridEh;
class TSqlEditor;
class TTarvelRezovuziFile;

// "Import wizard": writes an IMPORT statement that copies the rows of a
// query on a saved connection into a table of the open connection, in five
// steps: the source connection, the source SQL (tried with Test), the
// destination table or a new one, the destination field of each source
// column (or the new table's name), and the import option with its key
// fields. For a new table the statement follows a CREATE TABLE statement
// and a GO line. The wizard runs nothing but the Test; the caller sets
// TargetFile, shows it and, on OK, reads ImportText.
class TImportWizardForm : public TWizardForm
{
    Q_OBJECT

public:
    explicit TImportWizardForm(QWidget *parent = nullptr);
    ~TImportWizardForm() override;

    // The open saved connection, whose table receives the rows; not owned.
    TTarvelRezovuziFile *TargetFile = nullptr;
    // The source saved connection, loaded and opened on leaving page 1.
    TTarvelRezovuziFile *SourceFile() const { return m_sourceFile; }
    // The last Test's result: its fields are the source columns.
    TDataSet *SourceData() const { return m_sourceData; }
    // The destination table, open for the field mapping.
    TDataSet *TargetData() const { return m_targetData; }
    // The statement text, set by Finish.
    QString ImportText;
    // Page 4 is built anew when it is set: by another source connection, a
    // new Test, another destination table or "Create new table".
    bool MappingChanged = false;

    // The destination field a source column's row holds; empty when the
    // column is left out.
    QString MappedField(int row) const;
    void SetMappedField(int row, const QString &field);

    // Page 1
    QLabel *Label1;
    QComboBox *eSrcConn;
    // Page 2
    QWidget *TabSheet1;
    TSqlEditor *eSQL;
    QPushButton *btnTest;
    TDataSource *DataSource1;
    TDBGridEh *DBGridEh1;
    // Page 3
    QWidget *TabSheet2;
    QLabel *Label2;
    QComboBox *eDestTable;
    QCheckBox *cbCreateNewTable;
    // Page 4
    QWidget *TabSheet3;
    QTableWidget *eFields;
    QLabel *Label4;
    QLineEdit *eNewTableName;
    // Page 5
    QWidget *TabSheet4;
    QLabel *Label3;
    QComboBox *eMode;
    QLabel *lblKeyFields;
    QLineEdit *eKeyFields;
    QToolButton *btnAdd;
    QMenu *mnuFields;

    void btnTestClick();
    void btnAddClick();

protected:
    void Init() override;
    void AfterChange(int FromPage, int ToPage, bool Forward) override;
    // Each page's check; a refusal says why and keeps the page. Leaving
    // page 1 loads and opens the source connection, leaving page 3 opens
    // the destination table, so that their failures keep the page too.
    bool CanGoNext() override;
    // Writes ImportText; a statement that would not read back as written
    // keeps the wizard open with the reason.
    void Finish() override;

private:
    void BuildSourcePage();
    void BuildSqlPage();
    void BuildTablePage();
    void BuildMappingPage();
    void BuildOptionsPage();
    void cbCreateNewTableClick();
    void eModeChange();
    // Why the current page may not be left; empty when it may.
    QString PageError();
    QString MappingError() const;
    QString KeyFieldsError() const;
    void LoadSource();
    void OpenTarget();
    void FillMapping();
    void DiscardSourceData();
    bool CreatesTable() const;
    QString ComposeImportText() const;
    // The source query that gives exactly the columns of the mapped rows, in order.
    QString MappedSourceSQL(const QList<int> &rows) const;

    QPointer<TTarvelRezovuziFile> m_sourceFile;
    QPointer<TDataSet> m_sourceData;
    QPointer<TDataSet> m_targetData;
    QString m_sourceName;    // the saved connection m_sourceFile was loaded from
    QString m_testedText;    // the editor's text at the last Test
    QString m_sourceSQL;     // the query that Test ran
};
