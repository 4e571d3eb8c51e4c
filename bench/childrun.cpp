/*
 * Runs benchmark children one at a time and measures each: its output through a pipe, its reported
 * or wall time, and its CPU time and peak memory from wait4. BestOfThree keeps the lowest of each
 * figure.
 */
#include "childrun.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtGlobal>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

TChildRun RunChild(const QList<QByteArray> &args, bool quiet)
{
    int out[2];
    if (pipe(out) != 0)
        qFatal("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    QList<char *> argv;
    for (const QByteArray &arg : args)
        argv << const_cast<char *>(arg.constData());
    argv << nullptr;
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv.first(), &actions, nullptr, argv.data(), environ) != 0)
        qFatal("cannot run %s", argv.first());
    posix_spawn_file_actions_destroy(&actions);
    // Closing the parent's write end lets read see end-of-file. The output is drained before
    // wait4, because a child that fills the pipe would block.
    close(out[1]);
    TChildRun run;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        run.printed.append(buffer, n);
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    // With no newline, indexOf gives -1 and left keeps everything, so "0.482" gives 0.482 seconds.
    const QByteArray firstLine = run.printed.left(run.printed.indexOf('\n')).trimmed();
    run.seconds = quiet || firstLine.isEmpty() ? timer.nsecsElapsed() / 1e9 : firstLine.toDouble();
    // ru_maxrss is counted in kilobytes on Linux.
    run.peakMiB = usage.ru_maxrss / 1024.0;
    run.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        qFatal("%s failed", argv.first());
    return run;
}

TChildRun BestOfThree(const QList<QByteArray> &args, bool quiet, const std::function<void()> &before)
{
    TChildRun best;
    for (int i = 0; i < 3; ++i) {
        if (before)
            before();
        const TChildRun run = RunChild(args, quiet);
        // Each figure is the minimum on its own, so the three may come from different runs.
        if (i == 0 || run.seconds < best.seconds)
            best.seconds = run.seconds;
        if (i == 0 || run.cpuSeconds < best.cpuSeconds)
            best.cpuSeconds = run.cpuSeconds;
        if (i == 0 || run.peakMiB < best.peakMiB)
            best.peakMiB = run.peakMiB;
        best.printed = run.printed;
    }
    return best;
}

double StatusMiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}
