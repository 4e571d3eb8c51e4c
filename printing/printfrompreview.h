#pragma once

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TdsPrinter;

// The order of sheets the copies come out in, collated or not.
class TCollatePicture : public QWidget
{
    Q_OBJECT
public:
    explicit TCollatePicture(QWidget *parent = nullptr);

    bool Collate = false;

    // The sheets drawn: number and top-left corner, back to front.
    struct Sheet
    {
        int Number;
        QPoint Corner;
    };
    static QList<Sheet> Sheets(bool collate);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The dialog before printing from the preview: printer, paper source,
// copies and collation, and the pages. Before an export it shows only the
// pages and "Open document". It only collects the choices.
class TPrintFromPreview : public QDialog
{
    Q_OBJECT
public:
    explicit TPrintFromPreview(QWidget *parent = nullptr);

    // Fills the printer list, the sources and the copies from the printer;
    // raises "DevCap Error" when the printer cannot tell its sources.
    void SetPrinter(TdsPrinter *printer);
    // Shows only the pages, "Open document" and the export button given.
    void ArrangeForExport(const QString &caption, QPushButton *exportButton);

    // 0 all pages, 1 the current page, 2 the page list.
    int RangeKind() const;
    // The paper source chosen; 0 when the printer has none.
    int TrayCode() const;

    QGroupBox *grPrinter;
    QLabel *lblName;
    QComboBox *cbPrinter;
    QGroupBox *grRange;
    QRadioButton *rbAll;
    QRadioButton *rbCurrent;
    QRadioButton *rbPages;
    QLineEdit *ePagesToPrint;
    QLabel *lblExample;
    QGroupBox *grCopies;
    QLabel *lblCopies;
    QSpinBox *udCopies;
    TCollatePicture *pbCollate;
    QCheckBox *cbCollate;
    QGroupBox *grTray;
    QLabel *Label1;
    QComboBox *cbTray;
    QCheckBox *cbOpenDoc;
    QPushButton *btnPrinter;
    QPushButton *btnPDF;
    QPushButton *btnJPG;
    QPushButton *btnCancel;

private:
    QWidget *CreateRangeBox();
    QWidget *CreateCopiesBox();

    TdsPrinter *m_printer = nullptr;
};
