/*
 * Checks, by plain function calls with no socket or event loop, how the text of a conversation
 * with the server is read and sorted. Commands are routed to a reply handler and turned into the
 * texts shown and logged, with passwords masked. Raw bytes go through a TReplyReader, which cuts
 * them into lines and holds back a "READY" that may still grow. The Reply helper drives the reader
 * as a caller must: repeat Read until the bytes are used up, then take a held "READY" once nothing
 * more arrives. Tables of rows cover most cases; the stateful ones are written out step by step.
 */
#include "conversation/Protocol.h"
#include "conversation/ReplyReader.h"

#include <QTest>

// QTest columns and QFETCH carry their values through QMetaType, so both types are declared to it
// before a table uses them.
Q_DECLARE_METATYPE(TStringList)
Q_DECLARE_METATYPE(TReplyHandler)

namespace {

// Feeds reads to a reader and collects every line, as the reply would.
struct Reply
{
    // The bound is a parameter so that a test can make it tiny, to pass it with a few bytes, or
    // large, to stay below it with megabytes.
    explicit Reply(size_t maxUnfinished = kMaxUnfinishedLine) : reader(maxUnfinished) {}
    TReplyReader reader;
    TStringList lines;
    // Holds the lines of the latest read() or quiet() alone, while `lines` keeps growing.
    TStringList lastRead;
    void read(const std::string& bytes)
    {
        // Read may stop before the end of the bytes, so it is called again with the rest. The loop
        // tests at its end because an empty read must reach the reader too: it can yield an empty
        // line.
        std::string_view rest(bytes);
        lastRead.clear();
        do {
            TStringList batch;
            rest.remove_prefix(reader.Read(rest, batch));
            lastRead.insert(lastRead.end(), batch.begin(), batch.end());
        } while (!rest.empty());
        lines.insert(lines.end(), lastRead.begin(), lastRead.end());
    }
    // Nothing more arrives for a while.
    void quiet()
    {
        // TakeHeldReady has to replace what lastRead held, even when no "READY" is waiting. Lines
        // left over from the read before would be added to `lines` a second time.
        reader.TakeHeldReady(lastRead);
        lines.insert(lines.end(), lastRead.begin(), lastRead.end());
    }
    // The lines alone do not settle it: after "READY\nmore" the last line is "READY", but the
    // reader still holds "more".
    bool complete() const { return IsReplyComplete(lines, reader); }
};

QList<QByteArray> reads(std::initializer_list<const char*> parts)
{
    // QByteArray(part) ends at the first zero byte, so text with a zero inside cannot be given
    // this way.
    QList<QByteArray> result;
    for (const char* part : parts)
        result << QByteArray(part);
    return result;
}

} // namespace

// QTest runs each slot once per row that the slot of the same name ending in _data has added, or
// just once if there is none.
class TestProtocol : public QObject
{
    Q_OBJECT
private slots:
    void routing_data();
    void routing();
    void recognisers();
    void commandEcho_data();
    void commandEcho();
    void reading_data();
    void reading();
    void readLinesOfOneRead();
    void heldReadyWaitsForItsLine();
    void byteByByteMatchesWholeReads_data();
    void byteByByteMatchesWholeReads();
    void longUnfinishedLineStaysLinear();
    void overlongLineIsTakenAsItIs();
};

// Some commands go by their start: "PASSWORD", "LOCKS", "UNLO" and "CINF" find a handler. Others
// must match whole, so "STATS", "KILLALL" and "CTIME " with its blank find none. Case counts:
// "stat" is not "STAT".
void TestProtocol::routing_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<TReplyHandler>("handler");
    using H = TReplyHandler;
    // The greeting goes by the connect marker, never by a text: "CONNECT" has no handler.
    const std::pair<const char*, H> rows[] = {
        {"CONNECT", H::None},
        {"USER:me", H::User},
        {"USER:", H::User},
        {"PASS:x", H::Pass},
        {"PASSWORD", H::Pass},
        {"AUTH", H::Auth},
        {"LIST", H::List},
        {"STAT", H::Stat},
        {"DIAL:Office", H::Dial},
        {"DIAL:", H::Dial},
        {"KILL", H::Kill},
        {"LOCK:DIAL", H::Lock},
        {"LOCK:KILL", H::Lock},
        {"UNLOCK:DIAL", H::Unlock},
        {"UNLOCK:KILL", H::Unlock},
        {"LINFO", H::LockInfo},
        {"TIME", H::Time},
        {"VERSION", H::Version},
        {"WHO", H::Who},
        {"HISTORY", H::Output},
        {"LICENSE", H::Output},
        {"CINFO:Office", H::Output},
        {"CINFO:", H::Output},
        {"CINF", H::Output},
        {"CTIME", H::CTime},
        {"stat", H::None},
        {"STATS", H::None},
        {"", H::None},
        {"CLOSE", H::None},
        {"AUTHX", H::None},
        {"LISTING", H::None},
        {"CONNECTED", H::None},
        {"KILLALL", H::None},
        {"LOCKS", H::Lock},
        {"LINF", H::None},
        {"UNLO", H::Unlock},
        {"TIMES", H::None},
        {"WHOM", H::None},
        {"CTIME ", H::None},
        {"USE", H::None},
        {"DIA", H::None},
    };
    // The empty command gets a readable row name, so that a failure can be told from the others.
    for (const auto& [command, handler] : rows)
        QTest::newRow(*command ? command : "(empty)") << QByteArray(command) << handler;
}

