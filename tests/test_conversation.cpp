// The conversation without a window or a socket: the queue, the markers, the reading rule and
// what happens while a handler waits in a box.
#include "conversation/Conversation.h"
#include "conversation/Limits.h"
#include "conversation/LinkClient.h"
#include "conversation/Protocol.h"
#include "conversation/Replies.h"
#include "conversation/Session.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

// Makes TStringList usable as a column type, since the test table stores its values by metatype.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(TStringList)

namespace {

// Limit in milliseconds for what needs the event loop here: the quiet time after a held "READY",
// and the later slices of a long read.
constexpr int kWait = 10000;

// Open from the start; stores one entry per send, line end included. Clearing Open tells the
// conversation nothing by itself, so tests that play a lost connection also call
// ConnectionClosed() or AttemptFailed().
struct RecordingLink final : IConversationLink
{
    bool IsOpen() const override { return Open; }
    void Send(const std::string& bytes) override { Sent.push_back(bytes); }
    bool Open = true;
    TStringList Sent;
};

// Records what the conversation shows, in order, and what each handler saw.
struct RecordingView final : IConversationView
{
    // One run of a handler with a copy of the reply as it stood then, because later traffic
    // empties or refills the conversation's own list.
    struct Handled
    {
        TReplyHandler Handler;
        TStringList Reply;
    };
    // The prefixes "echo ", "log " and "status " let one list keep the order across the three
    // kinds of output.
    void Echo(const std::string& text) override { Events.push_back("echo " + text); }
    void Log(const std::string& message) override { Events.push_back("log " + message); }
    void ShowStatus(const std::string& line) override { Events.push_back("status " + line); }
    void RunReplyHandler(TReplyHandler handler) override
    {
        // Copied before OnHandler runs: that callback may send a command, and a send empties the
        // reply lines.
        Runs.push_back({handler, Conversation->ReplyLines()});
        if (OnHandler)
            OnHandler(handler);
    }
    // Looks for the whole event, prefix included; a part of the text does not match.
    bool saw(const std::string& event) const
    {
        return std::find(Events.begin(), Events.end(), event) != Events.end();
    }
    // Has to be set before the first reply ends, since running a handler reads the reply from it.
    TConversation* Conversation = nullptr;
    TStringList Events;
    std::vector<Handled> Runs;
    // Optional. It plays the handler's part, for example by queuing a follow-up or by taking a
    // hold.
    std::function<void(TReplyHandler)> OnHandler;
};

// The conversation alone between two recorders. No session stands behind it, so a handler does
// nothing beyond what OnHandler says.
struct Fixture
{
    Fixture()
    {
        // Closes the circle: the conversation is built from the view, so the view can learn of it
        // only afterwards.
        view.Conversation = &conversation;
        // Calls the event it is handed straight away, with nothing caught around it.
        conversation.EventGuard = [](const std::function<void()>& event) { event(); };
    }
    // A connection whose greeting has ended, the queue empty.
    void greeted()
    {
        // The attempt waits for the server to speak first, and the "READY" in this read ends the
        // greeting. Only the recorders are cleared below: the conversation's reply lines still
        // hold the greeting until the next command is sent.
        conversation.BeginAttempt();
        conversation.Received("hello\nREADY\n");
        link.Sent.clear();
        view.Events.clear();
        view.Runs.clear();
    }
    RecordingLink link;
    RecordingView view;
    // Declared after the link and the view, so it is built from finished objects and destroyed
    // before them.
    TConversation conversation{link, view};
};

// The socket's stand-in under the link object: what it sends, and whether it counts as connected.
struct StandIn final : ILinkTransport
{
    bool IsOpen() const override { return Connected; }
    void Send(const std::string& bytes) override { Sent.push_back(bytes); }
    // Notes the request without connecting. To complete a connection, Connected is set and
    // Socket1Connect() called from outside.
    void Open() override { Events->push_back("connect"); }
    void Close() override
    {
        // Noted first, so that "close" stands ahead of whatever the disconnect handling shows.
        Events->push_back("close");
        // The socket reports its close at once.
        Connected = false;
        // Runs inside Close(), so the disconnect handling is finished when the caller goes on.
        // Connected is already false, and IsOpen() says so during the handling.
        Link->Socket1Disconnect();
    }
    bool ClosedByPeer() const override { return false; }
    bool Connected = false;
    TStringList Sent;
    // Both pointers have to be set before the client uses the transport; SessionFixture does so
    // first of all.
    TStringList* Events = nullptr;
    LinkClient* Link = nullptr;
};

// Answers the password prompt at once, as a user who types fast.
struct StandInPrompt final : ILinkPrompt
{
    void RequestPassword(const QString&, const QString&) override
    {
        Events->push_back("prompt");
        // The answer comes before RequestPassword() returns, so the client must already be
        // prepared for it when it asks.
        Link->answerPassword(Answer);
    }
    void WithdrawPasswordRequest() override { Events->push_back("prompt withdrawn"); }
    // No value means that the prompt was cancelled; the login then goes on with "AUTH" and sends
    // no "PASS:".
    std::optional<std::string> Answer;
    TStringList* Events = nullptr;
    LinkClient* Link = nullptr;
};

// The link object on a stand-in socket, watched as a view watches it: what it shows is recorded
// in order. Connected and greeted, with "Home" listed and selected; the link state not yet known.
// In the connect sequence, the login has run up to the link state's "STAT", still unanswered;
// otherwise the sequence is over and nothing follows on its own.
struct SessionFixture
{
    explicit SessionFixture(bool inConnectSequence = false, LinkClient::Options options = {})
    {
        transport.Events = &events;
        transport.Link = &client;
        prompt.Events = &events;
        prompt.Link = &client;
        client.setTransport(&transport);
        client.setPrompt(&prompt);
        // Fills in a known password where the test gave none, so that a test may set other options
        // and still expect "PASS:saved".
        options.Password = options.Password.empty() ? "saved" : options.Password;
        client.setOptions(options);
        record();
        client.connectToServer(QStringLiteral("127.0.0.1"), 1);
        // Raised before the connected slot runs, so that IsOpen() is already true for whatever the
        // slot does.
        transport.Connected = true;
        client.Socket1Connect();
        if (inConnectSequence) {
            // The three reads answer the greeting, the list and the lock report in turn. After
            // each one the client sends the next command by itself.
            client.HandleReceived("hello\nREADY\n");
            client.HandleReceived("Connections:\nHome\n1\nREADY\n");
            client.HandleReceived("0:0\nREADY\n");
        } else {
            client
                .Timer1Timer(); // the sequence ends; nothing is sent while the greeting is awaited
            client.HandleReceived("hello\nREADY\n");
            // Outside the sequence the greeting leads to no command, so the list has to be asked
            // for here to get "Home" into it.
            answer("LIST", "Connections:\nHome\n1\nREADY\n");
        }
        // What the login sent and showed is dropped, so that a test compares its own traffic.
        transport.Sent.clear();
        events.clear();
    }
    // Feeds the client's signals into one list, which makes the order between different signals
    // comparable.
    void record()
    {
        // Makes a slot that records a word, a blank and the signal's text. An empty text leaves
        // the blank at the end, as in "speed ".
        const auto add = [this](const char* what) {
            return [this, what](const QString& text) {
                events.push_back(std::string(what) + " " + text.toStdString());
            };
        };
        // Each box is read and closed at once.
        const auto box = [this](const char* what) {
            return [this, what](const QString& text, quint64 wait) {
                events.push_back(std::string(what) + " " + text.toStdString());
                // A number other than 0 means that the client waits for this box, so it is
                // answered at once; otherwise the commands behind it would stay unsent. With 0
                // there is nothing to answer.
                if (wait != 0)
                    client.answerBox(wait);
            };
        };
        QObject::connect(&client, &LinkClient::errorShown, box("error"));
        QObject::connect(&client, &LinkClient::informationShown, box("info"));
        QObject::connect(&client, &LinkClient::viewerText,
                         [this](const QString& caption, const QString&) {
                             events.push_back("viewer " + caption.toStdString());
                         });
        QObject::connect(&client, &LinkClient::statusChanged, add("status"));
        // The last line of each read is the traffic's, not the session's.
        QObject::connect(&client, &LinkClient::statusLineChanged, [this](const QString& line) {
            // A read's last line has just been recorded through statusChanged; the same text
            // arriving here takes that entry out again. A status such as "SOCKET DISCONNECTED"
            // stays in the list.
            if (!events.empty() && events.back() == "status " + line.toStdString())
                events.pop_back();
        });
        QObject::connect(&client, &LinkClient::connectTextChanged, add("panel"));
        QObject::connect(&client, &LinkClient::connectionChanged, add("connection"));
        QObject::connect(&client, &LinkClient::speedChanged, add("speed"));
        QObject::connect(&client, &LinkClient::notice, add("notice"));
        QObject::connect(
            &client, &LinkClient::connectionsChanged, [this](const QStringList& names) {
                // trimmed() removes the blank after the word when the list is empty, which leaves
                // "connections".
                events.push_back((u"connections "_s + names.join(u' ')).trimmed().toStdString());
            });
        QObject::connect(&client, &LinkClient::selectedConnectionChanged, [this](int index) {
            events.push_back("select " + std::to_string(index));
        });
        QObject::connect(&client, &LinkClient::dialLockedChanged, [this](bool locked) {
            events.push_back(std::string("dial locked ") + (locked ? "1" : "0"));
        });
        QObject::connect(&client, &LinkClient::hangUpLockedChanged, [this](bool locked) {
            events.push_back(std::string("hang-up locked ") + (locked ? "1" : "0"));
        });
        QObject::connect(
            &client, &LinkClient::linkStateChanged, [this](LinkClient::LinkState state) {
                events.push_back(state == LinkClient::LinkState::Up     ? "state UP"
                                 : state == LinkClient::LinkState::Down ? "state DOWN"
                                                                        : "state unknown");
            });
        // The slot takes no argument and asks the client for the text, so it records the time as
        // it is when the signal arrives.
        QObject::connect(&client, &LinkClient::onlineTimeChanged,
                         [this] { events.push_back("time " + client.onlineTime().toStdString()); });
        QObject::connect(&client, &LinkClient::commandStatesChanged, [this](bool connected) {
            events.push_back(connected ? "commands connected" : "commands disconnected");
        });
        QObject::connect(&client, &LinkClient::restoreRequested,
                         [this] { events.push_back("restore"); });
        QObject::connect(&client, &LinkClient::connectFailed,
                         [this] { events.push_back("connect failed"); });
    }
    // Sends the command (none: the one in flight is answered), answers it, and gives what was
    // sent after the command.
    TStringList answer(const std::string& command, const QByteArray& reply)
    {
        if (!command.empty())
            client.sendCommand(QByteArray::fromStdString(command));
        // Counted after the command went out and before its reply is read, so the result holds
        // just what the reply set off. For "LINFO" answered with "1:0" that is "STAT\r\n".
        const size_t before = transport.Sent.size();
        client.HandleReceived(std::string_view(reply.constData(), size_t(reply.size())));
        return TStringList(transport.Sent.begin() + std::ptrdiff_t(before), transport.Sent.end());
    }
    bool polling() const { return client.pollTimer()->isActive(); }
    const TLinkSession& session() const { return client.Session(); }
    const TConversation& conversation() const { return client.Conversation(); }

