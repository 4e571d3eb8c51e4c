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

// A tab that prints lines of text: a bold title, then one line after
// another, going on at the top margin of the next page when a line does not
// fit above the bottom margin.
class TLinesTab : public TTarvelDbRezovuziTab
{
    Q_OBJECT
public:
    using TTarvelDbRezovuziTab::TTarvelDbRezovuziTab;

protected:
    void PrintLines(const QString &title, const QStringList &lines);
};

// The list of the connection's tables.
class TTablesTab : public TLinesTab
{
    Q_OBJECT
public:
    using TLinesTab::TLinesTab;
    void Execute(bool atLoad) override;
    void AfterLoad() override { Execute(false); }
    // The table names, under the title "Tables in " and the connection's name.
    void Print() override;
    bool IsActionEnabled(TTabAction action) const override { return action == taPrint; }
    int GetImageIndex() const override { return imgTablesTab; }

protected:
    TTabFrame *CreateFrame() override;
};

// Hides the passwords in information lines: the value of a "Password: "
// line, and the whole value of a password entry ("Password=", "PWD=") in a
// connection string, braces and quotes read as ODBC and OLE DB read them.
QStringList MaskPasswords(const QStringList &lines);

class TConnectionFrame : public TTabFrame
{
    Q_OBJECT
public:
    explicit TConnectionFrame(TTarvelDbRezovuziTab *tab, QWidget *parent = nullptr);
    QPlainTextEdit *eInfo;
};

// What the connection says about itself.
class TConnectionTab : public TLinesTab
{
    Q_OBJECT
public:
    using TLinesTab::TLinesTab;
    // The connection's lines, passwords masked whatever the kind writes.
    void Execute(bool atLoad) override;
    void AfterLoad() override { Execute(false); }
    // The lines as shown, under the title of the connection's name and " parameters".
    void Print() override;
    bool IsActionEnabled(TTabAction action) const override { return action == taPrint; }
    bool CanRename() const override { return false; }
    int GetImageIndex() const override { return imgConnectionTab; }

protected:
    TTabFrame *CreateFrame() override;
};
