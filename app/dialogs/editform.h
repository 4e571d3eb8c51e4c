#pragma once

#include "app/dialogs/editpicture.h"
#include "app/tabs/tabcollections.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QsciLexer;
class QsciScintilla;
class QTextDocument;
class QTextEdit;
class TDataSource;
class TdsPrinterEx;
class TField;

// The "Edit Value" dialog: one field's value in a larger editor than a grid
// cell, by the mode it was opened with: plain text (memo), HTML or XML in a
// text editor (XML shown one element a line and stored compact), rich text,
// or a picture. Load and Save take the value from or to a file.
class TEditForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditForm(TEditType mode, QWidget *parent = nullptr);

    TEditType Mode() const { return m_mode; }

    // The field's value into the editor of the mode. Raises for a picture
    // that cannot be read and for a picture mode on a field that holds no
    // binary data.
    void LoadValue(const TField &field);
    // A read-only editor shows the value; OK writes nothing.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    // Was the value edited (its content differs from what was loaded), or
    // loaded from a file?
    bool ValueChanged() const;
    // The editor's value into the field (its dataset in edit state).
    void StoreValue(TField &field) const;

    void cbFitClick();
    void btnLoadClick();
    void btnSaveClick();
    // Prints the value with a preview: the text with its highlighting, the
    // rich text, or the picture (fitted into the page's margins, or at its
    // own size from the top left margin). No header, no page numbers.
    void btnPrintClick();
    // Records the printout of the value on the printer.
    void PrintValue(TdsPrinterEx &printer) const;

    // The file dialogs' filter and the save dialog's default extension.
    QString FileFilter() const;
    QString DefaultExtension() const;
    // The editor's content from or to a file.
    void LoadFromFile(const QString &fileName);
    void SaveToFile(const QString &fileName) const;

    // The editor's text as it stands (memo, XML and HTML).
    QString EditorText() const;
    const TPicture &Picture() const { return m_picture; }

    QWidget *pButtons;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QWidget *Panel1;
    QPushButton *btnLoad;
    QPushButton *btnSave;
    QPushButton *btnPrint;
    QCheckBox *cbFit;
    QsciScintilla *SynEdit1;
    QsciLexer *SynXMLSyn1;
    QsciLexer *SynHTMLSyn1;
    QTextEdit *RichEdit1;
    QScrollArea *ScrollBox1;
    QLabel *Image1;

protected:
    // Esc in any of the dialog's controls closes it as Cancel.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateEditors();
    void CreatePanels();
    void SetEditorText(const QString &text);
    // Shows the rich text that read puts into a document.
    void ShowRichText(const std::function<void(QTextDocument &)> &read);
    void ShowPicture(const TPicture &picture);
    QByteArray RichText() const;

    TEditType m_mode;
    bool m_readOnly = false;
    bool m_loadedFromFile = false;
    // The text editor's text after LoadValue.
    QString m_loadedText;
    TPicture m_picture;
};

// Edits the field's value in the dialog of the edit type (nothing for
// etNone). On OK, when the value was changed or loaded from a file, the
// field's dataset is put into edit state and the field gets the new value;
// posting is left to the grid. A read-only field or dataset, or readOnly,
// opens the editor read-only and writes nothing.
void EditFieldValue(TField *field, TEditType editType, TDataSource *dataSource, bool readOnly = false);