void TestProtocol::routing()
{
    QFETCH(QByteArray, command);
    QFETCH(TReplyHandler, handler);
    QCOMPARE(RouteReply(command.toStdString()), handler);
}

void TestProtocol::recognisers()
{
    // The word is found anywhere in the line, but only in capitals.
    QVERIFY(ContainsError("ERROR: line busy"));
    QVERIFY(ContainsError("dial failed, ERROR 5"));
    QVERIFY(!ContainsError("error: line busy"));
    QVERIFY(!ContainsError("Error"));
    // Here case is ignored, but the single blank between the words is required. The byte 0xCF
    // below is "O" (0x4F) with its top bit set, so a comparison that dropped that bit would
    // wrongly match.
    QVERIFY(ContainsConnectedTo("Connected To Office at 56000"));
    QVERIFY(ContainsConnectedTo("now CONNECTED TO office"));
    QVERIFY(!ContainsConnectedTo("connected  to"));
    QVERIFY(!ContainsConnectedTo("connectedto"));
    // Only A to Z are lowered: a byte above 127 is not taken for a letter.
    QVERIFY(!ContainsConnectedTo("connected t\xCF"));
}

void TestProtocol::commandEcho_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QByteArray>("memo");
    QTest::addColumn<QByteArray>("log");
    QTest::newRow("plain") << QByteArray("LIST") << true << QByteArray("SENDING COMMAND: LIST")
                           << QByteArray("CMD: LIST");
    QTest::newRow("password") << QByteArray("PASS:hunter2") << true
                              << QByteArray("SENDING PASSWORD...")
                              << QByteArray("CMD: PASSWORD (not logged)");
    // No colon is needed for masking: a password typed after "PASS" in any form must not be
    // echoed.
    QTest::newRow("typed PASS word")
        << QByteArray("PASSWORD") << true << QByteArray("SENDING PASSWORD...")
        << QByteArray("CMD: PASSWORD (not logged)");
    QTest::newRow("lower-case password")
        << QByteArray("pass:hunter2") << true << QByteArray("SENDING PASSWORD...")
        << QByteArray("CMD: PASSWORD (not logged)");
    QTest::newRow("mixed-case password")
        << QByteArray("pAsS:hunter2") << true << QByteArray("SENDING PASSWORD...")
        << QByteArray("CMD: PASSWORD (not logged)");
    // The two polls leave no trace in either text. The match is exact, so "stat" further down is
    // echoed like any typed command.
    QTest::newRow("poll") << QByteArray("STAT") << false << QByteArray() << QByteArray();
    QTest::newRow("time online") << QByteArray("CTIME") << false << QByteArray() << QByteArray();
    QTest::newRow("lower-case stat")
        << QByteArray("stat") << true << QByteArray("SENDING COMMAND: stat")
        << QByteArray("CMD: stat");
}

void TestProtocol::commandEcho()
{
    QFETCH(QByteArray, command);
    QFETCH(bool, shown);
    QFETCH(QByteArray, memo);
    QFETCH(QByteArray, log);
    const TCommandEcho echo = EchoForCommand(command.toStdString());
    QCOMPARE(echo.Shown, shown);
    QCOMPARE(QByteArray::fromStdString(echo.Memo), memo);
    QCOMPARE(QByteArray::fromStdString(echo.Log), log);
    // Holds for every row, whatever its expected log says, so a row written with the password in
    // it fails as well.
    QVERIFY(echo.Log.find("hunter2") == std::string::npos);
}

