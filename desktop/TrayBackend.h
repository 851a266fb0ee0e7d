#pragma once

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QSystemTrayIcon>

#include <cstddef>

class QMenu;

// This desktop's trays show a tip of any length; the tip is kept short by its wording, and this
// bound, far above any tip the program words, only stops a server's name from filling a screen.
inline constexpr size_t kMaxTipLength = 512;

// The program's one icon in the notification area, in Qt's terms: an icon with a tool tip and a
// menu, whose activations arrive with their reason.
class ITrayBackend : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Puts the icon in; false when the notification area refuses it.
    virtual bool Add(const QIcon& icon, const QString& toolTip) = 0;
    virtual void Remove() = 0;
    virtual void SetIcon(const QIcon& icon) = 0;
    // Plain text; empty for none.
    virtual void SetToolTip(const QString& toolTip) = 0;
    // The icon's menu, for trays that open an item's menu themselves and never report the
    // context activation (StatusNotifierItem hosts). Elsewhere the program opens it on the
    // context activation.
    virtual void SetMenu(QMenu* menu) = 0;
    // A notification area is really there, so hiding the window leaves a way back.
    virtual bool IsTrayAvailable() const = 0;
    // The icon is a StatusNotifierItem: its host sends a primary activation (Trigger) where an
    // XEmbed tray sends a double-click.
    virtual bool IsStatusNotifierItem() const = 0;
    virtual QPoint CursorPos() const = 0;

signals:
    void activated(QSystemTrayIcon::ActivationReason reason);
};
