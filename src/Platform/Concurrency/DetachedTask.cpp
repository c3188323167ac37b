#include "Platform/Concurrency/DetachedTask.h"

#include "Platform/Log/LogText.h"

#include <QByteArray>
#include <QPointer>

#include <exception>

namespace {

QCoro::Task<> runDetached(QCoro::Task<> task, QPointer<QObject> context, QByteArray what,
    QMessageLogger::CategoryFunction category, std::function<void()> onFinished)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        qCWarning(category, "%s ended with an error: %s", what.constData(),
            LogText::printable(QString::fromUtf8(error.what())).constData());
    } catch (...) {
        qCWarning(category, "%s ended with an unknown error", what.constData());
    }
    if (context && onFinished)
        onFinished();
}

} // namespace

void startDetached(QCoro::Task<> task, QObject* context, const char* what,
    QMessageLogger::CategoryFunction category, std::function<void()> onFinished)
{
    // The runner's own task is dropped here: it runs on, and catches everything itself.
    runDetached(std::move(task), context, QByteArray(what), category, std::move(onFinished));
}
