/*
 * Turns SIGTERM and SIGINT into an orderly quit of the Qt event loop. The handler writes the
 * signal number into a socket pair; a notifier on the other end reads it, emits the signal and
 * then asks the application to quit.
 */
#include "Platform/Application/QuitSignals.h"

#include "Platform/Log/Logging.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler writes to the first end and the notifier reads the second; -1 means no pair is open,
// which limits the process to one active watcher.
int s_sockets[2] = { -1, -1 };

// Only async-signal-safe work here: one byte into the socket, read on the main thread.
void onSignal(int signalNumber)
{
    const char byte = char(signalNumber);
    const auto written = ::write(s_sockets[0], &byte, 1);
    (void)written;
}

} // namespace

QuitSignals::QuitSignals(QObject* parent)
    : QObject(parent)
{
    if (s_sockets[0] != -1
        || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_sockets) != 0) {
        qCWarning(lcApp, "Cannot watch for SIGTERM and SIGINT");
        return;
    }
    m_notifier = new QSocketNotifier(s_sockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        if (::read(s_sockets[1], &byte, 1) != 1)
            return;
        const int signalNumber = int(byte);
        qCInfo(lcApp, "Quitting on signal %d", signalNumber);
        Q_EMIT signalReceived(signalNumber);
        QCoreApplication::quit();
    });

    // Handlers go in last, once the sockets they write to exist.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    if (!m_notifier)
        return;
    // Default handling returns before the sockets close, so a late signal cannot write to a closed
    // descriptor.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(s_sockets[0]);
    ::close(s_sockets[1]);
    s_sockets[0] = s_sockets[1] = -1;
}
