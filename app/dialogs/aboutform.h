#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TClickLabel;

// "About": the program's title and version, its maker with the maker's
// e-mail address and web page, and two lines of the caller's.
class TAboutForm : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutForm(QWidget *parent = nullptr);

    // Writes to the maker with the system's mail program.
    void lblMailClick();
    // Opens the stored link address in the system's web browser.
    void lblLinkClick();

    QLabel *Image1;
    QLabel *lblVersion;
    QLabel *Label2;
    TClickLabel *lblMail;
    TClickLabel *lblLink;
    QLabel *lblLine1;
    QLabel *lblLine2;
    QPushButton *btnOk;
    QString Link;
};

// Shows the About box for a program called title, with the link to its web
// page and two further lines.
void ShowAbout(QWidget *parent, const QString &title, const QString &link, const QString &line1,
               const QString &line2);