    TStringList events;
    StandIn transport;
    StandInPrompt prompt;
    LinkClient client;
};

// Gives both halves for each cut inside the stream, flat in one list: entries 0 and 1 belong
// together, then 2 and 3. "abc" gives "a", "bc", "ab", "c". Cuts at the ends are left out, as they
// would make an empty read.
QList<QByteArray> cutInTwoEverywhere(const QByteArray& stream)
{
    QList<QByteArray> reads;
    for (qsizetype cut = 1; cut < stream.size(); ++cut)
        reads << stream.left(cut) << stream.mid(cut);
    return reads;
}

} // namespace

// Two fixtures serve these tests. Fixture has the conversation alone, with handlers played by
// OnHandler; SessionFixture has the client with its session, whose own handlers run and follow up.
// Slots ending in _data supply the rows for the slot named before them.
class TestConversation : public QObject
{
    Q_OBJECT
private slots:
    void oneCommandInFlight();
    void emptySendResendsTheHead();
    void followUpsWaitBehindTheHead();
    void followUpOfAnUnaskedReplyStaysInFlight();
    void markersAreNoText_data();
    void markersAreNoText();
    void closingMarker();
    void greetingRoutedByTheMarkerOnly();
    void repliesCutAtEveryByte_data();
    void repliesCutAtEveryByte();
    void heldReadyWaitsForItsLine_data();
    void heldReadyWaitsForItsLine();
    void readsWhileHeld_data();
    void readsWhileHeld();
    void holdEndsWithTheConnection_data();
    void holdEndsWithTheConnection();
    void heldReadyEndsBeforeTheNextCommand();
    void longReadHandledInSlices_data();
    void longReadHandledInSlices();
    void commandsWithoutConnection_data();
    void commandsWithoutConnection();
    void pollTrafficIsNotShown();
    void closeForgetsWhatWasRead();
    void sessionHandlers_data();
    void sessionHandlers();
    void statApplied_data();
    void statApplied();
    void socketErrors_data();
    void socketErrors();
    void dialNowOrLater_data();
    void dialNowOrLater();
    void onlineTimeFromTimeAndCTime();
    void overlongNamesAreNotListed();
    void replyPastItsBoundStaysBounded();
    void overlongCommandsAreNotSent();
    void passwordRepeatedByTheServerIsMasked_data();
    void passwordRepeatedByTheServerIsMasked();
};

// A command stays at the head of the queue until the "READY" of its reply, which runs its handler
// and then lets the next command go.
void TestConversation::oneCommandInFlight()
{
    Fixture f;
    f.greeted();
    f.conversation.SendCommand("VERSION");
    f.conversation.SendCommand("WHO");
    f.conversation.SendCommand(" HISTORY \t");
    // Three are queued and one is sent. The line end is added on sending and is no part of the
    // queued text.
    QCOMPARE(f.link.Sent, TStringList{"VERSION\r\n"});
    QCOMPARE(f.conversation.QueueTexts(), (TStringList{"VERSION", "WHO", " HISTORY \t"}));
    f.conversation.Received("v1\nREADY\n");
    QCOMPARE(f.link.Sent, (TStringList{"VERSION\r\n", "WHO\r\n"}));
    f.conversation.Received("a:b\nREADY\n");
    // Stored as given, sent trimmed.
    QCOMPARE(f.link.Sent.back(), std::string("HISTORY\r\n"));
    // The current command holds the text as sent, while the queue kept the blanks around it.
    QCOMPARE(f.conversation.CurrentCommand().Text, std::string("HISTORY"));
    f.conversation.Received("h\nEND\nREADY\n");
    QVERIFY(f.conversation.CommandQueue().empty());
    QCOMPARE(f.conversation.ReplyLines(), (TStringList{"h", "END", "READY"}));
    QCOMPARE(f.view.Runs.size(), size_t{3});
    // The handler follows from the command in flight, not from what the reply says; "HISTORY" goes
    // to the general Output handler.
    QCOMPARE(f.view.Runs[0].Handler, TReplyHandler::Version);
    QCOMPARE(f.view.Runs[0].Reply, (TStringList{"v1", "READY"}));
    QCOMPARE(f.view.Runs[1].Handler, TReplyHandler::Who);
    QCOMPARE(f.view.Runs[2].Handler, TReplyHandler::Output);
    QCOMPARE(f.view.Events.front(), std::string("echo SENDING COMMAND: VERSION"));
    QVERIFY(f.view.saw("log CMD: HISTORY"));
}

