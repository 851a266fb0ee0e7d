#pragma once

#include "MainWindowFixture.h"
#include "ScriptedServer.h"
#include "ui/Resources.h"

#include <QHash>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

inline constexpr int kWait = 10000;

// Replies by command; a command with several replies gets them in turn, the last one for good.
struct Script
{
    QHash<QByteArray, QList<QByteArray>> Replies;
    QByteArray operator()(const QByteArray& command)
    {
        auto found = Replies.find(command);
        if (found == Replies.end())
            return "READY\n";
        if (found->size() > 1)
            return found->takeFirst() + "READY\n";
        return found->first() + "READY\n";
    }
};

// A main window pointed at a scripted server that answers the login: three connections, no
// locks, the link down.
struct ConversationFixture : MainWindowFixture
{
    explicit ConversationFixture(QStringList arguments = {})
        : MainWindowFixture(std::move(arguments))
    {
        form->Ui().txtServer->setText(QStringLiteral("127.0.0.1"));
        form->Ui().txtPort->setText(server.portText());
        // Ticks come only from the tests themselves, whenever the timer counts as running.
        form->Link().pollTimer()->setInterval(24 * 3600 * 1000);
        script->Replies["LIST"] = {"Connections:\nOffice\nHome\nMobile\n3 connections\n"};
        script->Replies["LINFO"] = {"0:0\n"};
        script->Replies["STAT"] = {"DOWN\n"};
        server.Responder = [s = script](const QByteArray& command) { return (*s)(command); };
    }

    // Connects and waits until `count` commands have been sent and answered.
    bool login(qsizetype count)
    {
        form->Ui().btnConnect->click();
        return QTest::qWaitFor(
            [&] {
                return server.Commands.size() >= count && form->Conversation().QueueTexts().empty();
            },
            kWait);
    }

    bool sameImage(const QIcon& a, const char* resource) const
    {
        return a.pixmap(32, 32).toImage() == LoadIconResource(resource).pixmap(32, 32).toImage();
    }

    ScriptedServer server;
    std::shared_ptr<Script> script = std::make_shared<Script>();
};
