#pragma once

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class TConnection;
class TConnectionParamsFrame;

// "Define connection": a saved connection's name, kind, the kind's
// parameters on its own frame, and a description. The edited connection
// belongs to the dialog; the caller copies it after OK.
class TDefineConnectionForm : public QDialog
{
    Q_OBJECT
public:
    explicit TDefineConnectionForm(QWidget *parent = nullptr);
    ~TDefineConnectionForm() override;

    // Null until a kind is chosen.
    TConnection *Connection() const { return m_connection.get(); }
    TConnectionParamsFrame *Frame() const { return m_frame; }

    // Prepares the dialog for editing: the source's kind, parameters and
    // "Encode data". The caller fills in the name and the description.
    void LoadConnection(const TConnection &source);
    // Chooses a kind by class name (the user's choice in the kind list).
    void SelectConnectionType(const QString &className);

    // OK: refuses a name that cannot be saved (the dialog stays open);
    // reads the frame and closes with the OK result.
    void btnOkClick();
    // Test: connects with the frame's values and says how it went.
    void btnTestSQLClick();

    QLineEdit *eName;
    QComboBox *eConnectionType;
    QCheckBox *cbEncode;
    QWidget *pConnection;
    QPlainTextEdit *eDescription;
    QPushButton *btnTest;
    QPushButton *btnOk;
    QPushButton *btnCancel;

private:
    QWidget *createNamePanel();
    QWidget *createDescriptionPanel();
    QWidget *createButtonPanel();
    // A new connection of the chosen kind with its frame, showing the kind's defaults.
    void eConnectionTypeChange();

    std::unique_ptr<TConnection> m_connection;
    TConnectionParamsFrame *m_frame = nullptr;
};