// An unasked "READY" without its line end, just before a command goes out: it ends the reply
// before, and the command's own reply begins clean.
void TestConversation::heldReadyEndsBeforeTheNextCommand()
{
    Fixture f;
    f.greeted();
    f.conversation.SendCommand("CTIME");
    f.conversation.Received("12345\nREADY\n");
    f.conversation.Received("READY");
    // Without its line end "READY" could still grow into a longer line such as "READYNET". It is
    // held until the line goes on, a quiet time passes or, as here, another command is about to go
    // out.
    QVERIFY(f.conversation.WaitsForQuietTime());
    // The held "READY" has to be settled before "STAT" is sent, or it would end the reply to
    // "STAT" before that has begun.
    f.conversation.Poll();
    QVERIFY(!f.conversation.WaitsForQuietTime());
    QCOMPARE(f.link.Sent, (TStringList{"CTIME\r\n", "STAT\r\n"}));
    f.conversation.Received("UP:Mobile:64000\nREADY\n");
    QCOMPARE(f.view.Runs.back().Handler, TReplyHandler::Stat);
    QCOMPARE(f.view.Runs.back().Reply, (TStringList{"UP:Mobile:64000", "READY"}));
    // The held "READY" ended the reply before, as a line end would have.
    QCOMPARE(f.view.Runs.size(), size_t{3});
    // The stray "READY" was routed to the last command given, "CTIME", whose handler therefore ran
    // twice before that of "STAT".
    QCOMPARE(f.view.Runs[1].Handler, TReplyHandler::CTime);
}

void TestConversation::longReadHandledInSlices_data()
{
    QTest::addColumn<QByteArray>("command"); // in flight; none when empty
    QTest::addColumn<int>("lines");          // before the last, "READY"
    QTest::addColumn<bool>("commandMeanwhile");
    QTest::newRow("a reply within one turn") << QByteArray("HISTORY") << 50 << false;
    QTest::newRow("a reply of many turns") << QByteArray("HISTORY") << 5000 << false;
    QTest::newRow("unasked, a command given before its end") << QByteArray() << 5000 << true;
    // -40 asks for 40 lines of 64 KiB, 2.5 MiB in all. The first row's 51 lines fit into one turn,
    // so with 41 lines it is the bytes that force the slices.
    QTest::newRow("a reply of long lines, a command given before its end")
        << QByteArray("LICENSE") << -40 << true;
}

// A read is handled a slice at a time, with the event loop turning in between, exactly as one
// read: its lines echoed, logged and added to the reply in order, a "READY" in its middle
// ending nothing, its last line the status, its reply routed once. A command given before the
// read's end comes after it.
void TestConversation::longReadHandledInSlices()
{
    QFETCH(QByteArray, command);
    QFETCH(int, lines);
    QFETCH(bool, commandMeanwhile);
    Fixture f;
    f.greeted();
    if (!command.isEmpty())
        f.conversation.SendCommand(command.toStdString());
    f.view.Events.clear();
    // Negative: that many lines of 64 KiB, several to a turn's bytes.
    const size_t length = lines < 0 ? 64 * 1024 : 0;
    TStringList expected;
    std::string read;
    for (int i = 0; i < std::abs(lines); ++i) {
        // Numbers 50, 147, 244 and so on become a bare "READY", which must not end the reply from
        // the middle of a read. The row of 50 lines stops at number 49 and the row of long lines
        // at 39, so they have none.
        expected.push_back(i % 97 == 50 ? "READY" : "line " + std::to_string(i));
        // Never shortens a line: with length 0 the text keeps its size, with 64 KiB it is filled
        // up with 'x'.
        expected.back().resize(std::max(expected.back().size(), length), 'x');
        read += expected.back() + "\n";
    }
    expected.push_back("READY");
    read += "READY\n";
    // Worked out from the conversation's own limits, so the expectation follows when they are
    // changed.
    const bool sliced = expected.size() > TConversation::kLinesPerTurn ||
                        read.size() > TConversation::kBytesPerTurn;

    f.conversation.Received(read);
    // Right after the call a sliced read is still pending and has run no handler, while a short
    // one is already finished.
    QCOMPARE(f.conversation.ReadPending(), sliced);
    QCOMPARE(f.view.Runs.size(), size_t{sliced ? 0u : 1u});
    // Given while the read is pending, so it must neither overtake the lines still to be handled
    // nor empty their reply.
    if (commandMeanwhile)
        f.conversation.SendCommand("VERSION");
    QTRY_VERIFY_WITH_TIMEOUT(!f.conversation.ReadPending(), kWait);

    std::string echoed;
    TStringList logged;
    TStringList rest;
    // Splits the record at the first event that is neither echo nor log. What comes before belongs
    // to the read; the rest has to begin with its status.
    for (const std::string& event : f.view.Events) {
        if (event.starts_with("echo ") && rest.empty()) {
            if (!echoed.empty())
                echoed += '\n';
            // A slice's lines are echoed as one text, so the slices are joined with a line feed to
            // compare them with the echo of the whole read. The 5 skips "echo ".
            echoed.append(event, 5);
        } else if (event.starts_with("log ") && rest.empty()) {
            logged.push_back(event.substr(4));
        } else {
            rest.push_back(event);
        }
    }
    TStringList expectedLog;
    std::string expectedEcho;
    for (auto line = expected.cbegin(); line != expected.cend(); ++line) {
        expectedLog.push_back("READ: " + *line);
        if (!expectedEcho.empty())
            expectedEcho += '\n';
        // The expectation goes through ShownLines(), so whatever form that function gives to a
        // line, a very long one for instance, is expected here too.
        expectedEcho += ShownLines(line, line + 1);
    }
    QCOMPARE(echoed, expectedEcho);
    QCOMPARE(logged, expectedLog);
    QCOMPARE(rest.front(), std::string("status READY"));
    QCOMPARE(f.view.Runs.size(), size_t{1});
    if (!command.isEmpty())
        QCOMPARE(f.view.Runs[0].Handler, RouteReply(command.toStdString()));
    // Unasked lines join what the reply held already.
    const TStringList& reply = f.view.Runs[0].Reply;
    // Checked first, because the next comparison steps back this many entries from the reply's
    // end.
    QVERIFY(reply.size() >= expected.size());
    QCOMPARE(TStringList(reply.end() - std::ptrdiff_t(expected.size()), reply.end()), expected);
    if (commandMeanwhile) {
        // After the read, as if it had been handled at once; its reply starts empty.
        QCOMPARE(rest[1], std::string("echo SENDING COMMAND: VERSION"));
        QCOMPARE(f.link.Sent.back(), std::string("VERSION\r\n"));
        QVERIFY(f.conversation.ReplyLines().empty());
    }
}

void TestConversation::emptySendResendsTheHead()
{
    Fixture f;
    f.greeted();
    f.conversation.SendCommand(); // nothing queued: nothing sent
    QVERIFY(f.link.Sent.empty());
    f.conversation.SendCommand("HISTORY");
    // A line without a "READY" after it: the command stays in flight, and the resend has a reply
    // line to empty.
    f.conversation.Received("part\n");
    f.conversation.SendCommand();
    QCOMPARE(f.link.Sent, (TStringList{"HISTORY\r\n", "HISTORY\r\n"}));
    QVERIFY(f.conversation.ReplyLines().empty()); // emptied by the send
}

