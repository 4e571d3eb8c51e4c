#pragma once

#include "app/tabs/tab.h"

class QPlainTextEdit;
class QTreeWidget;

class TTablesFrame : public TTabFrame
{
    Q_OBJECT
public:
    explicit TTablesFrame(TTarvelDbRezovuziTab *tab, QWidget *parent = nullptr);
    QTreeWidget *eTables;
};

// The list of the connection's tables.
class TTablesTab : public TTarvelDbRezovuziTab
{
    Q_OBJECT
public:
    using TTarvelDbRezovuziTab::TTarvelDbRezovuziTab;
    void Execute(bool atLoad) override;
    void AfterLoad() override { Execute(false); }
    bool IsActionEnabled(TTabAction action) const override { return action == taPrint; }
    int GetImageIndex() const override { return imgTablesTab; }

protected:
    TTabFrame *CreateFrame() override;
};

// Hides the passwords in information lines: the value of a "Password: "
// line, and of "Password=" or "PWD=" in a connection string.
QStringList MaskPasswords(const QStringList &lines);

class TConnectionFrame : public TTabFrame
{
    Q_OBJECT
public:
    explicit TConnectionFrame(TTarvelDbRezovuziTab *tab, QWidget *parent = nullptr);
    QPlainTextEdit *eInfo;
};

// What the connection says about itself.
class TConnectionTab : public TTarvelDbRezovuziTab
{
    Q_OBJECT
public:
    using TTarvelDbRezovuziTab::TTarvelDbRezovuziTab;
    // The connection's lines, passwords masked whatever the kind writes.
    void Execute(bool atLoad) override;
    void AfterLoad() override { Execute(false); }
    bool IsActionEnabled(TTabAction action) const override { return action == taPrint; }
    bool CanRename() const override { return false; }
    int GetImageIndex() const override { return imgConnectionTab; }

protected:
    TTabFrame *CreateFrame() override;
};
