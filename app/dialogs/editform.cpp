/*
 * Implements the "Edit Value" dialog: the mode picks one editor (a QScintilla text editor, a rich
 * text editor or a picture view), and the others stay hidden. EditFieldValue drives the whole
 * round trip: SetReadOnly and LoadValue before the dialog runs, then ValueChanged decides whether
 * StoreValue writes back. LoadValue records the loaded text (or the rich document's modified flag)
 * so that ValueChanged can compare against it. Load, Save and Print go through file dialogs and
 * the printer helpers, and each branches on the same mode.
 */
#include "app/dialogs/editform.h"

#include "app/codeeditor.h"
#include "app/datapath.h"
#include "app/dialogs/xmlindent.h"
#include "foundation/fileutils.h"
#include "platform/core/exceptions.h"
#include "platform/core/utf8text.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/fields.h"
#include "platform/richtext/rtfreader.h"
#include "platform/richtext/rtfwriter.h"
#include "platform/widgets/modal.h"
#include "printing/editorprint.h"
#include "printing/pagesetup.h"
#include "printing/printerex.h"
#include "printing/printpreview.h"

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerxml.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStringDecoder>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <memory>

namespace {

// A null result means the field is not binary; every binary/text branch in this file tests this.
const TBinaryField *binaryField(const TField &field)
{
    return dynamic_cast<const TBinaryField *>(&field);
}

// The text of a field; the bytes of a binary field as UTF-8 (CP1252 where
// they are not UTF-8), a leading byte-order mark kept as the character.
QString fieldText(const TField &field)
{
    if (!binaryField(field))
        return field.AsString();
    const QByteArray bytes = field.AsBytes();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    const QString text = utf8.decode(bytes);
    // Example: bytes E9 41 are not valid UTF-8, so they are decoded as CP1252 and give "éA".
    return utf8.hasError() ? QStringDecoder("windows-1252").decode(bytes) : text;
}

void setFieldText(TField &field, const QString &text)
{
    // Binary fields get UTF-8 bytes, the same encoding fieldText expects first when reading them
    // back.
    if (binaryField(field))
        field.SetAsBytes(text.toUtf8());
    else
        field.SetAsString(text);
}

// The line break the text uses, for the lines the user adds: its own, CR LF
// for a text of one line.
QsciScintilla::EolMode lineBreakOf(const QString &text)
{
    // CR LF is tested first because it also contains "\n"; testing "\n" first would wrongly report
    // Unix breaks for "a\r\nb".
    if (text.contains(QLatin1String("\r\n")))
        return QsciScintilla::EolWindows;
    if (text.contains(QLatin1Char('\n')))
        return QsciScintilla::EolUnix;
    if (text.contains(QLatin1Char('\r')))
        return QsciScintilla::EolMac;
    return QsciScintilla::EolWindows;
}

// Maps the mode back to its characters; CR LF is also the result for any value not listed.
QString lineBreak(QsciScintilla::EolMode mode)
{
    switch (mode) {
    case QsciScintilla::EolUnix: return QStringLiteral("\n");
    case QsciScintilla::EolMac: return QStringLiteral("\r");
    case QsciScintilla::EolWindows: break;
    }
    return QStringLiteral("\r\n");
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *created = new QPushButton(caption, parent);
    created->setObjectName(QLatin1String(name));
    return created;
}

} // namespace

