#pragma once

#include <QStringList>

// Kill -9 checks: a child process, this test's own executable started again
// with arguments, saves something again and again and is killed with SIGKILL
// while it does; the test then opens what it left.
//
// The child says "ready" once it is set up, then "begin <n>" before its n-th
// save (n = 1, 2, ...) and "saved <n>" once the save returned.
struct KilledSaves
{
    int begun = 0; // the last save the child began (0: none)
    int saved = 0; // the last save that returned
    QByteArray output; // all the child printed, for a failure's message

    // Whether the kill came while a save was running.
    bool duringSave() const { return begun > saved; }
};

// Starts the child, waits for its "ready", kills it and reads what it said:
// with no cue after a random delay of up to maxDelayMs, with a cue at once
// after one of the child's first five lines that start with it (say one it
// prints just before it writes). A child that ends by itself or never gets
// ready fails the running test.
KilledSaves KillWhileSaving(const QStringList &arguments, int maxDelayMs, const QByteArray &cue = {});

// The child's side: one line on standard output, written at once.
void ReportSave(const char *word, int n = -1);
