#pragma once

#include <QDialog>
#include <QVariant>

#include <memory>

class QLineEdit;
class QModelIndex;
class QPushButton;
class QStandardItemModel;
class QTreeView;
class TVirtualEditor;
class TVirtualTreeDelegate;

// "Insert parameters": one row per parameter name, its value edited in
// place as text. The caller adds the rows, shows the dialog and reads the
// values back.
class TParametersForm : public QDialog
{
    Q_OBJECT
public:
    explicit TParametersForm(QWidget *parent = nullptr);
    ~TParametersForm() override;

    void AddRow(const QString &name, const QVariant &value);
    int RowCount() const;
    QString RowName(int row) const;
    QVariant RowValue(int row) const;

    // Starts editing the Value of the focused row (the first when none has the focus).
    void eList2Click();

    QTreeView *eList2 = nullptr;
    QStandardItemModel *Rows = nullptr;
    QWidget *pButtons = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QLineEdit *eValue = nullptr;   // the in-place value editor, reused for every row

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::shared_ptr<TVirtualEditor> eList2CreateEditor(const QModelIndex &node);
    void eList2Edited(const QModelIndex &node);
    void moveEdit(int step);
    void btnOkClick();
    void setRowValue(int row, const QVariant &value);

    TVirtualTreeDelegate *m_delegate = nullptr;
};
