// What each reply handler decides, by table: a reply's lines and a few inputs in, the decision
// out.
#include "conversation/Limits.h"
#include "conversation/Replies.h"

#include <QTest>

// Checks the functions that turn a dial server's reply into the next command, a set of flags or a
// text to show, with no socket and no window. Reply text is cut into a TStringList, handed to the
// function under test with the row's other inputs, and the result is compared with the row's
// expected columns. The functions keep no state between calls here, so what was known before, such
// as the state shown or the attempts made, goes in as an argument. The metatype declaration lets a
// TStringList be a table column and has to come before the first use in addColumn or QFETCH.
Q_DECLARE_METATYPE(TStringList)

namespace {

// Splits at the line feed only, so a CR before it stays at the end of its line. The CR LF rows
// below depend on that to show which functions cope with a CR.
TStringList lines(const char* text)
{
    TStringList result;
    SplitText('\n', text, result);
    return result;
}

} // namespace

// Qt Test runs a slot named x once for each row that x_data adds, and a slot without such a
// partner once. Column names and types must match the QFETCH lines exactly, or the test fails at
// run time and not when it is built.
class TestReplies : public QObject
{
    Q_OBJECT
private slots:
    void numbers_data();
    void numbers();
    void login_data();
    void login();
    void loginRefused();
    void listNames_data();
    void listNames();
    void listSelection_data();
    void listSelection();
    void lockInfo_data();
    void lockInfo();
    void stat_data();
    void stat();
    void dial_data();
    void dial();
    void errorOfLineZero();
    void onlineTime_data();
    void onlineTime();
    void messages();
    void viewer_data();
    void viewer();
    void viewerTextOfAFlood_data();
    void viewerTextOfAFlood();
};

// Text that is no number gives 0, the same as a real zero, so a caller can't tell the two apart by
// the value.
void TestReplies::numbers_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << QByteArray("1000") << 1000;
    QTest::newRow("trailing CR") << QByteArray("1000\r") << 1000;
    QTest::newRow("negative with CR") << QByteArray("-5\r") << -5;
    // A leading $ marks hexadecimal: 1 * 16 + 15 = 31.
    QTest::newRow("hexadecimal") << QByteArray("$1F") << 31;
    // One CR at the end is dropped, no more. The second one stays in the text, which then is no
    // number, so the result is 0 and not 7.
    QTest::newRow("two CRs") << QByteArray("7\r\r") << 0;
    QTest::newRow("CR alone") << QByteArray("\r") << 0;
    QTest::newRow("text") << QByteArray("soon") << 0;
    QTest::newRow("empty") << QByteArray() << 0;
}

void TestReplies::numbers()
{
    QFETCH(QByteArray, text);
    QFETCH(int, value);
    QCOMPARE(ReplyNumber(text.toStdString()), value);
}

// The step says which reply has just come, and next is the command to send after it, empty when
// nothing follows. Steps travel as int and login() casts them back to TLoginStep.
void TestReplies::login_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("sequence");
    QTest::addColumn<bool>("auth");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QByteArray>("next");
    using S = TLoginStep;
    QTest::newRow("greeting without authentication")
        << int(S::Greeting) << true << false << false << QByteArray("LIST");
    QTest::newRow("greeting with authentication")
        << int(S::Greeting) << true << true << false << QByteArray("USER:jo");
    // Authentication is on here, yet nothing is sent: a greeting starts the login only within the
    // connect sequence.
    QTest::newRow("greeting outside the connect sequence")
        << int(S::Greeting) << false << true << false << QByteArray();
    QTest::newRow("user: password")
        << int(S::User) << true << true << false << QByteArray("PASS:pw");
    // A cancelled prompt leaves PASS out and goes straight to AUTH, even though login() still
    // passes a password in.
    QTest::newRow("user: prompt cancelled")
        << int(S::User) << true << true << true << QByteArray("AUTH");
    // PASS and AUTH lead on to the next command with the sequence flag off too, unlike the
    // greeting above and the list below.
    QTest::newRow("pass") << int(S::Pass) << false << true << false << QByteArray("AUTH");
    QTest::newRow("auth") << int(S::Auth) << false << true << false << QByteArray("LIST");
    QTest::newRow("list in the connect sequence")
        << int(S::List) << true << false << false << QByteArray("LINFO");
    QTest::newRow("list later") << int(S::List) << false << false << false << QByteArray();
}

