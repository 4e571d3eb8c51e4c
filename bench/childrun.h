#pragma once

#include <QByteArray>
#include <QList>

#include <functional>

// How one child process of a benchmark ran. Each measurement runs in a
// child of its own, so that its peak memory is its own.
struct TChildRun
{
    double seconds = 0;      // the time the child printed as its own, else the wall clock to its end
    double cpuSeconds = 0;   // user and system time of the whole child: steadier on a busy machine
    double peakMiB = 0;      // peak resident memory
    QByteArray printed;      // what the child wrote to its standard output
};

// Runs args as a child, its output read (or thrown away when quiet), and
// waits for it; the child's own time is read from the first line of its
// output when it prints one. A child that fails ends the benchmark.
TChildRun RunChild(const QList<QByteArray> &args, bool quiet);
// Three runs, each after before() when given; each figure is the best of the
// three, the output the last run's.
TChildRun BestOfThree(const QList<QByteArray> &args, bool quiet, const std::function<void()> &before = {});
// A field of this process's /proc/self/status in MiB ("VmHWM:", "VmRSS:").
double StatusMiB(const char *field);
