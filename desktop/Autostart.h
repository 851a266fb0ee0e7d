#pragma once

#include <QString>

// The start at login: the desktop entry $XDG_CONFIG_HOME/autostart/org.ostrel.Ostrel.desktop,
// made from the program's own entry. Nothing else in the autostart folder is touched.
class TAutostart final
{
public:
    // The folder of the user's autostart entries; empty: the one the environment names.
    explicit TAutostart(QString folder = {});

    QString Path() const { return m_path; }
    // What is on disk: an entry that is there and not disabled (Hidden=true, or
    // X-GNOME-Autostart-enabled=false) is on; a missing or unreadable one is off.
    bool IsOn() const;
    // Writes the entry (replacing one the user disabled) or removes it; false with `error`
    // set when that failed.
    bool SetOn(bool on, QString* error = nullptr);

    // The entry as it is written: the program's desktop entry with the autostart key.
    static QByteArray EntryText();

private:
    QString m_path;
};