void TestReplies::login()
{
    QFETCH(int, step);
    QFETCH(bool, sequence);
    QFETCH(bool, auth);
    QFETCH(bool, cancelled);
    QFETCH(QByteArray, next);
    // Built whole: assigning into default-made strings trips GCC 12's maybe-uninitialized at -O3.
    const TLoginInputs in{.ConnectSequence = sequence,
                          .UseAuthentication = auth,
                          .User = "jo",
                          .PromptCancelled = cancelled,
                          .Password = "pw"};
    // The user "jo" and the password "pw" are fixed above, which is where USER:jo and PASS:pw in
    // the table come from.
    QCOMPARE(QByteArray::fromStdString(NextLoginCommand(TLoginStep(step), in)), next);
}

// The refusal line has to match exactly: a trailing CR or lower case makes it no refusal. An empty
// reply is no refusal either.
void TestReplies::loginRefused()
{
    QVERIFY(LoginRefused(lines("NOT AUTHORIZED\nREADY")));
    QVERIFY(!LoginRefused(lines("NOT AUTHORIZED\r\nREADY")));
    QVERIFY(!LoginRefused(lines("not authorized\nREADY")));
    QVERIFY(!LoginRefused(lines("READY")));
    QVERIFY(!LoginRefused({}));
}

// Names are the lines between the heading and the last two, the count and READY. Six lines give 6
// - 3 = 3 names, four give one, and three or fewer give none.
void TestReplies::listNames_data()
{
    QTest::addColumn<TStringList>("reply");
    QTest::addColumn<int>("room");
    QTest::addColumn<TStringList>("names");
    QTest::newRow("three names") << lines("List\nOffice\nHome\nMobile\n3\nREADY") << 100
                                 << TStringList{"Office", "Home", "Mobile"};
    QTest::newRow("four lines: one name")
        << lines("List\nOffice\n1\nREADY") << 100 << TStringList{"Office"};
    QTest::newRow("three lines: none") << lines("List\n0\nREADY") << 100 << TStringList{};
    QTest::newRow("READY alone") << lines("READY") << 100 << TStringList{};
    // The name comes back with its CR, so a caller gets the bytes as the server sent them.
    QTest::newRow("names keep a CR")
        << lines("List\r\nOffice\r\n1\r\nREADY") << 100 << TStringList{"Office\r"};
    // With room for 2, the first two of the three names are kept, in order, and the rest is
    // dropped.
    QTest::newRow("bounded") << lines("List\na\nb\nc\n3\nREADY") << 2 << TStringList{"a", "b"};
}

void TestReplies::listNames()
{
    QFETCH(TStringList, reply);
    QFETCH(int, room);
    QFETCH(TStringList, names);
    QCOMPARE(ListedConnections(reply, size_t(room)), names);
}

// Turns the stored default into a list index. -1 as input means none chosen and selects the first
// entry, while -1 as result means no selection.
void TestReplies::listSelection_data()
{
    QTest::addColumn<int>("defaultConn");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("selected");
    QTest::newRow("none chosen") << -1 << 3 << 0;
    QTest::newRow("zero") << 0 << 3 << 0;
    QTest::newRow("second") << 1 << 3 << 1;
    QTest::newRow("last") << 2 << 3 << 2;
    QTest::newRow("past the end") << 3 << 3 << -1;
    // Index 0 is already past the end of an empty list, so nothing is selected.
    QTest::newRow("empty list") << 0 << 0 << -1;
}

void TestReplies::listSelection()
{
    QFETCH(int, defaultConn);
    QFETCH(int, count);
    QFETCH(int, selected);
    QCOMPARE(ListSelection(defaultConn, count), selected);
}

// Line zero holds two fields split by a colon, the dial lock first and the kill lock second. A
// number above zero means locked; zero, a negative number or text means unlocked. With fewer than
// two fields there is no report at all, which is not the same as "unlocked".
void TestReplies::lockInfo_data()
{
    QTest::addColumn<TStringList>("reply");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("dial");
    QTest::addColumn<bool>("kill");
    QTest::newRow("none") << lines("0:0\nREADY") << true << false << false;
    QTest::newRow("dial") << lines("1:0\nREADY") << true << true << false;
    QTest::newRow("kill") << lines("0:2\nREADY") << true << false << true;
    // 3 locks as well as 1 does, and the CR after the second field does no harm.
    QTest::newRow("both, CR LF") << lines("3:1\r\nREADY") << true << true << true;
    QTest::newRow("negative") << lines("-1:-1\nREADY") << true << false << false;
    QTest::newRow("not numbers") << lines("yes:yes\nREADY") << true << false << false;
    QTest::newRow("one field") << lines("1\nREADY") << false << false << false;
    QTest::newRow("READY alone") << lines("READY") << false << false << false;
}