void TestConversation::followUpsWaitBehindTheHead()
{
    Fixture f;
    f.greeted();
    // Acts as a session does after a hang-up, by asking for the link's state.
    f.view.OnHandler = [&](TReplyHandler handler) {
        if (handler == TReplyHandler::Kill)
            f.conversation.FollowUp("STAT");
    };
    f.conversation.SendCommand("KILL");
    f.conversation.SendCommand("WHO");
    f.conversation.Received("done\nREADY\n");
    // The follow-up joins the queue's end; the command waiting before it goes first.
    QCOMPARE(f.link.Sent, (TStringList{"KILL\r\n", "WHO\r\n"}));
    QCOMPARE(f.conversation.QueueTexts(), (TStringList{"WHO", "STAT"}));
    f.conversation.Received("READY\n");
    QCOMPARE(f.link.Sent.back(), std::string("STAT\r\n"));
}

// A reply that comes after the queue has emptied answers nothing queued: what its handler
// follows up with goes out at once and stays in flight until its own reply.
void TestConversation::followUpOfAnUnaskedReplyStaysInFlight()
{
    Fixture f;
    f.greeted();
    f.view.OnHandler = [&](TReplyHandler handler) {
        // The first run belongs to the answered "STAT". The second is set off by the stray
        // "READY", and it is the one that follows up.
        if (handler == TReplyHandler::Stat && f.view.Runs.size() == 2)
            f.conversation.FollowUp("LINFO");
    };
    f.conversation.SendCommand("STAT");
    f.conversation.Received("DOWN\nREADY\n");
    QVERIFY(f.conversation.CommandQueue().empty());
    f.conversation.Received("READY\n"); // unasked, routed to the last command
    QCOMPARE(f.conversation.QueueTexts(), TStringList{"LINFO"});
    f.conversation.SendCommand("WHO");
    // "WHO" is missing here because "LINFO" is in flight. If the follow-up had been sent without
    // staying in the queue, both commands would be waiting for a reply at once.
    QCOMPARE(f.link.Sent, (TStringList{"STAT\r\n", "LINFO\r\n"}));
    f.conversation.Received("0:0\nREADY\n");
    QCOMPARE(f.link.Sent.back(), std::string("WHO\r\n"));
}

void TestConversation::markersAreNoText_data()
{
    QTest::addColumn<QByteArray>("typed");
    QTest::newRow("CONNECT") << QByteArray("CONNECT");
    QTest::newRow("CLOSE") << QByteArray("CLOSE");
    // Trimming turns this text into the marker's name, so a comparison of the trimmed text with
    // that name would be caught by this row.
    QTest::newRow("CONNECT with blanks") << QByteArray(" CONNECT ");
}

void TestConversation::markersAreNoText()
{
    QFETCH(QByteArray, typed);
    Fixture f;
    f.greeted();
    f.conversation.SendCommand(typed.toStdString());
    const std::string trimmed(TrimControls(typed.toStdString()));
    // Sent, echoed and logged like any command.
    QCOMPARE(f.link.Sent, TStringList{trimmed + "\r\n"});
    QVERIFY(f.view.saw("echo SENDING COMMAND: " + trimmed));
    QVERIFY(f.view.saw("log CMD: " + trimmed));
    // If markers were recognised by their text, one of these two would now be true, and the queue
    // would wait for a greeting or take the connection as closing.
    QVERIFY(!f.conversation.AwaitsGreeting());
    QVERIFY(!f.conversation.IsClosing());
    // Its reply has no handler, and the queue goes on.
    f.conversation.SendCommand("WHO");
    f.conversation.Received("what?\nREADY\n");
    // A command without a handler of its own still needs its "READY", which moves the queue on as
    // for others.
    QCOMPARE(f.view.Runs.front().Handler, TReplyHandler::None);
    QCOMPARE(f.link.Sent.back(), std::string("WHO\r\n"));
    f.conversation.Received("READY\n");
    QVERIFY(f.conversation.CommandQueue().empty());
}

// The typed word changes no state, while MarkClosing() does. The marker then counts as the current
// command with an empty routed text, so no reply is routed by the name "CLOSE".
void TestConversation::closingMarker()
{
    Fixture f;
    f.greeted();
    f.conversation.SendCommand("CLOSE");
    QVERIFY(!f.conversation.IsClosing());
    f.conversation.MarkClosing();
    QVERIFY(f.conversation.IsClosing());
    QCOMPARE(f.conversation.CurrentCommand().RoutedText(), std::string_view());
}

void TestConversation::greetingRoutedByTheMarkerOnly()
{
    Fixture f;
    // The server speaks first, so the attempt puts a marker where the command in flight would be,
    // and what arrives next is routed as the greeting.
    f.conversation.BeginAttempt();
    QVERIFY(f.conversation.AwaitsGreeting());
    // Nothing is sent while the greeting is awaited; a command given then waits for it.
    f.conversation.SendCommand("WHO");
    QVERIFY(f.link.Sent.empty());
    f.view.OnHandler = [&](TReplyHandler handler) {
        if (handler == TReplyHandler::Greeting)
            f.conversation.FollowUp("LIST");
    };
    f.conversation.Received("Dial server\nREADY\n");
    QCOMPARE(f.view.Runs.front().Handler, TReplyHandler::Greeting);
    QCOMPARE(f.link.Sent, TStringList{"WHO\r\n"});
    // "WHO" was queued before the greeting ended and so goes first. The handler's "LIST" is a
    // follow-up and waits behind it.
    QCOMPARE(f.conversation.QueueTexts(), (TStringList{"WHO", "LIST"}));
}

void TestConversation::repliesCutAtEveryByte_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<TStringList>("reply");
    QTest::newRow("list") << QByteArray("LIST")
                          << QByteArray("Connections\nOffice\nHome\n2 total\nREADY\n")
                          << TStringList{"Connections", "Office", "Home", "2 total", "READY"};
    // Cut after "READY", the bytes so far look like a finished reply. When "NET" follows, the line
    // has to go on as a name.
    QTest::newRow("name beginning with READY")
        << QByteArray("LIST") << QByteArray("Connections\nREADYNET\nHome\n2 total\nREADY\n")
        << TStringList{"Connections", "READYNET", "Home", "2 total", "READY"};
    // The cut may fall between '\r' and '\n'; the '\r' must not end up in the line either way.
    QTest::newRow("CR LF after READY")
        << QByteArray("STAT") << QByteArray("UP:Office:56000\nREADY\r\n")
        << TStringList{"UP:Office:56000", "READY"};
    // No line end ever comes here, so the quiet time alone ends this reply.
    QTest::newRow("READY without a line end")
        << QByteArray("VERSION") << QByteArray("dialsim 1.0\nREADY")
        << TStringList{"dialsim 1.0", "READY"};
    // Starts with the closing word but goes on after a blank, so it is an ordinary line of the
    // reply.
    QTest::newRow("READY READY") << QByteArray("WHO") << QByteArray("READY READY\nREADY\n")
                                 << TStringList{"READY READY", "READY"};
}

