#pragma once

// Processor time of the threads of the process that carry a name, for the shares of the deferred save's threads.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace zoduze::bench {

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

}  // namespace zoduze::bench
