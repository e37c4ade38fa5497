#pragma once

// Processor time of the benchmark's own threads, for the rows that count what a writer's machine pays.

#include "Foundation/AppInfo.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <ctime>

namespace zoduze::bench {

// Processor time, in milliseconds, of the calling thread or of the whole process so far.
inline double cpuMilliseconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Processor time so far, in milliseconds, of the process's threads named `name` (as far as the kernel keeps a
// thread's name: 15 bytes), from the scheduler's count of the time each ran.
inline double threadsCpuMilliseconds(const QByteArray& name)
{
    double total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& thread : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(thread + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name.left(15)) continue;
        QFile schedstat(tasks.filePath(thread + QStringLiteral("/schedstat")));
        if (schedstat.open(QIODevice::ReadOnly)) total += schedstat.readAll().split(' ').value(0).toDouble() / 1e6;
    }
    return total;
}

// The threads of a song's deferred save besides the window's: the package store's and the catalogue's.
inline const QByteArray packageThread = QByteArrayLiteral("project packages");
inline const QByteArray catalogueThread = QByteArray(AppInfo::displayName);

}  // namespace zoduze::bench
