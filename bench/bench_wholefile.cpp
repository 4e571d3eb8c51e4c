// Small saves through WholeFile into a folder of many other files beside
// the same saves into an empty folder: a write must not cost more because
// of the other files of its folder. Each round saves a 1 KB file N times
// (200 by default) in each folder, in turn; the best of three rounds counts.
//
//   bench_wholefile [--files N] [--saves N]   N other files (100,000)
//
// Target: the saves into the full folder within 2x of those into the empty
// one. Exits non-zero when the target is missed.

#include "benchcommon.h"
#include "platform/core/wholefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr double Target = 2.0;

// Makes count empty files in the folder, named as a user's files might be.
void fill(const QString &folder, int count)
{
    for (int i = 0; i < count; ++i) {
        const QByteArray name = QFile::encodeName(folder + QStringLiteral("/file%1.txt").arg(i));
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0)
            qFatal("cannot create %s", name.constData());
        ::close(fd);
    }
}

// The seconds saves of the bytes as one file of the folder take.
double saveTimes(const QString &folder, int saves, const QByteArray &bytes)
{
    const QString target = folder + QStringLiteral("/saved.txt");
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < saves; ++i)
        WholeFile::Save(bytes, target);
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int files = IntOption(args, QStringLiteral("--files"), 100000);
    const int saves = IntOption(args, QStringLiteral("--saves"), 200);
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty"));
    const QString full = dir.filePath(QStringLiteral("full"));
    QDir().mkpath(empty);
    QDir().mkpath(full);
    fill(full, files);
    const QByteArray bytes(1024, 'x');

    double inEmpty = 1e9;
    double inFull = 1e9;
    for (int round = 0; round < 3; ++round) {
        inEmpty = std::min(inEmpty, saveTimes(empty, saves, bytes));
        inFull = std::min(inFull, saveTimes(full, saves, bytes));
    }
    const double ratio = inFull / inEmpty;
    const bool met = ratio <= Target;
    std::printf("bench_wholefile: %d saves of 1 KB, best of three\n", saves);
    std::printf("  into an empty folder              %8.3f s\n", inEmpty);
    std::printf("  into a folder of %7d files     %8.3f s   %.2fx  %s (target %.0fx)\n", files, inFull, ratio,
                met ? "ok" : "MISSED", Target);
    return met ? 0 : 1;
}
