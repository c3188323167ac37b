#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a quit of the application's event loop, so that the process
// ends the way a Quit does. One per process.
class QuitSignals : public QObject
{
    Q_OBJECT

public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    bool isInstalled() const { return m_notifier != nullptr; }

Q_SIGNALS:
    // Emitted on the main thread; the event loop quits right after.
    void signalReceived(int signalNumber);

private:
    QSocketNotifier* m_notifier = nullptr;
};
