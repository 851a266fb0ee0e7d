#pragma once

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

// The application object: title, icon, the main window that carries the taskbar entry, and the
// minimise and restore that the tray component takes over.
class TApplication final : public QObject
{
    Q_OBJECT
public:
    TApplication() = default;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    std::string Title;
    QIcon Icon;

    void SetMainForm(QWidget* form) { m_mainForm = form; }
    // A secondary window that hides with the main window and comes back with it.
    void AddFollower(QWidget* window) { m_followers.push_back({window, false}); }
    QWidget* MainForm() const { return m_mainForm; }

    // The user or the start-up minimised the program.
    void Minimize();
    // The program is brought back from wherever it was minimised to.
    void Restore();

    // The taskbar entry shows while the main window is shown, minimised or not.
    bool IsTaskbarWindowVisible() const;
    // Hides the main window and with it the taskbar entry.
    void HideTaskbarWindow();
    // Leaves the main window minimised on the taskbar.
    void MinimizeToTaskbar();
    // Shows the main window again, no longer minimised.
    void RestoreTaskbarWindow();

signals:
    // Minimise and restore, for a component that takes them over; with none connected the
    // window goes to the taskbar and back.
    void OnMinimize();
    void OnRestore();

private:
    struct Follower
    {
        QPointer<QWidget> Window;
        bool HiddenWithMain = false;
    };
    QPointer<QWidget> m_mainForm;
    std::vector<Follower> m_followers;
};
