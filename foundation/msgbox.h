#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// How the box sizes itself for its text: the text area grows with the
// wrapped text up to two thirds of the screen and scrolls beyond; the box
// only ever grows from its designed height.
struct MessageBoxSizing
{
    int textHeight = 0;
    bool scrollBar = false;
    int clientHeight = 0;
};
MessageBoxSizing MessageBoxSize(int wrappedTextHeight, int screenHeight);

// The program's own message box: an icon, the text in a read-only selectable
// area, and one of five button sets (0 OK; 1 OK, Cancel; 2 Yes, No;
// 3 Yes, No, Cancel; 4 Yes, No, Cancel, All). Icons: 0 question, 1 warning,
// 2 error, 3 information, others none. Results are TModalResult values.
class TdsMessageBox : public QDialog
{
    Q_OBJECT
public:
    static constexpr int DesignedWidth = 553;
    static constexpr int DesignedHeight = 118;
    static constexpr int ButtonPanelHeight = 45;
    static constexpr int TextWidth = 474;

    TdsMessageBox(const QString &text, const QString &caption, int buttons, int icon);

    QString Text() const { return m_text; }
    QList<QPushButton *> VisibleButtons() const;
    QPlainTextEdit *TextArea() const { return eText; }
    int TextHeight() const;

    void reject() override;

private:
    void applyButtons(int buttons);
    void showIcon(int icon);
    void layOutText();

    QString m_text;
    int m_escapeResult = 2;
    QLabel *imgQuestion;
    QLabel *imgWarning;
    QLabel *imgError;
    QLabel *imgInfo;
    QPlainTextEdit *eText;
    QPushButton *btn1;
    QPushButton *btn2;
    QPushButton *btn3;
    QPushButton *btn4;
    QPushButton *btnHelp;
};

// Creates the box (not shown); the caller owns it.
TdsMessageBox *CreateMessageBox(const QString &text, const QString &caption, int buttons, int icon);
// Shows a box modally and returns its result.
int ShowMessageBox(const QString &text, const QString &caption, int buttons, int icon);

void ShowError(const QString &text);
void ShowInfo(const QString &text);
// Yes/No question: true only for Yes.
bool Confirm(const QString &text);
// Shows the error, then ends the current operation silently (EAbort).
[[noreturn]] void ShowErrorAndAbort(const QString &text);
