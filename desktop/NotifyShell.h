#pragma once

#include <QIcon>
#include <QPoint>

class QMenu;

#include <cstdint>
#include <functional>
#include <string>

// A window message as the notification area and the session deliver it.
struct TMessage
{
    uint32_t Msg = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};

enum : uint32_t
{
    WM_QUERYENDSESSION = 17,
    WM_ENDSESSION = 22,
    WM_MOUSEMOVE = 512,
    WM_LBUTTONDOWN = 513,
    WM_LBUTTONUP = 514,
    WM_LBUTTONDBLCLK = 515,
    WM_RBUTTONDOWN = 516,
    WM_RBUTTONUP = 517,
    WM_RBUTTONDBLCLK = 518,
    WM_MBUTTONDOWN = 519,
    WM_MBUTTONUP = 520,
    WM_MBUTTONDBLCLK = 521,
    WM_TRAYNOTIFY = 1025, // WM_USER + 1, the icon's callback message
};

enum : uint32_t
{
    NIF_MESSAGE = 1,
    NIF_ICON = 2,
    NIF_TIP = 4
};

enum class NotifyIconMessage
{
    NIM_ADD,
    NIM_MODIFY,
    NIM_DELETE
};

// The hidden window that receives the icon's callbacks and the session-end messages.
struct TMessageWindow
{
    std::function<void(TMessage&)> WndProc;
};

// The notification record; the shell keeps only what it is handed with each call.
struct TNotifyIconData
{
    uint32_t cbSize = 0;
    TMessageWindow* hWnd = nullptr;
    uint32_t uID = 0;
    uint32_t uFlags = 0;
    uint32_t uCallbackMessage = 0;
    QIcon hIcon;
    std::string szTip; // at most kMaxTipLength bytes
};

inline constexpr uint32_t kNotifyIconDataSize = 88;
// This desktop's trays show a tip of any length; the tip is kept short by its wording, and this
// bound, far above any tip the program words, only stops a server's name from filling a screen.
inline constexpr size_t kMaxTipLength = 512;

// The notification area and the few window services the tray component needs.
class INotifyShell
{
public:
    virtual ~INotifyShell() = default;
    // False when the shell refuses the call.
    virtual bool Shell_NotifyIcon(NotifyIconMessage message, const TNotifyIconData& data) = 0;
    // A notification area is really there, so hiding the window leaves a way back.
    virtual bool IsTrayAvailable() const = 0;
    virtual QPoint CursorPos() const = 0;
    virtual Qt::KeyboardModifiers KeyboardModifiers() const = 0;
    // The icon's pop-up menu, for trays that open an item's menu themselves and never report
    // the context request (StatusNotifierItem hosts). Elsewhere the menu stays the program's
    // own, opened on the right-button message.
    virtual void ExportMenu(QMenu* menu) { (void)menu; }
};
