/*
 * Serves the requests that the single instance passes on, either from the link's snapshot or by
 * submitting a request to the link and relaying its messages and outcome. Serve picks the way from
 * the command's table entry: a status is answered and finished at once, a watch stays open and is
 * answered at changes, and a link command finishes when its TLinkRequest does. The handlers hang
 * on the client's request object, which goes with its socket, so they end with the connection.
 */
#include "LinkCommands.h"

#include "common/BudgetStatus.h"
#include "common/StatusBar.h"
#include "instance/SingleInstance.h"

#include <QJsonArray>
#include <QTimer>

namespace {

// Negative seconds mean not known and give empty text. 3725 gives 1, 62 % 60 = 2 and 5, so
// "01:02:05". Two digits are only the least width and hours do not wrap into days: 360000 gives
// "100:00:00".
QString onlineText(int seconds)
{
    if (seconds < 0)
        return {};
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QJsonObject LinkStatus(const TLinkSnapshot& snapshot)
{
    QJsonObject status{
        {QStringLiteral("server"), snapshot.Destination},
        {QStringLiteral("link"), snapshot.StateWord()},
        {QStringLiteral("connection"), snapshot.Connection},
        {QStringLiteral("speed"), snapshot.Speed},
        {QStringLiteral("online"), onlineText(snapshot.OnlineSeconds)},
        {QStringLiteral("onlineSeconds"), snapshot.OnlineSeconds},
        {QStringLiteral("locks"), QJsonObject{{QStringLiteral("dial"), snapshot.DialLocked},
                                              {QStringLiteral("hangUp"), snapshot.HangUpLocked}}},
    };
    // Without a waiting reconnect the key is absent, not zero.
    if (snapshot.Reconnecting)
        status.insert(QStringLiteral("reconnectIn"), snapshot.ReconnectIn);
    AddBudgetStatus(status, snapshot.BudgetSeconds, snapshot.BudgetUsedSeconds);
    AddStatusBarFields(status);
    return status;
}

int ExitStatus(const TRequestResult& result)
{
    return result.Ok() ? 0 : 1;
}

TLinkCommands::TLinkCommands(LinkClient& link, TSingleInstance& instance, QObject* parent)
    : QObject(parent), m_link(link)
{
    // Until something is connected to this signal, the instance answers every command but "show"
    // as one it does not know.
    connect(&instance, &TSingleInstance::Requested, this, &TLinkCommands::Serve);
}

void TLinkCommands::Serve(TInstanceRequest* request)
{
    // The instance hands out only the commands of its table.
    const TInstanceCommandInfo& command = *request->Command();
    switch (command.Serve) {
    case TServe::Status:
        // The status must go before Finish: the client stops reading at the exit line.
        request->Reply({{QStringLiteral("status"), LinkStatus(m_link.snapshot())}});
        request->Finish(0);
        break;
    case TServe::Watch:
        // Not finished here: the request stays open until the client goes or this program ends.
        Watch(request);
        break;
    case TServe::Link:
        Run(request, command.Kind,
            command.TakesName ? request->Body().value(QLatin1String("name")).toString()
                              : QString());
        break;
    case TServe::Show:
        // The instance answers "show" itself; a client is never left waiting all the same.
        request->Finish(1);
        break;
    }
}

void TLinkCommands::Run(TInstanceRequest* instanceRequest, TRequestKind kind, const QString& name)
{
    // Lives as long as the client's connection: a client that hangs up drops its request.
    auto* request = new TLinkRequest(kind, TOrigin::CommandLine, name, instanceRequest);
    // The client sends this only when someone sits at its terminal; a missing value reads as
    // false.
    request->Interactive = instanceRequest->Body().value(QLatin1String("interactive")).toBool();
    connect(request, &TLinkRequest::message, instanceRequest,
            [instanceRequest](const QString& text, bool error) {
                if (error)
                    instanceRequest->PrintError(text);
                else
                    instanceRequest->Print(text);
            });
    connect(request, &TLinkRequest::passwordWanted, instanceRequest,
            [instanceRequest](const QString& user, const QString& server) {
                instanceRequest->Reply({{QStringLiteral("password"),
                                         QJsonObject{{QStringLiteral("user"), user},
                                                     {QStringLiteral("server"), server}}}});
            });
    // The client's reply to the question above comes back as Answered, through the instance's
    // Read.
    connect(instanceRequest, &TInstanceRequest::Answered, this,
            [this, request](const QJsonObject& answer) {
                const QJsonValue password = answer.value(QLatin1String("password"));
                // An answer that comes after the request has ended, or while the link asks
                // nothing, is dropped. Null, sent when the client's input ended, is passed on as
                // no password.
                if (!request->IsFinished() && m_link.waitsForUser())
                    m_link.answerPassword(password.isString()
                                              ? std::optional(password.toString().toStdString())
                                              : std::nullopt);
            });
    connect(request, &TLinkRequest::finished, instanceRequest,
            [instanceRequest](const TRequestResult& result) {
                // Printed before Finish, which closes the request to further replies.
                if (!result.Text.isEmpty()) {
                    if (result.Ok())
                        instanceRequest->Print(result.Text);
                    else
                        instanceRequest->PrintError(result.Text);
                }
                instanceRequest->Finish(ExitStatus(result));
            });
    // Submitted last, so that a message or an outcome emitted during this very call already finds
    // its handlers.
    m_link.Submit(request);
}

void TLinkCommands::Watch(TInstanceRequest* request)
{
    // Shared, because the connection below keeps its own copy of the lambda: both copies must
    // compare with the same last status, or the first change signal could repeat the one sent at
    // once. It starts empty, which no real status equals, so the first is sent.
    auto last = std::make_shared<QJsonObject>();
    auto send = [request, last](const TLinkSnapshot& snapshot) {
        const QJsonObject status = LinkStatus(snapshot);
        // A snapshot can change in something the status does not show; the client then hears
        // nothing.
        if (status == *last)
            return;
        *last = status;
        request->Reply({{QStringLiteral("status"), status}});
    };
    // With the request as context, the connection ends when the request is destroyed.
    connect(&m_link, &LinkClient::snapshotChanged, request, send);
    // The state as it is now, so that a watcher need not wait for the first change.
    send(m_link.snapshot());
}
