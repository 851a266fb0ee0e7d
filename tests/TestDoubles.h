#pragma once

#include "desktop/DesktopNotifier.h"
#include "desktop/NotifyShell.h"
#include "ui/Dialogs.h"

#include <QTest>

#include <deque>
#include <functional>
#include <string>
#include <vector>

// Records every call to the notification area and answers as told.
class RecordingShell final : public INotifyShell
{
public:
    struct Call
    {
        NotifyIconMessage Message;
        TNotifyIconData Data;
    };

    bool Shell_NotifyIcon(NotifyIconMessage message, const TNotifyIconData& data) override
    {
        Calls.push_back({message, data});
        if (message == NotifyIconMessage::NIM_ADD)
            return AcceptAdd;
        return true;
    }
    bool IsTrayAvailable() const override { return TrayAvailable; }
    QPoint CursorPos() const override { return Cursor; }
    Qt::KeyboardModifiers KeyboardModifiers() const override { return Modifiers; }
    void ExportMenu(QMenu* menu) override { ExportedMenu = menu; }

    // Sends a mouse message through the icon's callback, as the notification area would.
    void Mouse(uint32_t mouseMessage)
    {
        TMessage message{Calls.front().Data.uCallbackMessage, 0,
                         static_cast<intptr_t>(mouseMessage), 0};
        Calls.front().Data.hWnd->WndProc(message);
    }

    std::vector<Call> Calls;
    bool AcceptAdd = true;
    bool TrayAvailable = true;
    QPoint Cursor{10, 20};
    Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
    QMenu* ExportedMenu = nullptr;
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
