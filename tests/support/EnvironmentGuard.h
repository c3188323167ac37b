/*
 * Saves a variable's old value, sets the new one and puts the old one back when the guard goes out
 * of scope.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Sets an environment variable for the guard's lifetime.
class EnvironmentGuard
{
public:
    EnvironmentGuard(const char* name, const QString& value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_previous(qgetenv(name))
    {
        qputenv(name, value.toUtf8());
    }
    ~EnvironmentGuard()
    {
        if (m_had)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }

    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the guard, as a literal does.
    const char* m_name;
    // Tells an unset variable from an empty one.
    bool m_had;
    QByteArray m_previous;
};
