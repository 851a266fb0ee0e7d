#pragma once

#include "desktop/NotifyShell.h"

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>

#include <functional>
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

// The program's one icon in the notification area: icon and tip, mouse actions as events, the
// pop-up menu, and hiding to the tray on minimise.
class TTrayIcon final : public QObject
{
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TTrayIcon* sender)>;
    using TMouseMoveEvent = std::function<void(TTrayIcon*, TShiftState, int x, int y)>;
    using TMouseEvent = std::function<void(TTrayIcon*, TMouseButton, TShiftState, int x, int y)>;

    // Adds the icon; throws EOutOfResources when the shell refuses it.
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

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnMinimize;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TNotifyEvent OnRestore;

    void RestoreFromTray();
    void MinimizeToTray();
    void TrayWndProc(TMessage& message);

    const TNotifyIconData& NotifyData() const { return m_notifyData; }
    bool LeftPressed() const { return m_leftPressed; }

private:
    void ApplyHint(const std::string& value);
    void ApplyIcon(const QIcon& value);
    void PopupAtCursor();
    void FireClick();
    void FireDblClick();
    void RemoveNotifyIcon();
    void FireMouseMove(TShiftState shift, int x, int y);
    void FireMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void FireMouseUp(TMouseButton button, TShiftState shift, int x, int y);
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