// Each part is one read; the expected lines and completeness are those after the final quiet().
void TestProtocol::reading_data()
{
    QTest::addColumn<QList<QByteArray>>("parts");
    QTest::addColumn<TStringList>("lines");
    QTest::addColumn<bool>("complete");

    QTest::newRow("whole reply") << reads({"UP:Office:56000\nREADY\n"})
                                 << TStringList{"UP:Office:56000", "READY"} << true;
    QTest::newRow("READY alone") << reads({"READY"}) << TStringList{"READY"} << true;
    QTest::newRow("CR LF ends every line")
        << reads({"NOT AUTHORIZED\r\nREADY\r\n"}) << TStringList{"NOT AUTHORIZED", "READY"} << true;
    // Only the one CR directly before the LF goes: "a\rb\r\r\n" gives "a\rb\r", and "c\r \n" keeps
    // its CR because a blank follows it.
    QTest::newRow("a CR elsewhere stays")
        << reads({"a\rb\r\r\nc\r \nREADY\r\n"}) << TStringList{"a\rb\r", "c\r ", "READY"} << true;
    QTest::newRow("lower-case ready")
        << reads({"ok\nready\n"}) << TStringList{"ok", "ready"} << false;
    QTest::newRow("mixed-case ready") << reads({"Ready\n"}) << TStringList{"Ready"} << false;
    QTest::newRow("READY then more lines")
        << reads({"READY\nmore\n"}) << TStringList{"READY", "more"} << false;
    // "more" has no line end, so it is missing from the lines, yet it keeps the reply from being
    // complete.
    QTest::newRow("READY then unfinished text")
        << reads({"READY\nmore"}) << TStringList{"READY"} << false;
    QTest::newRow("READY with trailing blanks and CR")
        << reads({"a\nREADY \t\r"}) << TStringList{"a", "READY"} << true;
    QTest::newRow("READY with text on its line")
        << reads({"READY now\n"}) << TStringList{"READY now"} << false;
    QTest::newRow("leading blanks of the read and of lines")
        << reads({"  \r\n first\n   second\nREADY\n"}) << TStringList{"first", "second", "READY"}
        << true;
    QTest::newRow("two reads at line ends") << reads({"line one\n", "line two\nREADY\n"})
                                            << TStringList{"line one", "line two", "READY"} << true;
    QTest::newRow("line cut between reads") << reads({"UP:Off", "ice:56000\nRE", "ADY"})
                                            << TStringList{"UP:Office:56000", "READY"} << true;
    QTest::newRow("CR LF cut between CR and LF")
        << reads({"one\r", "\ntwo\r\nREADY\r\n"}) << TStringList{"one", "two", "READY"} << true;
    // An empty read counts as an empty line between lines, but adds nothing in the middle of one,
    // as "RE", "", "ADY\n" shows.
    QTest::newRow("empty read") << reads({""}) << TStringList{""} << false;
    QTest::newRow("empty read after a line") << reads({"a\n", ""}) << TStringList{"a", ""} << false;
    QTest::newRow("empty read in the middle of a line")
        << reads({"RE", "", "ADY\n"}) << TStringList{"READY"} << true;
    QTest::newRow("READY split by blanks across reads")
        << reads({"READY", "   "}) << TStringList{"READY"} << true;
    QTest::newRow("line end after an early READY")
        << reads({"READY", "\r", "\n", "next\n"}) << TStringList{"READY", "next"} << false;
    // The stray "\r" after a finished "READY" must not count as unfinished text, or the reply
    // would never be complete.
    QTest::newRow("held blanks are no unfinished line")
        << reads({"a\nREADY\n", "\r"}) << TStringList{"a", "READY"} << true;
    QTest::newRow("READY cut from the rest of its line")
        << reads({"a\nREADY", "NET\n"}) << TStringList{"a", "READYNET"} << false;
    // Blanks after a held "READY" are kept until its line is decided: here they turn out to be
    // part of "READY now".
    QTest::newRow("READY cut from the rest after blanks")
        << reads({"READY", " ", "now\n"}) << TStringList{"READY now"} << false;
    QTest::newRow("READY cut, then a new line")
        << reads({"READY", "\nlate\n"}) << TStringList{"READY", "late"} << false;
}

void TestProtocol::reading()
{
    QFETCH(QList<QByteArray>, parts);
    QFETCH(TStringList, lines);
    QFETCH(bool, complete);
    Reply reply;
    for (const QByteArray& part : parts)
        reply.read(part.toStdString());
    reply.quiet(); // then nothing more arrives
    QCOMPARE(reply.lines, lines);
    QCOMPARE(reply.complete(), complete);
}

void TestProtocol::readLinesOfOneRead()
{
    Reply reply;
    reply.read("first\nsec");
    QCOMPARE(reply.lastRead, (TStringList{"first"}));
    // "sec" is held without being reported; "ond" only extends it, and the line appears with its
    // LF.
    QVERIFY(reply.reader.HasUnfinishedLine());
    reply.read("ond");
    QVERIFY(reply.lastRead.empty());
    reply.read("\n");
    QCOMPARE(reply.lastRead, (TStringList{"second"}));
    QVERIFY(!reply.reader.HasUnfinishedLine());
    // Zero bytes are text like any other.
    reply.read(std::string("a\0b\n", 4));
    // The length is passed with the text, since a string built from the bare literal would end at
    // the zero byte.
    QCOMPARE(reply.lastRead, (TStringList{std::string("a\0b", 3)}));
    // A new connection forgets what was held.
    reply.read("half");
    // Without the reset the next line would come out as "halfREADY".
    reply.reader.Reset();
    reply.read("READY\n");
    QCOMPARE(reply.lastRead, (TStringList{"READY"}));
}

