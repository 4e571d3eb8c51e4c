#pragma once

#include "platform/core/exceptions.h"

#include <QString>
#include <QStringList>

TARVEL_EXCEPTION(EIniFileException, Exception)

// An ini file read and written the way the Windows profile functions do it:
// section and key names ignore case, blanks around names, "=" and values are
// dropped, a value in matching quotes loses them, the first of duplicate
// sections or keys counts, and every write goes to disk at once (the whole
// file replaced, never half written). Reading a missing file gives defaults.
class TIniFile
{
public:
    explicit TIniFile(const QString &fileName);

    const QString &FileName() const { return m_fileName; }

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    // A decimal or $hexadecimal number; anything else gives the default.
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    // An integer other than 0 is true.
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;
    QStringList ReadSection(const QString &section) const;   // its keys, in file order
    QStringList ReadSections() const;
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;

    // Raise EIniFileException "Unable to write to <file>: <reason>" when the
    // file can't be written; it then stays as it was.
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);
    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &key);

private:
    struct Lines
    {
        QStringList lines;
        QString lineEnd = QStringLiteral("\r\n");
    };
    Lines load() const;
    void save(const Lines &content) const;

    QString m_fileName;
};
