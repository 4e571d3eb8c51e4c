/*
 * Points XDG_DATA_HOME at a fresh temporary folder for the object's lifetime. It records whether
 * the variable was set and its old value, so the destructor can restore or unset it.
 */
#include "temporaryhome.h"

#include "app/datapath.h"

#include <QDir>

namespace {

const char *const DataHome = "XDG_DATA_HOME";

} // namespace

TemporaryHome::TemporaryHome(DataFolder dataFolder)
    : m_wasSet(qEnvironmentVariableIsSet(DataHome))
    , m_previous(qgetenv(DataHome))
{
    if (!m_dir.isValid())
        qFatal("cannot create a temporary home: %s", qPrintable(m_dir.errorString()));
    qputenv(DataHome, QFile::encodeName(m_dir.path()));
    // GetDataPath is read only after the variable changes, so the folder it makes lies inside the
    // temporary one.
    if (dataFolder == DataFolder::Created && !QDir().mkpath(GetDataPath()))
        qFatal("cannot create the data folder %s", qPrintable(GetDataPath()));
}

TemporaryHome::~TemporaryHome()
{
    if (m_wasSet)
        qputenv(DataHome, m_previous);
    else
        qunsetenv(DataHome);
}
