#include "kiv/base/tied_process.h"

#include <QCoreApplication>
#include <csignal>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace kiv {

tied_process::tied_process(QObject* parent)
    : QProcess(parent)
    , parent_pid(QCoreApplication::applicationPid())
{
}

// Runs in the child between fork and exec: only async-signal-safe calls.
void tied_process::setupChildProcess()
{
#ifdef __linux__
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
    // The parent may have died before the request took effect.
    if (::getppid() != static_cast<pid_t>(parent_pid))
        ::_exit(1);
}

} // namespace kiv
