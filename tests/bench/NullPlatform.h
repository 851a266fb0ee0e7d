#pragma once

// Stand-ins for the notification area and the boxes in benchmarks: they do nothing.
#include "platform/NotifyShell.h"
#include "ui/Dialogs.h"

class NullShell final : public INotifyShell
{
public:
    bool Shell_NotifyIcon(NotifyIconMessage, const TNotifyIconData&) override { return true; }
    bool IsTrayAvailable() const override { return true; }
    QPoint CursorPos() const override { return {}; }
    Qt::KeyboardModifiers KeyboardModifiers() const override { return {}; }
};

class NullDialogs final : public IDialogs
{
public:
    void ShowError(const std::string&) override {}
    void ShowInformation(const std::string&) override {}
    int ShowModal(QDialog&) override { return mrOk; }
};