// However TCP cuts a reply, into two reads anywhere or a read per byte, the handler sees the
// same lines once, and the next command follows.
void TestConversation::repliesCutAtEveryByte()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, stream);
    QFETCH(TStringList, reply);
    // An entry is one way of delivering the stream: first the cuts into two reads, then a read for
    // each byte.
    QList<QList<QByteArray>> cuts;
    const QList<QByteArray> halves = cutInTwoEverywhere(stream);
    for (qsizetype i = 0; i < halves.size(); i += 2)
        cuts << QList<QByteArray>{halves[i], halves[i + 1]};
    QList<QByteArray> bytes;
    for (char c : stream)
        bytes << QByteArray(1, c);
    cuts << bytes;
    for (const QList<QByteArray>& reads : cuts) {
        // A new fixture for each cut, so that bytes held from one delivery cannot leak into the
        // next.
        Fixture f;
        f.greeted();
        f.conversation.SendCommand(command.toStdString());
        // Gives the conversation something to send next; its going out shows that the reply was
        // really taken as ended.
        f.conversation.SendCommand("WHO");
        for (const QByteArray& read : reads)
            f.conversation.Received(read.toStdString());
        // A wait and not a plain comparison, because a "READY" without its line end counts after a
        // quiet time.
        QTRY_COMPARE_WITH_TIMEOUT(f.view.Runs.size(), size_t{1}, kWait);
        QCOMPARE(f.view.Runs.front().Reply, reply);
        QCOMPARE(f.link.Sent.back(), std::string("WHO\r\n"));
    }
}

void TestConversation::heldReadyWaitsForItsLine_data()
{
    QTest::addColumn<QList<QByteArray>>("reads");
    // Tells whether the held "READY" turns out to be the reply's end (true) or the beginning of a
    // longer line (false).
    QTest::addColumn<bool>("ended");
    QTest::addColumn<TStringList>("reply");
    using L = QList<QByteArray>;
    QTest::newRow("line goes on") << L{"a\nREADY", "NET\n"} << false
                                  << TStringList{"a", "READYNET"};
    QTest::newRow("line goes on after blanks")
        << L{"READY", " ", "now\n"} << false << TStringList{"READY now"};
    // The line end settles the held word. "late" comes after the reply, so the handler must not
    // see it.
    QTest::newRow("new line begins") << L{"READY", "\nlate\n"} << true << TStringList{"READY"};
    QTest::newRow("CR LF after it") << L{"READY", "\r", "\n"} << true << TStringList{"READY"};
    QTest::newRow("nothing follows") << L{"READY"} << true << TStringList{"READY"};
    // Blanks and a '\r' are not text that continues the line, so the quiet time still ends the
    // reply, and they do not appear in it.
    QTest::newRow("only blanks follow") << L{"READY", "  \r"} << true << TStringList{"READY"};
}

void TestConversation::heldReadyWaitsForItsLine()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(bool, ended);
    QFETCH(TStringList, reply);
    Fixture f;
    f.greeted();
    f.conversation.SendCommand("VERSION");
    for (const QByteArray& read : reads)
        f.conversation.Received(read.toStdString());
    if (ended) {
        QTRY_COMPARE_WITH_TIMEOUT(f.view.Runs.size(), size_t{1}, kWait);
        QCOMPARE(f.view.Runs.front().Reply, reply);
        return;
    }
    // Text continued the line: nothing waits for a quiet time, the reply goes on.
    QVERIFY(!f.conversation.WaitsForQuietTime());
    QVERIFY(f.view.Runs.empty());
    // "READY" and "NET" have become one line, with no trace of the word that was held in between.
    QCOMPARE(f.conversation.ReplyLines(), reply);
    QCOMPARE(f.conversation.CommandQueue().size(), size_t{1});
    // A complete "READY" line now ends the reply. The handler's single run shows that the held
    // word had not run it before.
    f.conversation.Received("READY\n");
    QCOMPARE(f.view.Runs.size(), size_t{1});
}

// While a handler waits for the user, reading goes on: lines are echoed, logged and shown at
// once, a reply that ends meanwhile answers nothing and runs no handler, and nothing is sent
// until the hold is released; then the queue moves on as after any reply.
void TestConversation::readsWhileHeld_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QList<QByteArray>>("reads");     // before the hold
    QTest::addColumn<QList<QByteArray>>("heldReads"); // during it

    QTest::newRow("an unasked reply")
        << QByteArray("DIAL:Office") << QList<QByteArray>{"ERROR: busy\nREADY\n"}
        << QList<QByteArray>{"late line\nREADY\n"};
    // The second read settles the held "READY", which runs the handler and takes the hold. The
    // rest of that same read, "late line", is then handled during the hold.
    QTest::newRow("lines after a held READY")
        << QByteArray("WHO") << QList<QByteArray>{"c1\nREADY", "\nlate line\n"}
        << QList<QByteArray>{"READY\n"};
}

void TestConversation::readsWhileHeld()
{
    QFETCH(QByteArray, command);
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QList<QByteArray>, heldReads);

    Fixture f;
    f.greeted();
    // Takes a hold in the handler, as a session does while it waits for the user to answer a box.
    f.view.OnHandler = [&](TReplyHandler) { f.conversation.Hold(); };
    f.conversation.SendCommand(command.toStdString());
    f.conversation.SendCommand("LINFO");
    for (const QByteArray& read : reads)
        f.conversation.Received(read.toStdString());
    // In the second row the hold need not be there at once, so it is waited for before the held
    // reads are delivered.
    QTRY_VERIFY_WITH_TIMEOUT(f.conversation.Held(), kWait);
    for (const QByteArray& read : heldReads)
        f.conversation.Received(read.toStdString());
    // The line is logged, no slice is left and no "READY" is waiting: then the reads delivered
    // during the hold are fully dealt with.
    QTRY_VERIFY_WITH_TIMEOUT(f.view.saw("log READ: late line") && !f.conversation.ReadPending() &&
                                 !f.conversation.WaitsForQuietTime(),
                             kWait);
    // Compared by its beginning, because lines of one read share one echo and "READY" may follow
    // in the same text.
    QVERIFY(std::any_of(f.view.Events.begin(), f.view.Events.end(), [](const std::string& event) {
        return event.starts_with("echo late line");
    }));
    QCOMPARE(f.view.Runs.size(), size_t{1});
    // A poll and what the handler queues wait for the user too.
    f.conversation.Poll();
    f.conversation.FollowUp("STAT");
    // The first command is still the only one sent, although "LINFO" was queued, a poll was made
    // and a follow-up was given.
    QCOMPARE(f.link.Sent, TStringList{command.toStdString() + "\r\n"});
    // Removed before the release, so that no later run can take a new hold.
    f.view.OnHandler = nullptr;
    f.conversation.Release();
    QVERIFY(!f.conversation.Held());
    QCOMPARE(f.link.Sent.back(), std::string("LINFO\r\n"));
    // The answered command has left the queue, "LINFO" is in flight and the follow-up stands
    // behind it. The poll made during the hold left no entry.
    QCOMPARE(f.conversation.QueueTexts(), (TStringList{"LINFO", "STAT"}));
}

// A hold ends with its connection: a new attempt has its own queue, and a release afterwards
// sends nothing, shows nothing and logs nothing.
void TestConversation::holdEndsWithTheConnection_data()
{
    QTest::addColumn<bool>("newAttempt");
    QTest::newRow("closed") << false;
    QTest::newRow("closed and connecting again") << true;
}

void TestConversation::holdEndsWithTheConnection()
{
    QFETCH(bool, newAttempt);
    Fixture f;
    f.greeted();
    f.view.OnHandler = [&](TReplyHandler) { f.conversation.Hold(); };
    f.conversation.SendCommand("USER:me");
    f.conversation.SendCommand("WHO");
    f.conversation.Received("ok\nREADY\n");
    QVERIFY(f.conversation.Held());
    f.link.Open = false;
    // Called after the link reports itself closed. This is what ends the hold, not the link's
    // flag.
    f.conversation.ConnectionClosed();
    if (newAttempt) {
        f.link.Open = true;
        f.conversation.BeginAttempt();
    }
    QVERIFY(!f.conversation.Held());
    const TStringList events = f.view.Events;
    // As when a box is answered after its connection has gone: the hold it would release no longer
    // exists.
    f.conversation.Release();
    QCOMPARE(f.view.Events, events);
    QCOMPARE(f.link.Sent, TStringList{"USER:me\r\n"});
    if (newAttempt) {
        // The new attempt's own marker, listed as "CONNECT", is all there is; "WHO" went with the
        // old connection.
        QCOMPARE(f.conversation.QueueTexts(), TStringList{"CONNECT"});
        // The first attempt was the one that greeted() made.
        QCOMPARE(f.conversation.Attempts(), uint64_t{2});
    }
}