void TestProtocol::heldReadyWaitsForItsLine()
{
    Reply reply;
    reply.read("v1\nREADY");
    // "v1" is handed out at once, while "READY" waits because the rest of its line may still come.
    QCOMPARE(reply.lastRead, (TStringList{"v1"}));
    QVERIFY(reply.reader.HoldsReady());
    QVERIFY(!reply.complete());
    // Blanks and control characters keep it waiting.
    reply.read(" \r");
    QVERIFY(reply.reader.HoldsReady());
    reply.quiet();
    QCOMPARE(reply.lastRead, (TStringList{"READY"}));
    QVERIFY(reply.complete());
    // The line end that comes late is swallowed, not taken for an empty line.
    reply.read("\n");
    QVERIFY(reply.lastRead.empty());

    // A new line that follows ends the held "READY" before the rest is read.
    Reply next;
    // Calls the reader directly, because Reply::read would loop past the stop. Of the 7 bytes Read
    // takes just the "\r\n", 2 bytes, so the caller gets "READY" before "more" is looked at.
    next.read("READY");
    TStringList batch;
    const std::string bytes = "\r\nmore\n";
    QCOMPARE(next.reader.Read(bytes, batch), size_t{2});
    QCOMPARE(batch, (TStringList{"READY"}));
}

// The streams have no CR and no blank lines, where the place of a cut may change the result.
// Leading blanks are included, as they then arrive in reads of their own.
void TestProtocol::byteByByteMatchesWholeReads_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::newRow("list") << QByteArray("Connections\nOffice\nHome\n3 total\nREADY\n");
    QTest::newRow("greeting") << QByteArray("Dial server 2.1 ready for you\nREADY\n");
    QTest::newRow("indented") << QByteArray("a\n   b\n\tc\nREADY\n");
}

// Lines cut anywhere come out as from one read. (A read's own trimming still depends on where
// reads end, for a CR before a read's last line end and for blank lines at a read's edges.)
void TestProtocol::byteByByteMatchesWholeReads()
{
    QFETCH(QByteArray, stream);
    Reply whole;
    whole.read(stream.toStdString());
    Reply pieces;
    for (char c : stream)
        pieces.read(std::string(1, c));
    QCOMPARE(pieces.lines, whole.lines);
    // No quiet() is needed, since each stream's last byte ends its "READY" line.
    QVERIFY(pieces.complete());
}

void TestProtocol::longUnfinishedLineStaysLinear()
{
    // A line of 8 MB in 8-byte reads: each read looks only at its own bytes.
    Reply reply(16 * 1024 * 1024);
    // The piece begins like "READY" and ends in a blank, which invites looking at the held text
    // again. Doing so on each read would cost about 4,000,000,000,000 byte visits in all; no time
    // is checked, the test would just run far too long.
    const std::string piece = "READYxx ";
    for (int i = 0; i < 1'000'000; ++i)
        reply.read(piece);
    QVERIFY(reply.lines.empty());
    // 1,000,000 reads of 8 bytes stay below the bound of 16,777,216, so nothing is split off
    // early.
    QCOMPARE(reply.reader.UnfinishedLength(), size_t{8'000'000});
    reply.read("\nREADY\n");
    QCOMPARE(reply.lines.size(), size_t{2});
    QVERIFY(reply.complete());
}

void TestProtocol::overlongLineIsTakenAsItIs()
{
    // Past the bound the held text is a line of its own; what follows starts a new one.
    Reply reply(10);
    reply.read("0123456");
    QVERIFY(reply.lines.empty());
    // 7 held bytes and 5 new ones make 12, over the bound of 10. All 12 come out as one line, not
    // cut at 10.
    reply.read("789ab");
    QCOMPARE(reply.lines, (TStringList{"0123456789ab"}));
    reply.read("cd\nREADY");
    reply.quiet();
    QCOMPARE(reply.lines, (TStringList{"0123456789ab", "cd", "READY"}));
    QVERIFY(reply.complete());
    // The bound also applies to the tail of a single read: the 20 letters come out without a line
    // end.
    reply.read("x\n" + std::string(20, 'y'));
    QCOMPARE(reply.lines.back(), std::string(20, 'y'));
}

// No application object is created; nothing tested here needs one.
QTEST_APPLESS_MAIN(TestProtocol)
#include "test_protocol.moc"