void TestReplies::lockInfo()
{
    QFETCH(TStringList, reply);
    QFETCH(bool, valid);
    QFETCH(bool, dial);
    QFETCH(bool, kill);
    const std::optional<TLockReport> report = ParseLockInfo(reply);
    QCOMPARE(report.has_value(), valid);
    // Without a report there is nothing to compare, so the dial and kill columns of the invalid
    // rows are only fillers.
    if (report) {
        QCOMPARE(report->DialLocked, dial);
        QCOMPARE(report->KillLocked, kill);
    }
}

// Only the exact word UP in the first field means up. The first reply seen as up asks for TIME,
// the base reading, and later ones ask for CTIME, so the choice hangs on the state shown until
// now.
void TestReplies::stat_data()
{
    QTest::addColumn<TStringList>("reply");
    QTest::addColumn<QByteArray>("shown"); // the link state shown until now
    QTest::addColumn<QByteArray>("flags"); // inputs: s sequence, a auto-dial, p pending,
                                           // k disconnect after kill, r restore
    QTest::addColumn<QByteArray>("panel");
    QTest::addColumn<QByteArray>("connection");
    QTest::addColumn<QByteArray>("speed");
    QTest::addColumn<QByteArray>("next");
    QTest::addColumn<QByteArray>("actions"); // outputs: p pending, d dial, r restore,
                                             // x disconnect, i icon changes
    QTest::newRow("up, first time")
        << lines("UP:Office:56000\nREADY") << QByteArray("") << QByteArray("")
        << QByteArray("CONNECTED via Office") << QByteArray("Office") << QByteArray("56000")
        << QByteArray("TIME") << QByteArray("i");
    QTest::newRow("up again") << lines("UP:Office:56000\nREADY") << QByteArray("UP")
                              << QByteArray("") << QByteArray("CONNECTED via Office")
                              << QByteArray("Office") << QByteArray("56000") << QByteArray("CTIME")
                              << QByteArray("");
    // The space before 64000 is trimmed. A pending dial is neither sent nor forgotten while the
    // link is up: p comes out again, without d.
    QTest::newRow("up after down")
        << lines("UP:Home: 64000\nREADY") << QByteArray("DOWN") << QByteArray("p")
        << QByteArray("CONNECTED via Home") << QByteArray("Home") << QByteArray("64000")
        << QByteArray("TIME") << QByteArray("pi");
    // Missing fields read as empty, so the panel text ends with the space after "via".
    QTest::newRow("up with one field")
        << lines("UP\nREADY") << QByteArray("") << QByteArray("") << QByteArray("CONNECTED via ")
        << QByteArray() << QByteArray() << QByteArray("TIME") << QByteArray("i");
    QTest::newRow("lower-case up is down")
        << lines("up:Office:1\nREADY") << QByteArray("UP") << QByteArray("")
        << QByteArray("NOT CONNECTED!") << QByteArray() << QByteArray() << QByteArray()
        << QByteArray("i");
    // The state shown was DOWN already, so the icon stays as it is.
    QTest::newRow("READY alone is down")
        << lines("READY") << QByteArray("DOWN") << QByteArray("") << QByteArray("NOT CONNECTED!")
        << QByteArray() << QByteArray() << QByteArray() << QByteArray("");
    // With s and a both set, the dial goes out and is marked pending, and r passes through because
    // a dial is made. The icon changes since no state was shown before.
    QTest::newRow("auto-dial within the connect sequence")
        << lines("DOWN\nREADY") << QByteArray("") << QByteArray("sar")
        << QByteArray("NOT CONNECTED!") << QByteArray() << QByteArray() << QByteArray()
        << QByteArray("pdri");
    // Same as the row above but without s: there is no dial, and so no restore although r is set.
    QTest::newRow("auto-dial after the connect sequence")
        << lines("DOWN\nREADY") << QByteArray("UP") << QByteArray("ar")
        << QByteArray("NOT CONNECTED!") << QByteArray() << QByteArray() << QByteArray()
        << QByteArray("i");
    QTest::newRow("pending dial") << lines("DOWN\nREADY") << QByteArray("DOWN") << QByteArray("p")
                                  << QByteArray("NOT CONNECTED!") << QByteArray() << QByteArray()
                                  << QByteArray() << QByteArray("pd");
    // Input k adds the disconnect and holds back the icon change, although the state goes from UP
    // to DOWN. The pending dial is still part of the decision.
    QTest::newRow("disconnect after kill, pending dial")
        << lines("DOWN\nREADY") << QByteArray("UP") << QByteArray("pkr")
        << QByteArray("NOT CONNECTED!") << QByteArray() << QByteArray() << QByteArray()
        << QByteArray("pdrx");
}

