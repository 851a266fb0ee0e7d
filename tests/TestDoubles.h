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

// Records the boxes and answers every dialog at once; with Hold set, keeps them open until the
// test answers them (AnswerAll), as a user would later; or hands the boxes on to `Forward`.
class RecordingDialogs final : public IDialogs
{
public:
    void ShowError(const std::string& text, TClosed closed = {}) override
    {
        Errors.push_back(text);
        if (Forward)
            Forward->ShowError(text, std::move(closed));
        else
            answer([closed = std::move(closed)](int) {
                if (closed)
                    closed();
            });
    }
    void ShowInformation(const std::string& text, TClosed closed = {}) override
    {
        Informations.push_back(text);
        if (Forward)
            Forward->ShowInformation(text, std::move(closed));
        else
            answer([closed = std::move(closed)](int) {
                if (closed)
                    closed();
            });
    }
    void Open(QDialog& dialog, TFinished finished = {}) override
    {
        Shown.push_back(&dialog);
        answer([this, &dialog, finished = std::move(finished)](int) {
            const int result = OnModal ? OnModal(dialog) : int(mrOk);
            if (finished)
                finished(result);
        });
    }

    // Answers the boxes and dialogs kept open, in the order they opened.
    void AnswerAll()
    {
        while (!m_open.empty()) {
            auto next = std::move(m_open.front());
            m_open.pop_front();
            next(mrOk);
        }
    }
    size_t OpenBoxes() const { return m_open.size(); }

    std::vector<std::string> Errors;
    std::vector<std::string> Informations;
    std::vector<QDialog*> Shown;
    std::function<int(QDialog&)> OnModal;
    bool Hold = false;
    IDialogs* Forward = nullptr;

private:
    void answer(std::function<void(int)> close)
    {
        if (Hold)
            m_open.push_back(std::move(close));
        else
            close(mrOk);
    }
    std::deque<std::function<void(int)>> m_open;
};

// Records the desktop notifications.
class RecordingNotifier final : public IDesktopNotifier
{
public:
    void Notify(const QString& body) override { Bodies << body; }
    QStringList Bodies;
};
