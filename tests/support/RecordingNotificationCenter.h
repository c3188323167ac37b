#pragma once

#include "Platform/UserNotifications/UNUserNotificationCenter.h"
#include "Platform/UserNotifications/UNUserNotificationCenterDelegate.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>

// A user-notification centre that records what the application asks of it and keeps the
// pending requests as the desktop's centre does (same identifier replaces, removal by
// identifiers), without delivering anything. It installs itself as the current centre while it
// lives.
//
// Completion handlers run inside the call that gives them, unless deferCompletions is set: then
// they wait for deliverCompletions(), which runs them in order, as the real centre does later.
class RecordingNotificationCenter : public UNUserNotificationCenter
{
public:
    RecordingNotificationCenter() { setCurrentNotificationCenter(this); }
    ~RecordingNotificationCenter() override
    {
        if (currentNotificationCenter() == this)
            setCurrentNotificationCenter(nullptr);
    }

    // --- the answers, set by the test ---
    bool grantsAuthorization = true;
    std::optional<LocalizedError> authorizationError;
    // Identifier -> the error description reported to its add (which is then not kept).
    QMap<QString, QString> addErrors;
    bool deferCompletions = false;

    // --- what the application did ---
    // One entry per call, in order: "setNotificationCategories", "requestAuthorization",
    // "getPendingNotificationRequests", "removePendingNotificationRequests",
    // "addNotificationRequest <identifier>".
    QStringList calls;
    QList<QList<UNNotificationCategory>> categoryRegistrations;
    QList<UNAuthorizationOptions> authorizationRequests;
    QList<QStringList> removals;
    QList<UNNotificationRequest> addedRequests;
    // The pending requests; a test may seed it.
    QList<UNNotificationRequest> pending;

    std::optional<UNNotificationRequest> pendingRequest(const QString& identifier) const
    {
        for (const UNNotificationRequest& request : pending) {
            if (request.identifier == identifier)
                return request;
        }
        return std::nullopt;
    }

    QStringList pendingIdentifiers() const
    {
        QStringList identifiers;
        for (const UNNotificationRequest& request : pending)
            identifiers << request.identifier;
        return identifiers;
    }

    // Runs the deferred completion handlers, and those they defer in turn, in order.
    void deliverCompletions()
    {
        while (!m_deferred.isEmpty()) {
            auto handler = m_deferred.takeFirst();
            handler();
        }
    }
    qsizetype deferredCompletionCount() const { return m_deferred.size(); }

    // Plays the centre's part at delivery: the delegate's presentation options, or nothing
    // when there is no delegate or it does not answer.
    std::optional<UNNotificationPresentationOptions> present(const UNNotificationRequest& request)
    {
        std::optional<UNNotificationPresentationOptions> answer;
        if (UNUserNotificationCenterDelegate* target = delegate()) {
            target->userNotificationCenter(this, UNNotification { QDateTime(), request },
                [&answer](UNNotificationPresentationOptions options) { answer = options; });
        }
        return answer;
    }

    // Plays the user's part: hands the delegate a response to the delivered request. Returns how
    // often the delegate called the completion handler.
    int respond(const UNNotificationRequest& request, const QString& actionIdentifier)
    {
        int completions = 0;
        if (UNUserNotificationCenterDelegate* target = delegate()) {
            target->userNotificationCenter(this,
                UNNotificationResponse {
                    UNNotification { QDateTime(), request }, actionIdentifier },
                [&completions] { ++completions; });
        }
        return completions;
    }

    // --- the centre ---
    void setNotificationCategories(const QList<UNNotificationCategory>& categories) override
    {
        calls << QStringLiteral("setNotificationCategories");
        categoryRegistrations << categories;
        m_categories = categories;
    }

    QList<UNNotificationCategory> notificationCategories() const override { return m_categories; }

    void requestAuthorizationWithOptions(
        UNAuthorizationOptions options, AuthorizationHandler completionHandler) override
    {
        calls << QStringLiteral("requestAuthorization");
        authorizationRequests << options;
        const bool granted = authorizationError ? false : grantsAuthorization;
        complete([completionHandler, granted, error = authorizationError] {
            if (completionHandler)
                completionHandler(granted, error);
        });
    }

    void getPendingNotificationRequests(PendingRequestsHandler completionHandler) override
    {
        calls << QStringLiteral("getPendingNotificationRequests");
        // Like the desktop's centre, the list is taken when the handler runs.
        complete([this, completionHandler] {
            if (completionHandler)
                completionHandler(pending);
        });
    }

    void removePendingNotificationRequestsWithIdentifiers(const QStringList& identifiers) override
    {
        calls << QStringLiteral("removePendingNotificationRequests");
        removals << identifiers;
        pending.removeIf([&identifiers](const UNNotificationRequest& request) {
            return identifiers.contains(request.identifier);
        });
    }

    void addNotificationRequest(
        const UNNotificationRequest& request, AddHandler completionHandler = {}) override
    {
        calls << QStringLiteral("addNotificationRequest ") + request.identifier;
        addedRequests << request;
        std::optional<LocalizedError> error;
        if (addErrors.contains(request.identifier))
            error = LocalizedError(addErrors.value(request.identifier));
        if (!error) {
            const auto existing = std::find_if(pending.begin(), pending.end(),
                [&request](const auto& r) { return r.identifier == request.identifier; });
            if (existing != pending.end())
                *existing = request;
            else
                pending << request;
        }
        complete([completionHandler, error] {
            if (completionHandler)
                completionHandler(error);
        });
    }

private:
    void complete(std::function<void()> handler)
    {
        if (deferCompletions)
            m_deferred << std::move(handler);
        else
            handler();
    }

    QList<UNNotificationCategory> m_categories;
    QList<std::function<void()>> m_deferred;
};