void TestReplies::stat()
{
    QFETCH(TStringList, reply);
    QFETCH(QByteArray, shown);
    QFETCH(QByteArray, flags);
    QFETCH(QByteArray, panel);
    QFETCH(QByteArray, connection);
    QFETCH(QByteArray, speed);
    QFETCH(QByteArray, next);
    QFETCH(QByteArray, actions);
    // Inputs left unset here keep the defaults of TStatInputs; each flag is true just when its
    // letter is in the string.
    TStatInputs in;
    in.LinkState = shown.toStdString();
    in.ConnectSequence = flags.contains('s');
    in.AutoDial = flags.contains('a');
    in.DialPending = flags.contains('p');
    in.DisconnectAfterKill = flags.contains('k');
    in.RestoreForDials = flags.contains('r');
    const TStatDecision out = DecideStat(reply, in);
    QCOMPARE(QByteArray::fromStdString(out.ConnectPanel), panel);
    // "NOT CONNECTED!" contains the word but doesn't start with it, so the panel text alone tells
    // which state the row expects.
    QCOMPARE(out.Up, panel.startsWith("CONNECTED"));
    QCOMPARE(QByteArray::fromStdString(out.State), QByteArray(out.Up ? "UP" : "DOWN"));
    QCOMPARE(QByteArray::fromStdString(out.Connection), connection);
    QCOMPARE(QByteArray::fromStdString(out.Speed), speed);
    QCOMPARE(QByteArray::fromStdString(out.Next), next);
    // A letter missing from actions is checked as well: that output must then be false.
    QCOMPARE(out.DialPending, actions.contains('p'));
    QCOMPARE(out.Dial, actions.contains('d'));
    QCOMPARE(out.Restore, actions.contains('r'));
    QCOMPARE(out.Disconnect, actions.contains('x'));
    QCOMPARE(out.IconChanges, actions.contains('i'));
}

// The attempts column is the number of the attempt this reply answers, and redial is the total
// allowed. Success keeps the count and asks for STAT. Failure adds one and dials again only while
// attempts remain: 1 of 3 becomes 2 and dials, 3 of 3 becomes 4 and stops.
void TestReplies::dial_data()
{
    QTest::addColumn<TStringList>("reply");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<int>("redial");
    QTest::addColumn<TStringList>("errors");
    QTest::addColumn<int>("counted");
    QTest::addColumn<QByteArray>("next");
    QTest::newRow("success") << lines("Connected to Office\nREADY") << 1 << 3 << TStringList{} << 1
                             << QByteArray("STAT");
    // The success words are found in the middle of a line and in any case, unlike the ERROR
    // prefix, which has to be in capitals.
    QTest::newRow("success in any case")
        << lines("now CoNnEcTeD To x\nREADY") << 2 << 3 << TStringList{} << 2 << QByteArray("STAT");
    QTest::newRow("failure, attempts left")
        << lines("no carrier\nREADY") << 1 << 3 << TStringList{} << 2 << QByteArray("DIAL:Home");
    QTest::newRow("last attempt failed")
        << lines("no carrier\nREADY") << 3 << 3 << TStringList{} << 4 << QByteArray();
    QTest::newRow("redial 1") << lines("READY") << 1 << 1 << TStringList{} << 2 << QByteArray();
    // A total of 0 acts like 1: the attempt already made counts, and no other follows.
    QTest::newRow("redial 0") << lines("READY") << 1 << 0 << TStringList{} << 2 << QByteArray();
    QTest::newRow("two errors in order")
        << lines("ERROR: busy\nretrying\nERROR: no tone\nREADY") << 1 << 1
        << TStringList{"ERROR: busy", "ERROR: no tone"} << 2 << QByteArray();
    // An error line doesn't undo a success in the same reply: the error is still reported, and the
    // count stays at 1.
    QTest::newRow("error and success")
        << lines("ERROR: modem\nConnected to Office\nREADY") << 1 << 1
        << TStringList{"ERROR: modem"} << 1 << QByteArray("STAT");
    QTest::newRow("lower-case error is no error")
        << lines("error: busy\nREADY") << 1 << 1 << TStringList{} << 2 << QByteArray();
}