void TestConversation::commandsWithoutConnection_data()
{
    QTest::addColumn<QString>("before");
    QTest::newRow("before any attempt") << QStringLiteral("nothing");
    QTest::newRow("after a refused attempt") << QStringLiteral("refused");
    QTest::newRow("after a close during the greeting") << QStringLiteral("greeting");
    QTest::newRow("after a close") << QStringLiteral("close");
    QTest::newRow("behind a command left unsent") << QStringLiteral("stuck");
}

// In each of these states a command is treated alike: echoed and logged once, kept at the queue's
// end and not sent.
void TestConversation::commandsWithoutConnection()
{
    QFETCH(QString, before);
    Fixture f;
    f.link.Open = false;
    if (before == QLatin1String("refused")) {
        f.conversation.BeginAttempt();
        f.conversation.AttemptFailed();
    } else if (before == QLatin1String("greeting") || before == QLatin1String("close")) {
        f.link.Open = true;
        f.conversation.BeginAttempt();
        // The two rows differ here: with "close" the greeting has ended before the connection
        // goes, with "greeting" the marker is still waiting for it.
        if (before == QLatin1String("close"))
            f.conversation.Received("hi\nREADY\n");
        f.link.Open = false;
        f.conversation.ConnectionClosed();
    } else if (before == QLatin1String("stuck")) {
        // Leaves an unsent command at the head, so "KILL" has to be shown although it is not the
        // next in line.
        f.conversation.SendCommand("LOCK:DIAL");
    }
    f.view.Events.clear();
    f.conversation.SendCommand("KILL");
    QCOMPARE(f.view.Events, (TStringList{"echo SENDING COMMAND: KILL", "log CMD: KILL"}));
    QVERIFY(f.link.Sent.empty());
    QCOMPARE(f.conversation.QueueTexts().back(), std::string("KILL"));
    // Shown once: the queue moving on without a connection shows nothing more.
    f.conversation.SendCommand();
    QCOMPARE(f.view.Events.size(), size_t{2});
}

// Whether traffic is shown depends on the current command, and that remains "CTIME" after its
// reply has ended. It has to be forgotten before a stray line is shown.
void TestConversation::pollTrafficIsNotShown()
{
    Fixture f;
    f.greeted();
    f.conversation.SendCommand("STAT");
    f.conversation.Received("DOWN\nREADY\n");
    f.conversation.SendCommand("CTIME");
    f.conversation.Received("100\nREADY\n");
    QVERIFY(f.view.Events.empty());
    QCOMPARE(f.link.Sent, (TStringList{"STAT\r\n", "CTIME\r\n"}));
    // Once the current command is forgotten, what arrives is shown and routed nowhere.
    f.conversation.ForgetCurrentCommand();
    f.conversation.Received("stray\nREADY\n");
    QVERIFY(f.view.saw("log READ: stray"));
    QCOMPARE(f.view.Runs.back().Handler, TReplyHandler::None);
}

void TestConversation::closeForgetsWhatWasRead()
{
    Fixture f;
    f.greeted();
    f.conversation.SendCommand("LICENSE");
    f.conversation.Received("Licence\nfirst li");
    // "first li" has no line end yet, so its 8 bytes wait for the rest of the line, which the
    // close makes impossible.
    QCOMPARE(f.conversation.HeldBytes(), size_t{8});
    f.conversation.ConnectionClosed();
    QCOMPARE(f.conversation.HeldBytes(), size_t{0});
    QVERIFY(f.conversation.ReplyLines().empty());
    // A held "READY" of a closed connection never ends anything.
    f.conversation.BeginAttempt();
    f.conversation.Received("READY");
    QVERIFY(f.conversation.WaitsForQuietTime());
    f.conversation.ConnectionClosed();
    // The close also cancels the wait for the quiet time; otherwise it could run out later and end
    // a reply on another connection.
    QVERIFY(!f.conversation.WaitsForQuietTime());
    QVERIFY(f.view.Runs.empty());
}

// A row answers one command and lists what the session sends next and what it shows. An error
// reply opens a box first, and the follow-up goes out once that is answered.
void TestConversation::sessionHandlers_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("savePassword");
    QTest::addColumn<QByteArray>("promptAnswer"); // "-" cancels
    QTest::addColumn<TStringList>("sent");
    QTest::addColumn<TStringList>("events");

    const auto one = [](const char* text) { return TStringList{text}; };
    // In "1:0" the first number sets the dial lock; the second leads to no event here.
    QTest::newRow("lock report, then the link state")
        << QByteArray("LINFO") << QByteArray("1:0\nREADY\n") << true << QByteArray()
        << one("STAT\r\n") << one("dial locked 1");
    QTest::newRow("no lock report, still the link state")
        << QByteArray("LINFO") << QByteArray("none\nREADY\n") << true << QByteArray()
        << one("STAT\r\n") << TStringList{};
    QTest::newRow("hang-up, then the link state")
        << QByteArray("KILL") << QByteArray("ok\nREADY\n") << true << QByteArray()
        << one("STAT\r\n") << TStringList{};
    QTest::newRow("hang-up refused: box, then the link state")
        << QByteArray("KILL") << QByteArray("ERROR: locked\nREADY\n") << true << QByteArray()
        << one("STAT\r\n") << one("error ERROR: locked");
    QTest::newRow("lock, then the lock report")
        << QByteArray("LOCK:DIAL") << QByteArray("ok\nREADY\n") << true << QByteArray()
        << one("LINFO\r\n") << TStringList{};
    QTest::newRow("unlock refused: box, then the lock report")
        << QByteArray("UNLOCK:KILL") << QByteArray("ERROR no\nREADY\n") << true << QByteArray()
        << one("LINFO\r\n") << one("error ERROR no");
    QTest::newRow("time, then the connection's time")
        << QByteArray("TIME") << QByteArray("100\r\nREADY\n") << true << QByteArray()
        << one("CTIME\r\n") << TStringList{};
    QTest::newRow("user with a saved password: no prompt")
        << QByteArray("USER:bob") << QByteArray("ok\nREADY\n") << true << QByteArray()
        << one("PASS:saved\r\n") << TStringList{};
    QTest::newRow("user without a saved password: the prompt's password")
        << QByteArray("USER:bob") << QByteArray("ok\nREADY\n") << false << QByteArray("typed")
        << one("PASS:typed\r\n") << one("prompt");
    QTest::newRow("user, prompt cancelled: no password sent")
        << QByteArray("USER:bob") << QByteArray("ok\nREADY\n") << false << QByteArray("-")
        << one("AUTH\r\n") << one("prompt");
    // The reply's names are added to those already listed, so "Home" appears twice: once from the
    // fixture's login and once from this reply.
    QTest::newRow("list outside the connect sequence: shown, nothing follows")
        << QByteArray("LIST") << QByteArray("Connections:\nOffice\nHome\n2\nREADY\n") << true
        << QByteArray() << TStringList{}
        << TStringList{"connections Home Office Home", "select 0", "commands connected"};
    QTest::newRow("refused login: box, then the list")
        << QByteArray("AUTH") << QByteArray("NOT AUTHORIZED\nREADY\n") << true << QByteArray()
        << one("LIST\r\n")
        << one("error Problem Authenticating your username/passwd!\n\nCheck the user name and "
               "password on the Config page, then press Connect.");
}

