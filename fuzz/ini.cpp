// Ini files as another program or an editor left them: every section and
// key read back; on every fourth input a key is written into the last
// section, deleted again and the section erased, each checked against
// what reading gives afterwards.

#include "fuzz/scratchfile.h"
#include "platform/ini/inifile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ScratchFile file(QStringLiteral("fuzz.ini"));
    file.write(data, size);

    TIniFile ini(file.fileName());
    const QStringList sections = ini.ReadSections();
    for (const QString &section : sections) {
        if (!ini.SectionExists(section))
            abort();
        for (const QString &key : ini.ReadSection(section)) {
            ini.ReadString(section, key, QString());
            ini.ReadInteger(section, key, -1);
            ini.ReadBool(section, key, false);
            if (!ini.ValueExists(section, key))
                abort();
        }
    }
    // Every write replaces the whole file: only on some inputs.
    if (sections.isEmpty() || (data[size - 1] & 3) != 0)
        return 0;
    const QString section = sections.last();
    const QString key = QStringLiteral("FuzzKey");
    const QString value = QStringLiteral("fuzz value");
    const bool hadKey = ini.ValueExists(section, key);
    ini.WriteString(section, key, value);
    if (ini.ReadString(section, key, QString()) != value || ini.ReadSections() != sections)
        abort();
    ini.DeleteKey(section, key);
    if (!hadKey && ini.ValueExists(section, key))
        abort();
    bool unique = true;
    for (qsizetype i = 0; i + 1 < sections.size(); ++i)
        unique = unique && sections.at(i).compare(section, Qt::CaseInsensitive) != 0;
    ini.EraseSection(section);
    if (unique && ini.ReadSections() != sections.first(sections.size() - 1))
        abort();
    return 0;
}