TEditForm::TEditForm(TEditType mode, QWidget *parent)
    : QDialog(parent)
    , m_mode(mode)
{
    setObjectName(QStringLiteral("EditForm"));
    setWindowTitle(QStringLiteral("Edit Value"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setMinimumSize(550, 450);
    // CreateEditors must run first, because CreatePanels adds the editors to the main layout.
    CreateEditors();
    CreatePanels();

    // Only one editor is shown, picked by the mode; etNone leaves all three hidden.
    const bool text = mode == etMemo || mode == etXml || mode == etHtml;
    SynEdit1->setVisible(text);
    RichEdit1->setVisible(mode == etRich);
    ScrollBox1->setVisible(mode == etPicture);
    cbFit->setVisible(mode == etPicture);
    if (mode == etXml)
        SynEdit1->setLexer(SynXMLSyn1);
    else if (mode == etHtml)
        SynEdit1->setLexer(SynHTMLSyn1);

    // Only children that exist at this point are watched; widgets created later get no filter.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
}

void TEditForm::CreateEditors()
{
    SynEdit1 = new QsciScintilla(this);
    SynEdit1->setObjectName(QStringLiteral("SynEdit1"));
    SetUpCodeEditor(*SynEdit1);
    SynEdit1->setFont(CodeEditorFont());
    // Auto-indent makes a new line start at the previous line's indentation, which suits the XML
    // one-element-a-line layout.
    SynEdit1->setAutoIndent(true);
    // Both lexers are parented to the editor, which frees them; the constructor attaches at most
    // one of them.
    SynXMLSyn1 = new QsciLexerXML(SynEdit1);
    SynXMLSyn1->setObjectName(QStringLiteral("SynXMLSyn1"));
    SynHTMLSyn1 = new QsciLexerHTML(SynEdit1);
    SynHTMLSyn1->setObjectName(QStringLiteral("SynHTMLSyn1"));
    for (QsciLexer *lexer : {SynXMLSyn1, SynHTMLSyn1}) {
        // Both the default and the style fonts are set, so highlighted text keeps the same font as
        // plain text.
        lexer->setDefaultFont(CodeEditorFont());
        lexer->setFont(CodeEditorFont());
    }

    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setAcceptRichText(true);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // The label has no parent here; setWidget hands it to the scroll area, which then owns it.
    Image1 = new QLabel;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ScrollBox1->setWidget(Image1);
}

void TEditForm::CreatePanels()
{
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // The fixed heights keep the button rows the same size while the editor above takes all spare
    // height.
    Panel1->setFixedHeight(41);
    btnLoad = button(Panel1, "btnLoad", QStringLiteral("&Load"));
    btnSave = button(Panel1, "btnSave", QStringLiteral("&Save"));
    btnPrint = button(Panel1, "btnPrint", QStringLiteral("&Print"));
    cbFit = new QCheckBox(QStringLiteral("Fit image"), Panel1);
    cbFit->setObjectName(QStringLiteral("cbFit"));
    connect(btnLoad, &QPushButton::clicked, this, &TEditForm::btnLoadClick);
    connect(btnSave, &QPushButton::clicked, this, &TEditForm::btnSaveClick);
    connect(btnPrint, &QPushButton::clicked, this, &TEditForm::btnPrintClick);
    connect(cbFit, &QCheckBox::clicked, this, &TEditForm::cbFitClick);
    auto *tools = new QHBoxLayout(Panel1);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->addWidget(btnLoad);
    tools->addWidget(btnSave);
    tools->addWidget(btnPrint);
    tools->addWidget(cbFit);
    tools->addStretch();

    pButtons = new QWidget(this);
    pButtons->setObjectName(QStringLiteral("pButtons"));
    pButtons->setFixedHeight(38);
    BitBtn1 = button(pButtons, "BitBtn1", QStringLiteral("&OK"));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BitBtn1->setDefault(true);
    BitBtn2 = button(pButtons, "BitBtn2", QStringLiteral("&Cancel"));
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    // OK only closes the dialog; writing the value is left to EditFieldValue after it returns.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout(pButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(SynEdit1, 1);
    layout->addWidget(RichEdit1, 1);
    layout->addWidget(ScrollBox1, 1);
    layout->addWidget(Panel1);
    layout->addWidget(pButtons);
}

bool TEditForm::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees a key before the focused control does, so Esc in any watched control cancels
    // instead of reaching that control.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TEditForm::SetReadOnly(bool readOnly)
{
    // Load is disabled, but Save and Print stay on, so a read-only value can still be exported or
    // printed.
    m_readOnly = readOnly;
    SynEdit1->setReadOnly(readOnly);
    RichEdit1->setReadOnly(readOnly);
    btnLoad->setEnabled(!readOnly);
}

void TEditForm::SetEditorText(const QString &text)
{
    // The line break mode is set before the text, so lines the user adds use the value's own line
    // break.
    SynEdit1->setEolMode(lineBreakOf(text));
    SynEdit1->setText(text);
}

QString TEditForm::EditorText() const
{
    // the editor's text() drops a leading byte-order mark
    const int size = SynEdit1->length();
    // One extra byte is allocated because SCI_GETTEXT writes a closing NUL; size leaves that byte
    // out of the decoded text.
    QByteArray bytes(size + 1, Qt::Uninitialized);
    SynEdit1->SendScintilla(QsciScintillaBase::SCI_GETTEXT, size + 1, bytes.data());
    return TextFromUtf8(bytes.constData(), size);
}

QByteArray TEditForm::RichText() const
{
    return WriteRtf(*RichEdit1->document());
}

void TEditForm::ShowRichText(const std::function<void(QTextDocument &)> &read)
{
    // read apart from the editor, which then lays it out once
    std::unique_ptr<QTextDocument> document(new QTextDocument);
    document->setDefaultFont(RichEdit1->font());
    read(*document);
    // The modified flag is cleared after reading, so ValueChanged in rich mode reports only edits
    // the user makes.
    document->setModified(false);
    // the editor frees its own first document; one shown later is ours to free
    const QPointer<QTextDocument> previous = RichEdit1->document();
    document->setParent(RichEdit1);
    RichEdit1->setDocument(document.release());
    // The check on the parent means only a document that this method gave to the editor is deleted
    // here.
    if (previous && previous->parent() == RichEdit1)
        delete previous.data();
}

void TEditForm::ShowPicture(const TPicture &picture)
{
    m_picture = picture;
    Image1->setPixmap(QPixmap::fromImage(picture.Image));
    // Reapplies the Fit setting, so the new pixmap is scaled or shown at its own size like the old
    // one.
    cbFitClick();
}

void TEditForm::LoadValue(const TField &field)
{
    switch (m_mode) {
    case etNone:
        return;
    case etMemo:
    case etHtml:
        SetEditorText(fieldText(field));
        // The baseline is read back from the editor rather than taken from the field, so text that
        // only changes on its way into the editor does not count as an edit.
        m_loadedText = EditorText();
        return;
    case etXml: {
        const QString text = fieldText(field);
        SynEdit1->setEolMode(lineBreakOf(text));
        // The indented lines are joined with the value's own line break; m_loadedText then holds
        // the indented form, so viewing XML without editing reports no change.
        SynEdit1->setText(IndentXml(text).join(lineBreak(SynEdit1->eolMode())));
        m_loadedText = EditorText();
        return;
    }
    case etRich:
        // A text field's RTF is read from its string, a binary field's from its raw bytes.
        if (binaryField(field))
            ShowRichText([&field](QTextDocument &document) { ReadRtf(field.AsBytes(), document); });
        else
            ShowRichText([&field](QTextDocument &document) { ReadRtf(field.AsString(), document); });
        return;
    case etPicture:
        if (!binaryField(field))
            throw Exception(QStringLiteral("The picture editor cannot edit the field '%1': it holds no binary data.")
                                .arg(field.FieldName()));
        ShowPicture(ReadPicture(field.AsBytes()));
        return;
    }
}

bool TEditForm::ValueChanged() const
{
    // Loading from a file counts as a change even when the file's content equals the old value.
    if (m_loadedFromFile)
        return true;
    switch (m_mode) {
    case etMemo:
    case etHtml:
    case etXml:
        return EditorText() != m_loadedText;
    case etRich:
        return RichEdit1->document()->isModified();
    case etNone:
    // A picture can change only by loading a file, so without one it reports no change.
    case etPicture:
        break;
    }
    return false;
}

void TEditForm::StoreValue(TField &field) const
{
    switch (m_mode) {
    case etNone:
        return;
    case etMemo:
    case etHtml:
        setFieldText(field, EditorText());
        return;
    case etXml:
        // XML is compacted again before storing, undoing the indentation that LoadValue added for
        // display.
        setFieldText(field, CompactXml(EditorText()));
        return;
    case etRich:
        if (binaryField(field))
            field.SetAsBytes(RichText());
        else
            field.SetAsString(QString::fromLatin1(RichText()));
        return;
    case etPicture:
        // An empty picture clears the field (it becomes null) rather than storing zero bytes.
        if (m_picture.IsEmpty())
            field.Clear();
        else
            field.SetAsBytes(PictureAsJpeg(m_picture));
        return;
    }
}

void TEditForm::cbFitClick()
{
    const bool fit = cbFit->isChecked();
    // With Fit on, the label is stretched to the scroll area's viewport; with Fit off, adjustSize
    // returns the label to the pixmap's own size, so scroll bars appear when it is larger.
    Image1->setScaledContents(fit);
    ScrollBox1->setWidgetResizable(fit);
    if (!fit)
        Image1->adjustSize();
}

QString TEditForm::FileFilter() const
{
    switch (m_mode) {
    case etMemo: return QStringLiteral("Text Files (*.txt);;All Files (*)");
    case etRich: return QStringLiteral("Rich Text Format (*.rtf);;All Files (*)");
    case etXml: return QStringLiteral("XML Files (*.xml);;All Files (*)");
    case etHtml: return QStringLiteral("Html Files (*.htm; *.html) (*.htm *.html);;All Files (*)");
    // The picture filter here serves the Load dialog; btnSaveClick uses the save filter for
    // pictures instead.
    case etPicture: return PictureOpenFilter();
    case etNone: break;
    }
    return QString();
}

QString TEditForm::DefaultExtension() const
{
    switch (m_mode) {
    case etMemo: return QStringLiteral("txt");
    case etRich: return QStringLiteral("rtf");
    case etXml: return QStringLiteral("xml");
    case etHtml: return QStringLiteral("htm");
    // A picture has no fixed extension; btnSaveClick takes it from the chosen filter.
    case etPicture:
    case etNone: break;
    }
    return QString();
}

void TEditForm::LoadFromFile(const QString &fileName)
{
    switch (m_mode) {
    case etNone:
        return;
    case etMemo:
    case etXml:
    case etHtml:
        // File lines are joined with the current line break mode, which LoadValue set from the
        // field's value; loaded XML is not indented.
        SynEdit1->setText(LoadStringsFromFile(fileName).join(lineBreak(SynEdit1->eolMode())));
        break;
    case etRich:
        ShowRichText([bytes = LoadBytesFromFile(fileName)](QTextDocument &document) { ReadRtf(bytes, document); });
        break;
    case etPicture:
        ShowPicture(ReadPicture(LoadBytesFromFile(fileName)));
        break;
    }
    // Reached only when loading did not throw, so a failed load does not mark the value as
    // changed.
    m_loadedFromFile = true;
}

void TEditForm::SaveToFile(const QString &fileName) const
{
    switch (m_mode) {
    case etNone:
        return;
    case etMemo:
    case etXml:
    case etHtml:
        // The text is split at the editor's line break mode before being written as lines.
        SaveStringsToFile(EditorText().split(lineBreak(SynEdit1->eolMode())), fileName);
        return;
    case etRich:
        SaveBytesToFile(RichText(), fileName);
        return;
    case etPicture:
        SavePicture(m_picture, fileName);
        return;
    }
}

void TEditForm::btnLoadClick()
{
    QFileDialog dialog(this, QString(), QString(), FileFilter());
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Only the first selected file is used; ExistingFile mode allows just one.
    if (ExecModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        LoadFromFile(dialog.selectedFiles().constFirst());
}

void TEditForm::btnSaveClick()
{
    // Pictures use the save filter because the formats that can be written differ from those that
    // can be read.
    QFileDialog dialog(this, QString(), QString(), m_mode == etPicture ? PictureSaveFilter() : FileFilter());
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(DefaultExtension());
    if (m_mode == etPicture) {
        // the suffix of the chosen format names the file's format
        const auto suffixOf = [](const QString &filter) {
            // Example: "JPEG files (*.jpg *.jpeg)" gives "jpg *.jpeg)", its first word "jpg)", and
            // "jpg" once the ")" is removed.
            const qsizetype star = filter.indexOf(QLatin1String("*."));
            return filter.mid(star + 2).section(QLatin1Char(' '), 0, 0).remove(QLatin1Char(')'));
        };
        // The lambda captures the dialog by reference; this is sound because the connection is
        // made with the dialog as context and ends when the dialog is destroyed.
        connect(&dialog, &QFileDialog::filterSelected, &dialog,
                [&dialog, suffixOf](const QString &filter) { dialog.setDefaultSuffix(suffixOf(filter)); });
        const QStringList filters = dialog.nameFilters();
        // Starts on the third filter, or the last one when there are fewer; with all seven save
        // formats that is "PNG files (*.png)", so the suffix becomes "png".
        const QString start = filters.value(qMin(2, int(filters.size()) - 1));
        dialog.selectNameFilter(start);
        dialog.setDefaultSuffix(suffixOf(start));
    }
    if (ExecModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        SaveToFile(dialog.selectedFiles().constFirst());
}

void TEditForm::btnPrintClick()
{
    TdsPrinterEx printer;
    // Page settings are applied inside the callback, so each run of the preview reads the current
    // settings file before the value is printed.
    PrintWithPreview(printer, [&] {
        ApplyPageSettings(printer, GetSettingsFileName());
        PrintValue(printer);
    });
}

void TEditForm::PrintValue(TdsPrinterEx &printer) const
{
    const TdsPageSettings &settings = printer.PageSettings();
    const TdsMargins &margins = settings.Margins();
    // the page between its margins, in 0.1 mm
    const QRect area(QPoint(margins.Left(), margins.Top()),
                     QPoint(settings.OrientedWidth() - margins.Right(), settings.OrientedHeight() - margins.Bottom()));
    printer.BeginDoc();
    switch (m_mode) {
    case etMemo:
    case etXml:
    case etHtml:
        PrintEditorText(printer, *SynEdit1);
        break;
    case etRich:
        printer.PrintRichEdit(*RichEdit1->document(), area);
        break;
    case etPicture:
    {
        // The picture needs device pixels, so both corners are converted; rich text gets the area
        // in 0.1 mm units directly.
        const QPoint topLeft(printer.UnitToDeviceX(area.left()), printer.UnitToDeviceY(area.top()));
        const QPoint bottomRight(printer.UnitToDeviceX(area.right()), printer.UnitToDeviceY(area.bottom()));
        // Fit stretches the image into the whole area without keeping its aspect ratio; otherwise
        // the image is drawn at its own pixel size from the top left margin.
        if (cbFit->isChecked())
            printer.Canvas().drawImage(QRect(topLeft, bottomRight), m_picture.Image);
        else
            printer.Canvas().drawImage(topLeft, m_picture.Image);
        break;
    }
    case etNone:
        break;
    }
    printer.EndDoc();
}

void EditFieldValue(TField *field, TEditType editType, TDataSource *dataSource, bool readOnly)
{
    if (editType == etNone || !field)
        return;
    TEditForm form(editType, QApplication::activeWindow());
    // The form is read-only when either the caller asks for it or the field cannot be modified.
    form.SetReadOnly(readOnly || !field->CanModify());
    form.LoadValue(*field);
    // A read-only form writes nothing even on OK, and an unchanged value does not put the dataset
    // into edit state.
    if (ExecModal(form) != QDialog::Accepted || form.ReadOnly() || !form.ValueChanged())
        return;
    // The data source's dataset takes precedence; the field's own dataset is used when there is no
    // source or the source has no dataset.
    TDataSet *dataSet = dataSource && dataSource->DataSet() ? dataSource->DataSet() : field->DataSet();
    // Edit must come first, since StoreValue expects the dataset to be in edit state.
    dataSet->Edit();
    form.StoreValue(*field);
}