void TestConversation::sessionHandlers()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    QFETCH(bool, savePassword);
    QFETCH(QByteArray, promptAnswer);
    QFETCH(TStringList, sent);
    QFETCH(TStringList, events);
    LinkClient::Options options;
    options.SavePassword = savePassword;
    SessionFixture f(false, options);
    if (promptAnswer != "-")
        f.prompt.Answer = promptAnswer.toStdString();
    // answer() leaves out the command itself, so the rows list the follow-ups alone.
    QCOMPARE(f.answer(command.toStdString(), reply), sent);
    QCOMPARE(f.events, events);
}

// The same kind of reply leads to different steps, depending on what came before: a link already
// known to be up, a connect sequence still running or a hang-up meant to disconnect.
void TestConversation::statApplied_data()
{
    QTest::addColumn<bool>("connectSequence");
    QTest::addColumn<bool>("upBefore");
    QTest::addColumn<bool>("disconnectAfterKill");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<TStringList>("sent");
    QTest::addColumn<TStringList>("events");
    QTest::addColumn<bool>("polling");
    QTest::addColumn<int>("attempts");

    // "UP:Home:56000" carries the name and the speed. The poll is still off, as it starts after
    // the replies to "TIME" and "CTIME".
    QTest::newRow("up, newly: the time follows")
        << false << false << false << QByteArray("UP:Home:56000\nREADY\n")
        << TStringList{"TIME\r\n"}
        << TStringList{"panel CONNECTED via Home", "connection Home", "speed 56000", "state UP",
                       "commands connected"}
        << false << 0;
    // Name, speed and state are those already shown, so none of them is announced again, and
    // "CTIME" is asked for without another "TIME".
    QTest::newRow("up again: the connection's time follows")
        << false << true << false << QByteArray("UP:Home:56000\nREADY\n")
        << TStringList{"CTIME\r\n"} << TStringList{"commands connected"} << true << 0;
    // Answers the "STAT" that the login left in flight. The automatic dial of the listed "Home"
    // counts as attempt 1.
    QTest::newRow("down, auto-dial in the connect sequence: dialled and restored")
        << true << false << false << QByteArray("DOWN\nREADY\n") << TStringList{"DIAL:Home\r\n"}
        << TStringList{"panel NOT CONNECTED!", "restore", "state DOWN", "commands connected"}
        << true << 1;
    // "state DOWN" is missing from these events: the session closes the connection to the server,
    // and nothing more is sent.
    QTest::newRow("down after a hang-up that disconnects: closed, state kept")
        << false << true << true << QByteArray("DOWN\nREADY\n") << TStringList{}
        << TStringList{"panel NOT CONNECTED!",
                       "connection ",
                       "time ",
                       "speed ",
                       "close",
                       "status SOCKET DISCONNECTED",
                       "panel ",
                       "connections",
                       "select -1",
                       "commands disconnected"}
        << false << 0;
}

void TestConversation::statApplied()
{
    QFETCH(bool, connectSequence);
    QFETCH(bool, upBefore);
    QFETCH(bool, disconnectAfterKill);
    QFETCH(QByteArray, reply);
    QFETCH(TStringList, sent);
    QFETCH(TStringList, events);
    QFETCH(bool, polling);
    QFETCH(int, attempts);
    LinkClient::Options options;
    options.AutoDial = true;
    options.RestoreForDials = true;
    options.DisconnectOnKills = disconnectAfterKill;
    SessionFixture f(connectSequence, options);
    if (upBefore) {
        // Plays the whole chain, because "TIME" and "CTIME" follow by themselves and the poll runs
        // only after them.
        f.answer("STAT", "UP:Home:56000\nREADY\n");
        f.answer({}, "100\nREADY\n");  // TIME
        f.answer({}, "3761\nREADY\n"); // CTIME
    }
    // The hang-up's own "STAT" is answered.
    std::string command = connectSequence ? "" : "STAT";
    if (disconnectAfterKill) {
        // The reply to "KILL" makes the session send "STAT" by itself, so that command is in
        // flight and the row's reply answers it.
        f.answer("KILL", "ok\nREADY\n");
        command.clear();
    }
    QCOMPARE(f.session().DisconnectAfterKill(), disconnectAfterKill);
    f.events.clear();
    f.transport.Sent.clear();
    QCOMPARE(f.answer(command, reply), sent);
    QCOMPARE(f.events, events);
    QCOMPARE(f.polling(), polling);
    QCOMPARE(f.session().DialAttempts(), attempts);
    // A close keeps the state shown; otherwise it is the reply's.
    const std::string state = disconnectAfterKill || reply.startsWith("UP") ? "UP" : "DOWN";
    QCOMPARE(f.session().LinkState(), state);
}

// A refusal ends the attempt but leaves the queued command and the poll alone; the other code
// drops both.
void TestConversation::socketErrors_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<TStringList>("events");
    QTest::addColumn<TStringList>("queue");
    QTest::addColumn<bool>("polling");

    QTest::newRow("refused: the attempt fails, the commands given wait")
        << 10061
        << TStringList{"status ERROR Connecting.",
                       "error Error Trying to Connect to Server! \rMake sure the server is "
                       "running.",
                       "connect failed"}
        << TStringList{"WHO"} << true;
    QTest::newRow("any other: the poll stops and the queue empties")
        << 10054 << TStringList{"status WINSOCK ERROR: 10054", "error Winsock Error Number: 10054"}
        << TStringList{} << false;
}

void TestConversation::socketErrors()
{
    QFETCH(int, code);
    QFETCH(TStringList, events);
    QFETCH(TStringList, queue);
    QFETCH(bool, polling);
    SessionFixture f;
    f.answer("STAT", "UP:Home:56000\nREADY\n");
    const bool attempting = code == 10061;
    // A refusal comes from an attempt still under way, so this row gives up the fixture's
    // connection and starts a new one.
    if (attempting) {
        f.client.disconnectFromServer();
        f.client.connectToServer();
        QVERIFY(f.session().ConnectSequence());
        // A new attempt knows nothing of the link yet; the "UP" from before the disconnect is
        // gone.
        QVERIFY(f.session().LinkState().empty());
    }
    f.client.sendCommand("WHO");
    // Started by hand in both rows, so that a poll left running can be told from one that was
    // stopped.
    f.client.pollTimer()->start();
    f.events.clear();
    int errorCode = code;
    f.client.Socket1Error(errorCode);
    QCOMPARE(errorCode, 0);
    QCOMPARE(f.events, events);
    // After the refusal the attempt's own marker is gone from the queue, and the user's "WHO" is
    // what remains.
    QCOMPARE(f.conversation().QueueTexts(), queue);
    QCOMPARE(f.polling(), polling);
}

void TestConversation::dialNowOrLater_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<TStringList>("sent");
    QTest::addColumn<TStringList>("events");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<int>("attempts");

    QTest::newRow("connected: dialled at once")
        << true << TStringList{"DIAL:Home\r\n"} << TStringList{} << false << 1;
    QTest::newRow("not connected: connects, the dial waits for the link state")
        << false << TStringList{} << TStringList{"close", "connect"} << true << 0;
}

