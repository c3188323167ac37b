#include "Platform/UserNotifications/UNUserNotificationCenter.h"

#include "Platform/UserNotifications/DesktopNotificationCenter.h"

#include <QCoreApplication>
#include <QPointer>

#include <coroutine>
#include <memory>

namespace {

QPointer<UNUserNotificationCenter> s_replacement;

// Resumes the awaiting coroutine from the centre's completion handler, which may run before
// the coroutine suspends (a centre that answers at once) or later from the event loop.
class AuthorizationAwaiter
{
public:
    struct State
    {
        bool done = false;
        bool granted = false;
        std::optional<LocalizedError> error;
        std::coroutine_handle<> waiter;
    };

    explicit AuthorizationAwaiter(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }

    bool await_ready() const noexcept { return m_state->done; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { m_state->waiter = waiter; }
    bool await_resume() const
    {
        if (m_state->error)
            throw *m_state->error;
        return m_state->granted;
    }

private:
    std::shared_ptr<State> m_state;
};

} // namespace

UNUserNotificationCenter::UNUserNotificationCenter(QObject* parent)
    : QObject(parent)
{
}

UNUserNotificationCenter::~UNUserNotificationCenter() = default;

UNUserNotificationCenter* UNUserNotificationCenter::currentNotificationCenter()
{
    if (s_replacement)
        return s_replacement;
    // Lives as long as the application object; created on first use, on the main thread.
    static QPointer<UNUserNotificationCenter> desktop;
    if (!desktop)
        desktop = new DesktopNotificationCenter(QCoreApplication::instance());
    return desktop;
}

void UNUserNotificationCenter::setCurrentNotificationCenter(UNUserNotificationCenter* center)
{
    s_replacement = center;
}

QCoro::Task<bool> UNUserNotificationCenter::requestAuthorization(UNAuthorizationOptions options)
{
    auto state = std::make_shared<AuthorizationAwaiter::State>();
    requestAuthorizationWithOptions(
        options, [state](bool granted, std::optional<LocalizedError> error) {
            if (state->done)
                return;
            state->done = true;
            state->granted = granted;
            state->error = std::move(error);
            if (state->waiter)
                state->waiter.resume();
        });
    const bool granted = co_await AuthorizationAwaiter(state);
    co_return granted;
}