void TestReplies::dial()
{
    QFETCH(TStringList, reply);
    QFETCH(int, attempts);
    QFETCH(int, redial);
    QFETCH(TStringList, errors);
    QFETCH(int, counted);
    QFETCH(QByteArray, next);
    const TDialDecision out = DecideDial(reply, attempts, redial, "Home");
    QCOMPARE(out.Errors, errors);
    // There is no column for success; it is read off the next command, as only success leads to
    // STAT.
    QCOMPARE(out.Succeeded, next == "STAT");
    QCOMPARE(out.Attempts, counted);
    QCOMPARE(QByteArray::fromStdString(out.Next), next);
}

// Looks at the first line alone, in exact case, and returns that line whole. An ERROR on a later
// line or an empty reply gives nothing.
void TestReplies::errorOfLineZero()
{
    QCOMPARE(ErrorOfLineZero(lines("ERROR: locked\nREADY")),
             std::optional<std::string>("ERROR: locked"));
    QCOMPARE(ErrorOfLineZero(lines("ok\nERROR later\nREADY")), std::nullopt);
    QCOMPARE(ErrorOfLineZero(lines("Error\nREADY")), std::nullopt);
    QCOMPARE(ErrorOfLineZero({}), std::nullopt);
}

// The text is the difference of two readings in seconds: 4725 - 1000 = 3725, which is 1 hour, 2
// minutes and 5 seconds. A difference of zero or less gives an empty text.
void TestReplies::onlineTime_data()
{
    QTest::addColumn<TStringList>("time");
    QTest::addColumn<TStringList>("ctime");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("an hour and a bit")
        << lines("1000\nREADY") << lines("4725\nREADY") << QByteArray("01:02:05");
    QTest::newRow("CR LF lines") << lines("1000\r\nREADY") << lines("4725\r\nREADY")
                                 << QByteArray("01:02:05");
    QTest::newRow("same reading") << lines("500\nREADY") << lines("500\nREADY") << QByteArray();
    QTest::newRow("clock went back") << lines("500\nREADY") << lines("100\nREADY") << QByteArray();
    // 90061 seconds are one day (86400) plus 3661, and only the 3661 are shown, as 01:01:01.
    QTest::newRow("days are not shown")
        << lines("0\nREADY") << lines("90061\nREADY") << QByteArray("01:01:01");
    // READY is no number, so both readings are 0 and their difference is 0.
    QTest::newRow("no numbers") << lines("READY") << lines("READY") << QByteArray();
}

void TestReplies::onlineTime()
{
    QFETCH(TStringList, time);
    QFETCH(TStringList, ctime);
    QFETCH(QByteArray, shown);
    const int32_t base = ReplyNumber(LineZero(time));
    const int32_t now = ReplyNumber(LineZero(ctime));
    QCOMPARE(QByteArray::fromStdString(OnlineTimeText(base, now)), shown);
}

// The messages separate their lines with a CR, not a line feed.
void TestReplies::messages()
{
    QCOMPARE(VersionMessage("Version: 1.0.0.56", lines("dialsim 2\nREADY")),
             std::string("Ostrel Version: 1.0.0.56\rServer: dialsim 2"));
    // A reply of READY alone still has a line zero, so READY itself is shown as the server's text.
    QCOMPARE(VersionMessage("V", lines("READY")), std::string("Ostrel V\rServer: READY"));
    // Clients are split at the colon and trimmed of spaces and tabs, and each is closed by a CR,
    // the last one too.
    QCOMPARE(ClientsMessage(lines("a:  b:\tc\nREADY")), std::string("CURRENT CLIENTS\ra\rb\rc\r"));
    QCOMPARE(ClientsMessage(lines("one\nREADY")), std::string("CURRENT CLIENTS\rone\r"));
    QCOMPARE(ClientsMessage(lines("READY")), std::string("CURRENT CLIENTS\rREADY\r"));
    // A flood of clients: the first ones, one more than the bound.
    std::string many = "c0";
    for (int i = 1; i < 50000; ++i)
        many += ": c" + std::to_string(i);
    const std::string message = ClientsMessage(TStringList{many, "READY"});
    // One CR closes the heading and one closes each client shown. With one client more than the
    // bound that makes kMaxShownClients + 2.
    QCOMPARE(std::count(message.begin(), message.end(), '\r'), qsizetype(kMaxShownClients) + 2);
    QVERIFY(message.starts_with("CURRENT CLIENTS\rc0\rc1\rc2\r"));
    // Numbering starts at c0, so the last client shown carries the bound itself as its number.
    QVERIFY(message.ends_with("\rc" + std::to_string(kMaxShownClients) + "\r"));
}

