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
