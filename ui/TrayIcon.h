#pragma once

#include "desktop/NotifyShell.h"

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>

#include <memory>
#include <string>

class TApplication;

// Keyboard and mouse-button state as the icon's events report it.
enum TShiftStateFlag : uint32_t
{
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
};
using TShiftState = uint32_t;
enum class TMouseButton
{
    mbLeft,
    mbRight,
    mbMiddle
};

// The program's one icon in the notification area: icon and tip, mouse actions as signals, the
// pop-up menu, and hiding to the tray on minimise.
class TTrayIcon final : public QObject
{
    Q_OBJECT
public:
    // Adds the icon and takes over the application's minimise and restore; throws
    // EOutOfResources when the shell refuses the icon.
    TTrayIcon(QObject* owner, INotifyShell& shell, TApplication& application);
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
    void TrayWndProc(TMessage& message);

signals:
    // The mouse on the icon; a click is a left press and release.
    void OnClick();
    void OnDblClick();
    void OnMouseMove(TShiftState shift, int x, int y);
    void OnMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void OnMouseUp(TMouseButton button, TShiftState shift, int x, int y);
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
    void RemoveNotifyIcon();
    void UpdateNotifyIcon();
    TShiftState CurrentShiftState() const;

    INotifyShell& m_shell;
    TApplication& m_application;
    TNotifyIconData m_notifyData;
    QIcon m_icon;
    std::string m_hint;
    QPointer<QMenu> m_popupMenu;
    bool m_leftPressed = false;
    std::unique_ptr<TMessageWindow> m_window;
};