// The first line of the reply is a heading and is left out; the text then runs up to END. The
// caption is the command as sent, followed by " Output".
void TestReplies::viewer_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<TStringList>("reply");
    QTest::addColumn<QByteArray>("caption");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("up to END") << QByteArray("HISTORY") << lines("head\na\nb\nEND\nc\nREADY")
                               << QByteArray("HISTORY Output") << QByteArray("a\nb");
    // With no END to stop at, the text runs to the end of the reply and takes READY along.
    QTest::newRow("without END") << QByteArray("LICENSE") << lines("head\na\nREADY")
                                 << QByteArray("LICENSE Output") << QByteArray("a\nREADY");
    // READY is the first line here, so it is dropped as the heading and the text is empty.
    QTest::newRow("READY alone") << QByteArray("CINFO:") << lines("READY")
                                 << QByteArray("CINFO: Output") << QByteArray();
    QTest::newRow("connection") << QByteArray("CINFO:Office") << lines("h\nSpeed 1\nEND\nREADY")
                                << QByteArray("CINFO:Office Output") << QByteArray("Speed 1");
}

void TestReplies::viewer()
{
    QFETCH(QByteArray, command);
    QFETCH(TStringList, reply);
    QFETCH(QByteArray, caption);
    QFETCH(QByteArray, text);
    const TViewerText out = OutputViewerText(command.toStdString(), reply);
    QCOMPARE(QByteArray::fromStdString(out.Caption), caption);
    QCOMPARE(QByteArray::fromStdString(out.Text), text);
}

// Two bounds can end the text: the number of lines and the total size. The first row reaches the
// line bound, the second the size bound, and the third stays within both.
void TestReplies::viewerTextOfAFlood_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("lines"); // in the text
    QTest::newRow("many short lines") << 200000 << 1 << kMaxEchoLines + 1;
    // A cut line counts as kMaxShownLine + 4 bytes with its additions. The line that crosses the
    // size bound is still kept, hence the + 1.
    QTest::newRow("long lines") << 300 << 40000 << int(kMaxViewerText / (kMaxShownLine + 4)) + 1;
    QTest::newRow("what the viewer shows whole") << kMaxEchoLines << 20 << kMaxEchoLines;
}

void TestReplies::viewerTextOfAFlood()
{
    QFETCH(int, count);
    QFETCH(int, length);
    // This local hides the helper lines() inside the function, so the reply is built by hand
    // below.
    QFETCH(int, lines);
    TStringList reply{"History"};
    for (int i = 0; i < count; ++i) {
        // The length has to be at least 1, because the next statement writes to the first
        // character.
        std::string line(size_t(length), 'h');
        line.front() = char('0' + i % 10);
        reply.push_back(std::move(line));
    }
    reply.push_back("END");
    reply.push_back("READY");
    const std::string text = OutputViewerText("HISTORY", reply).Text;
    // The lines from the first on, each cut as the viewer shows it, up to the bound.
    QCOMPARE(int(std::count(text.begin(), text.end(), '\n')) + 1, lines);
    // The size may pass the bound by one cut line at most, the one that crossed it.
    QVERIFY(text.size() <= kMaxViewerText + kMaxShownLine + 4);
    const std::string firstLine = text.substr(0, text.find('\n'));
    // The range covers just the element after the heading, so the first line shown must equal that
    // line cut on its own.
    QCOMPARE(firstLine, ShownLines(reply.begin() + 1, reply.begin() + 2));
    QVERIFY(text.find("END") == std::string::npos);
}

// Runs without an application object, so a function tested here must not need an event loop. The
// moc file is included because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestReplies)
#include "test_replies.moc"
