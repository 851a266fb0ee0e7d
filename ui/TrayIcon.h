#pragma once

#include "desktop/TrayBackend.h"

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <string>

class TApplication;

// The program's one icon in the notification area: icon and tip, a double-click (or what the
// tray sends instead) as a signal, the pop-up menu, and hiding to the tray on minimise.
class TTrayIcon final : public QObject
{
    Q_OBJECT
public:
    // Adds the icon and takes over the application's minimise and restore; throws
    // EOutOfResources when the notification area refuses the icon.
    TTrayIcon(QObject* owner, ITrayBackend& tray, TApplication& application);
    ~TTrayIcon() override;
    TTrayIcon(const TTrayIcon&) = delete;
    TTrayIcon& operator=(const TTrayIcon&) = delete;

    const std::string& Hint() const { return m_hint; }
    void SetHint(const std::string& value) { ApplyHint(value); }
    const QIcon& Icon() const { return m_icon; }
    void SetIcon(const QIcon& value) { ApplyIcon(value); }
    QMenu* PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(QMenu* menu);

    void RestoreFromTray();
    void MinimizeToTray();
    // What the user did with the icon.
    void Activated(QSystemTrayIcon::ActivationReason reason);

signals:
    // The user asked for the window back from the icon.
    void OnDblClick();
    // The program went to the tray, or came back from it.
    void OnMinimize();
    void OnRestore();

private:
    // The application's minimise and restore.
    void AppMinimizeHook() { MinimizeToTray(); }
    void AppRestoreHook() { RestoreFromTray(); }
    void ApplyHint(const std::string& value);
    void ApplyIcon(const QIcon& value);
    void PopupAtCursor();
    static QString TipText(const std::string& hint);

    ITrayBackend& m_tray;
    TApplication& m_application;
    QIcon m_icon;
    std::string m_hint;
    QPointer<QMenu> m_popupMenu;
};
