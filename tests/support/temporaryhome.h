#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A home of its own for one test: the program's data folder (below
// XDG_DATA_HOME) lies in a fresh temporary folder, created unless asked not
// to be. The folder goes, and XDG_DATA_HOME is as it was, when the home goes.
class TemporaryHome
{
public:
    enum class DataFolder { Created, Missing };

    explicit TemporaryHome(DataFolder dataFolder = DataFolder::Created);
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome &) = delete;
    TemporaryHome &operator=(const TemporaryHome &) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    bool m_wasSet;
    QByteArray m_previous;
};
