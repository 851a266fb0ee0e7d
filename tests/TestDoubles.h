#pragma once

#include "desktop/DesktopNotifier.h"
#include "desktop/TrayBackend.h"
#include "ui/Dialogs.h"

#include <QTest>

#include <deque>
#include <functional>
#include <string>
#include <vector>

// Records every call to the notification area and answers as told.
class RecordingTray final : public ITrayBackend
{
public:
    enum class Kind
    {
        Add,
        Remove,
        Icon,
        ToolTip
    };
    struct Call
    {
        Kind What;
        QIcon Icon;
        QString ToolTip;
    };

    bool Add(const QIcon& icon, const QString& toolTip) override
    {
        Calls.push_back({Kind::Add, icon, toolTip});
        return AcceptAdd;
    }
    void Remove() override { Calls.push_back({Kind::Remove, {}, {}}); }
    void SetIcon(const QIcon& icon) override { Calls.push_back({Kind::Icon, icon, {}}); }
    void SetToolTip(const QString& toolTip) override
    {
        Calls.push_back({Kind::ToolTip, {}, toolTip});
    }
    void SetMenu(QMenu* menu) override { Menu = menu; }
    bool IsTrayAvailable() const override { return TrayAvailable; }
    bool IsStatusNotifierItem() const override { return StatusNotifier; }
    QPoint CursorPos() const override { return Cursor; }

    // The user does something with the icon, as the notification area reports it.
    void Activate(QSystemTrayIcon::ActivationReason reason) { emit activated(reason); }

    std::vector<Call> Calls;
    bool AcceptAdd = true;
    bool TrayAvailable = true;
    bool StatusNotifier = false;
    QPoint Cursor{10, 20};
    QMenu* Menu = nullptr;
};

// Records the boxes and answers every dialog at once, or, with AnswerWhen set, keeps each
// box open with the event loop turning, as a modal box does, until AnswerWhen holds; or hands
// the boxes on to `Forward`.
class RecordingDialogs final : public IDialogs
{
public:
    void ShowError(const std::string& text) override
    {
        Errors.push_back(text);
        if (Forward)
            Forward->ShowError(text);
        else
            stayOpen();
    }
    void ShowInformation(const std::string& text) override
    {
        Informations.push_back(text);
        if (Forward)
            Forward->ShowInformation(text);
        else
            stayOpen();
    }
    int ShowModal(QDialog& dialog) override
    {
        Shown.push_back(&dialog);
        stayOpen();
        if (OnModal)
            return OnModal(dialog);
        return mrOk;
    }

    std::vector<std::string> Errors;
    std::vector<std::string> Informations;
    std::vector<QDialog*> Shown;
    std::function<int(QDialog&)> OnModal;
    std::function<bool()> AnswerWhen;
    bool BoxOpen = false;
    IDialogs* Forward = nullptr;

private:
    void stayOpen()
    {
        if (!AnswerWhen)
            return;
        BoxOpen = true;
        (void)QTest::qWaitFor(AnswerWhen, 10000);
        BoxOpen = false;
    }
};

// Records the desktop notifications.
class RecordingNotifier final : public IDesktopNotifier
{
public:
    void Notify(const QString& body) override { Bodies << body; }
    QStringList Bodies;
};