void TestConversation::dialNowOrLater()
{
    QFETCH(bool, connected);
    QFETCH(TStringList, sent);
    QFETCH(TStringList, events);
    QFETCH(bool, pending);
    QFETCH(int, attempts);
    SessionFixture f;
    if (!connected) {
        f.client.disconnectFromServer();
        // Keeps the disconnect's own "close" and drops whatever else it showed, which is why the
        // row expects "close" ahead of "connect".
        f.events.erase(std::remove_if(f.events.begin(), f.events.end(),
                                      [](const std::string& event) { return event != "close"; }),
                       f.events.end());
    }
    f.client.dial();
    QCOMPARE(f.transport.Sent, sent);
    TStringList seen = f.events;
    // Only the socket's doings count here.
    seen.erase(std::remove_if(
                   seen.begin(), seen.end(),
                   [](const std::string& event) { return event != "close" && event != "connect"; }),
               seen.end());
    QCOMPARE(seen, events);
    QCOMPARE(f.session().DialPending(), pending);
    // A dial counts as an attempt when it is sent, so one that still waits for the connection
    // leaves the number at 0.
    QCOMPARE(f.session().DialAttempts(), attempts);
    // Equal to connected in both rows: a dial that is still waiting does not yet count as
    // dialling.
    QCOMPARE(f.client.dialing(), connected);
}

// "TIME" gives the starting point and "CTIME" the later reading, so 3761 - 100 = 3661 seconds,
// which is one hour, one minute and one second. The '\r' in the replies must not spoil the
// numbers.
void TestConversation::onlineTimeFromTimeAndCTime()
{
    SessionFixture f;
    f.answer("TIME", "100\r\nREADY\n");
    f.answer({}, "3761\r\nREADY\n");
    QCOMPARE(f.session().LinkTimeBase(), 100);
    QCOMPARE(f.session().LinkSeconds(), 3761);
    // One event for the two replies: "TIME" alone shows nothing, since a time online needs both
    // values.
    QCOMPARE(f.events, (TStringList{"time " + OnlineTimeText(100, 3761)}));
    QCOMPARE(f.client.onlineSeconds(), 3661);
    QVERIFY(f.polling());
}

// Past the bound a reply keeps only its latest line in the last place, whatever the lengths
// that follow: short lines that would still fit do not slip in after a long one.
void TestConversation::replyPastItsBoundStaysBounded()
{
    Fixture f;
    f.greeted();
    f.conversation.SendCommand("HISTORY");
    // A quarter of the bound, so four such lines reach it, and the 64 rounds offer about sixteen
    // times as much as may be kept.
    const std::string longLine(kMaxReplyBytes / 4, 'L');
    for (int i = 0; i < 64; ++i) {
        f.conversation.Received(longLine + "\n");
        f.conversation.Received("s\n");
        // Handles the remaining slices at once, without the event loop, so that a round is
        // complete before the next begins.
        f.conversation.FinishReads();
        f.view.Events.clear(); // the view's own record of each megabyte line is not the test's
    }
    size_t held = 0;
    for (const std::string& line : f.conversation.ReplyLines())
        held += line.size();
    // The line in the last place may lie past the bound, so the most that can be held is the bound
    // plus one long line.
    QVERIFY2(held <= kMaxReplyBytes + longLine.size(), std::to_string(held).c_str());
    QCOMPARE(f.conversation.ReplyLines().back(), std::string("s"));
    // The reply still ends as usual, and its handler runs once.
    f.conversation.Received("READY\n");
    QCOMPARE(f.view.Runs.size(), size_t{1});
}

// A name no gateway would give is not listed, so that nothing dials it or shows it; the log
// says so once for the list.
void TestConversation::overlongNamesAreNotListed()
{
    SessionFixture f;
    // Attached after the login, so that its log lines are not counted.
    QSignalSpy logged(&f.client, &LinkClient::logLine);
    // One character more than the longest name that is accepted.
    const std::string longName(kMaxConnectionName + 1, 'N');
    // The long name comes twice, around a good one, to show that the list goes on after it and
    // that both share one note.
    f.answer("LIST", QByteArray::fromStdString("Connections:\n" + longName + "\nOffice\n" +
                                               longName + "\n3\nREADY\n"));
    QCOMPARE(f.client.connections(), (QStringList{u"Home"_s, u"Office"_s}));
    qsizetype notes = 0;
    // contains() gives a bool, which adds 1 for a line with the note and 0 for others.
    for (const QList<QVariant>& line : logged)
        notes += line.at(0).toString().contains(QLatin1String("not listed"));
    QCOMPARE(notes, 1);
    // The note is the last line logged for this reply, and it gives the number of names left out,
    // here 2.
    QVERIFY(logged.constLast().at(0).toString().startsWith(QLatin1String("2 connection name")));
}

void TestConversation::overlongCommandsAreNotSent()
{
    Fixture f;
    f.greeted();
    f.conversation.SendCommand(std::string(kMaxCommandLine + 1, 'W'));
    // Exactly at the limit and so accepted. The longer one before it did not enter the queue, or
    // this one would have to wait behind it.
    f.conversation.SendCommand(std::string(kMaxCommandLine, 'W'));
    QCOMPARE(f.link.Sent.size(), size_t{1});
    // The limit counts the command alone; the 2 more are the CR LF added on sending.
    QCOMPARE(f.link.Sent.front().size(), kMaxCommandLine + 2);
    QVERIFY(f.view.saw("log Command not sent: longer than 4096 bytes"));
    // A line end inside would be a second command; at the ends it is trimmed as ever.
    f.conversation.Received("ok\nREADY\n");
    f.conversation.SendCommand("USER:ann\nDIAL:Office");
    f.conversation.SendCommand("USER:ann\rDIAL:Office");
    // Still the one long command, whose reply has already ended. The queue was free, so it is the
    // line break inside that kept these two back.
    QCOMPARE(f.link.Sent.size(), size_t{1});
    QVERIFY(f.view.saw("log Command not sent: it holds a line break"));
    f.conversation.SendCommand("\nWHO\r\n");
    // The refused commands left nothing in the queue, so this one goes out at once, without the
    // line ends around it.
    QCOMPARE(f.link.Sent.back(), std::string("WHO\r\n"));
}

// A server that repeats a password command back (as an unknown command, say) does not get the
// password into the page, the log or the status panel; the handler still reads the reply.
void TestConversation::passwordRepeatedByTheServerIsMasked_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("shown");

    // The prefix stays readable and only what follows it is masked. The mask has eight characters
    // for a password of six, so it does not give the length away.
    QTest::newRow("lower case, echoed")
        << QByteArray("pass:Lower1") << QByteArray("ERROR: unknown command 'pass:Lower1'\n")
        << QStringLiteral("ERROR: unknown command 'pass:********'");
    // The password is masked at every place in the line, also where it stands without its prefix.
    QTest::newRow("upper case, twice")
        << QByteArray("PASS:s3cr3t") << QByteArray("s3cr3t? s3cr3t!\n")
        << QStringLiteral("********? ********!");
}

void TestConversation::passwordRepeatedByTheServerIsMasked()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    QFETCH(QString, shown);
    Fixture f;
    f.greeted();
    f.conversation.SendCommand(command.toStdString());
    f.conversation.Received(reply.toStdString());
    // Makes sure the line is fully handled, since the reply has no "READY" whose handler could be
    // waited for.
    f.conversation.FinishReads();
    // "pass:" and "PASS:" have five characters, so the password begins at index 5.
    const std::string secret = command.mid(5).toStdString();
    // Searches echo, log and status events alike and prints the one that holds the password.
    for (const std::string& event : f.view.Events)
        QVERIFY2(event.find(secret) == std::string::npos, event.c_str());
    QVERIFY(f.view.saw("log READ: " + shown.toStdString()));
    QVERIFY(f.view.saw("status " + shown.toStdString()));
    // Masking applies to what is shown. The reply lines keep the server's text, up to the line
    // end, for the handler to read.
    QCOMPARE(
        f.conversation.ReplyLines().front(),
        reply.left(reply.indexOf('\n') < 0 ? reply.size() : reply.indexOf('\n')).toStdString());
}

// Creates a QCoreApplication, which is enough for the timers and the event loop used here; there
// is no window.
QTEST_GUILESS_MAIN(TestConversation)
#include "test_conversation.moc"
