#pragma once

#include <QString>

// The program's login item: its XDG autostart entry, $XDG_CONFIG_HOME/autostart/<app id>.desktop,
// which the desktop session reads at log-in. The entry is the only record of the choice.
class SMAppService
{
public:
    enum class Status {
        NotRegistered, // no entry
        Enabled, // an entry that the session starts
        // An entry that the session skips: Hidden=true, or X-GNOME-Autostart-enabled=false as the
        // desktop's start-up settings write it when the user turns the item off there.
        Disabled,
    };

    // The main program's entry, starting the installed program (the running one when the
    // program is not installed).
    static SMAppService mainAppService();

    // The entry at entryPath, starting program (an absolute path).
    SMAppService(QString entryPath, QString program);

    QString entryPath() const { return m_entryPath; }
    QString program() const { return m_program; }

    // Read from the entry at each call.
    Status status() const;

    // Writes the entry atomically, replacing one that is there. Throws LocalizedError when the
    // folder or the file cannot be written.
    void registerService() const;
    // Removes the entry; nothing to do when there is none. Throws LocalizedError when it stays.
    void unregisterService() const;

    // The Exec value that starts program with no arguments, quoted as desktop entries want.
    static QString execValue(const QString& program);

private:
    QString m_entryPath;
    QString m_program;
};
