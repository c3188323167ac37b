#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// Tests of the interface run in a QApplication; the others, which link the core library
// alone, in a QGuiApplication.
#if defined(MIRELO_TEST_WIDGETS)
#include <QApplication>
#define MIRELO_TEST_APPLICATION QApplication
#else
#include <QGuiApplication>
#define MIRELO_TEST_APPLICATION QGuiApplication
#endif

class QProcess;

// What every test process runs in: a temporary home with its own XDG folders, a pinned time
// zone (Europe/Rome unless the test's environment names another) and the en_US locale.
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();

    QString home() const { return m_home.path(); }

    // Starts a D-Bus session bus of this test process's own and points
    // DBUS_SESSION_BUS_ADDRESS at it, so that tests may own well-known names without meeting
    // each other. Call before the first use of the session bus.
    void startSessionBus();

    // Sets the process time zone (an IANA name) for what follows.
    static void setTimeZone(const QByteArray& ianaName);

private:
    QTemporaryDir m_home;
    std::unique_ptr<QProcess> m_bus;
};

// Pins the default locale for the lifetime of the guard.
class LocaleGuard
{
public:
    explicit LocaleGuard(const QLocale& locale)
        : m_previous(QLocale())
    {
        QLocale::setDefault(locale);
    }
    ~LocaleGuard() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

// Pins the process time zone for the lifetime of the guard.
class TimeZoneGuard
{
public:
    explicit TimeZoneGuard(const QByteArray& ianaName);
    ~TimeZoneGuard();

private:
    QByteArray m_previous;
};

// The entry point of a Qt Test executable in the test environment.
#define MIRELO_TEST_MAIN(TestObject) MIRELO_TEST_MAIN_IMPL(TestObject, false)
// The same, with a session bus of the test's own.
#define MIRELO_TEST_MAIN_WITH_BUS(TestObject) MIRELO_TEST_MAIN_IMPL(TestObject, true)

#define MIRELO_TEST_MAIN_IMPL(TestObject, withBus)                                                 \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        TestEnvironment environment;                                                               \
        MIRELO_TEST_APPLICATION app(argc, argv);                                                   \
        if (withBus)                                                                               \
            environment.startSessionBus();                                                         \
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));                     \
        TestObject test;                                                                           \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
