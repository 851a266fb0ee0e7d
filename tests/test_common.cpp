/*
 * Checks a set of shared helpers for splitting and comparing text, parsing numbers, formatting
 * times, scrambling passwords and bounding shown text, mostly through tables of inputs and
 * expected results. Where a test has a companion slot with the suffix _data, QtTest calls that
 * slot first to fill the table, then runs the test once for each row, and QFETCH reads the row's
 * columns by name. Tests without a table run once. No state is kept in the class, so the tests
 * don't depend on each other's order.
 */
#include "common/Common.h"
#include "common/EchoBuffer.h"
#include "common/Errors.h"
#include "common/ShownText.h"

#include <QTest>

#include <climits>

using namespace Qt::StringLiterals;

// QtTest stores column values by meta-type, so TStringList has to be known to that system to serve
// as a column in splitText_data.
Q_DECLARE_METATYPE(TStringList)

class TestCommon : public QObject
{
    Q_OBJECT
private slots:
    // QtTest pairs a test with its table purely by name, so a test and its _data slot have to be
    // renamed together, as do a column and the QFETCH variable that reads it.
    void splitText_data();
    void splitText();
    void splitTextFromItsOwnList();
    void trimLeadingBlanks_data();
    void trimLeadingBlanks();
    void sameTextAscii_data();
    void sameTextAscii();
    void hexByteValue_data();
    void hexByteValue();
    void hexByteRoundTrip();
    void strToIntOrZero_data();
    void strToIntOrZero();
    void isDottedQuad_data();
    void isDottedQuad();
    void secondsToTime_data();
    void secondsToTime();
    void scrambleRoundTrip_data();
    void scrambleRoundTrip();
    void scrambleSetsTopBits();
    void versionInfo();
    void errorReportText_data();
    void errorReportText();
    void carriesPassword_data();
    void carriesPassword();
    void boundShownText_data();
    void boundShownText();
    void echoBuffer_data();
    void echoBuffer();
};

void TestCommon::splitText_data()
{
    QTest::addColumn<char>("delimiter");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<TStringList>("pieces");
    QTest::addColumn<int>("maxPieces"); // -1: no bound

    QTest::newRow("link state line")
        << ':' << QByteArray("UP:Provider:56000") << TStringList{"UP", "Provider", "56000"} << -1;
    // Blanks and tabs are dropped only after a delimiter: the first piece keeps its two leading
    // blanks, and "c " keeps its trailing one.
    QTest::newRow("blank after colon dropped, leading kept")
        << ':' << QByteArray("  a: \tb:c ") << TStringList{"  a", "b", "c "} << -1;
    QTest::newRow("two colons in a row")
        << ':' << QByteArray("a::b") << TStringList{"a", "", "b"} << -1;
    QTest::newRow("colon at end") << ':' << QByteArray("a:") << TStringList{"a", ""} << -1;
    QTest::newRow("colon alone") << ':' << QByteArray(":") << TStringList{"", ""} << -1;
    // The piece count is the number of delimiters plus one, so even empty text gives one empty
    // piece, not an empty list.
    QTest::newRow("empty text") << ':' << QByteArray("") << TStringList{""} << -1;
    QTest::newRow("no colon") << ':' << QByteArray("plain") << TStringList{"plain"} << -1;
    QTest::newRow("blank then colon after cut")
        << ':' << QByteArray("a: :b") << TStringList{"a", "", "b"} << -1;
    QTest::newRow("lines keep CR, lose leading blanks")
        << '\n'
        << QByteArray("one\r\n  two\n\tthree") << TStringList{"one\r", "two", "three"} << -1;
    // The length 5 is given because the constructor would otherwise stop at the zero byte; the
    // expected string needs its 3 for the same reason.
    QTest::newRow("zero bytes are text")
        << '\n'
        << QByteArray("a\0b\nc", 5) << TStringList{std::string("a\0b", 3), "c"} << -1;
    // Pieces past the bound are discarded, not joined to the last one: the second piece is "b",
    // not "b:c:d".
    QTest::newRow("bound: the first pieces, each whole")
        << ':' << QByteArray("a: b:c:d") << TStringList{"a", "b"} << 2;
    QTest::newRow("bound above the pieces")
        << ':' << QByteArray("a:b") << TStringList{"a", "b"} << 5;
    QTest::newRow("bound of one") << ':' << QByteArray("a:b") << TStringList{"a"} << 1;
}

void TestCommon::splitText()
{
    QFETCH(char, delimiter);
    QFETCH(QByteArray, text);
    QFETCH(TStringList, pieces);
    QFETCH(int, maxPieces);
    // The old entry shows that SplitText replaces what the list held instead of adding to it.
    TStringList list{"stale"};
    // The table's -1 becomes SIZE_MAX here, a bound no text can reach.
    SplitText(delimiter, text.toStdString(), list,
              maxPieces < 0 ? SIZE_MAX : static_cast<size_t>(maxPieces));
    QCOMPARE(list, pieces);
}

void TestCommon::splitTextFromItsOwnList()
{
    TStringList list{"UP:Office:64000", "READY"};
    // The text comes from the very list that receives the pieces, so the split must still be right
    // although filling the list destroys its source. "READY" has to be gone afterwards too.
    SplitText(':', list[0], list);
    QCOMPARE(list, (TStringList{"UP", "Office", "64000"}));
}

void TestCommon::trimLeadingBlanks_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("trimmed");
    QTest::newRow("tab and blank") << QByteArray("\t x") << QByteArray("x");
    QTest::newRow("trailing blanks stay") << QByteArray(" x  ") << QByteArray("x  ");
    // A carriage return is not a blank here, so trimming stops at it at once and the blanks behind
    // it stay.
    QTest::newRow("leading CR stays") << QByteArray("\r  x") << QByteArray("\r  x");
    QTest::newRow("blanks only") << QByteArray(" \t ") << QByteArray("");
}

void TestCommon::trimLeadingBlanks()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, trimmed);
    // The result is copied into a std::string within the same expression, while the temporary made
    // by toStdString still lives. Splitting this into two statements could leave a view of freed
    // text.
    QCOMPARE(QByteArray::fromStdString(std::string(TrimLeadingBlanks(text.toStdString()))),
             trimmed);
}

void TestCommon::sameTextAscii_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("other letter case") << QByteArray("Main") << QByteArray("mAIN") << true;
    QTest::newRow("digits and marks") << QByteArray("Port-1") << QByteArray("PORT-1") << true;
    QTest::newRow("both empty") << QByteArray("") << QByteArray("") << true;
    QTest::newRow("one longer") << QByteArray("MAIN") << QByteArray("MAINS") << false;
    QTest::newRow("prefix only") << QByteArray("MAINS") << QByteArray("main") << false;
    // Only A to Z fold: neighbours of the letter ranges and bytes above 127 stay apart.
    QTest::newRow("at sign and backquote") << QByteArray("@") << QByteArray("`") << false;
    // Each pair in these three rows differs only in bit 0x20, just as 'A' and 'a' do: '[' is 0x5B
    // and '{' is 0x7B. A comparison that merely ignored that bit would call them equal.
    QTest::newRow("brackets and braces") << QByteArray("[x]") << QByteArray("{x}") << false;
    QTest::newRow("Latin-1 letters") << QByteArray("\xC4") << QByteArray("\xE4") << false;
    QTest::newRow("zero byte counts") << QByteArray("a\0b", 3) << QByteArray("A\0B", 3) << true;
}

void TestCommon::sameTextAscii()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, same);
    // Views are built from pointer and size so that zero bytes inside the text take part in the
    // comparison.
    QCOMPARE(SameTextAscii(std::string_view(a.constData(), size_t(a.size())),
                           std::string_view(b.constData(), size_t(b.size()))),
             same);
    // The swapped call shows that the answer doesn't depend on argument order, which matters most
    // for rows of unequal length.
    QCOMPARE(SameTextAscii(std::string_view(b.constData(), size_t(b.size())),
                           std::string_view(a.constData(), size_t(a.size()))),
             same);
}

void TestCommon::hexByteValue_data()
{
    QTest::addColumn<char>("high");
    QTest::addColumn<char>("low");
    QTest::addColumn<int>("value");
    QTest::newRow("lower case") << 'a' << 'f' << 0xAF;
    QTest::newRow("upper case") << 'F' << 'E' << 0xFE;
    QTest::newRow("zero") << '0' << '0' << 0;
    // Failure is -1, which no pair of valid digits can yield since their values run from 0 to 255.
    QTest::newRow("bad high digit") << 'g' << '0' << -1;
    QTest::newRow("bad low digit") << '0' << 'G' << -1;
    QTest::newRow("blank") << ' ' << '1' << -1;
    QTest::newRow("zero byte") << '1' << '\0' << -1;
}

void TestCommon::hexByteValue()
{
    QFETCH(char, high);
    QFETCH(char, low);
    QFETCH(int, value);
    QCOMPARE(HexByteValue(high, low), value);
}

void TestCommon::hexByteRoundTrip()
{
    // Every byte, those above 127 included, comes back as it went out, as two lower-case digits.
    for (int byte = 0; byte < 256; ++byte) {
        // The text starts non-empty to show that the digits are appended: one character plus two
        // gives size 3, with the digits at positions 1 and 2.
        std::string text = "x";
        AppendHexByte(text, static_cast<char>(byte));
        QCOMPARE(text.size(), size_t(3));
        // QByteArray::number gives no leading zero, so 10 comes out as "a" and is padded to "0a".
        QCOMPARE(QByteArray::fromStdString(text.substr(1)),
                 QByteArray::number(byte, 16).rightJustified(2, '0'));
        QCOMPARE(HexByteValue(text[1], text[2]), byte);
    }
}

void TestCommon::strToIntOrZero_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("digits") << QByteArray("224") << 224;
    QTest::newRow("leading blanks") << QByteArray("   42") << 42;
    QTest::newRow("minus") << QByteArray("-17") << -17;
    QTest::newRow("plus") << QByteArray("+17") << 17;
    QTest::newRow("leading zeros") << QByteArray("0007") << 7;
    // Blanks are accepted before the number but not after it; one trailing blank turns the whole
    // result into 0, not 42.
    QTest::newRow("blank after digits") << QByteArray("42 ") << 0;
    QTest::newRow("empty") << QByteArray("") << 0;
    QTest::newRow("blanks only") << QByteArray("   ") << 0;
    QTest::newRow("sign only") << QByteArray("-") << 0;
    QTest::newRow("letter among digits") << QByteArray("12a") << 0;
    QTest::newRow("leading tab") << QByteArray("\t5") << 0;
    QTest::newRow("max") << QByteArray("2147483647") << INT_MAX;
    // A decimal number outside the int range gives 0; it neither wraps nor stops at the limit.
    QTest::newRow("max plus one") << QByteArray("2147483648") << 0;
    QTest::newRow("min") << QByteArray("-2147483648") << INT_MIN;
    QTest::newRow("min minus one") << QByteArray("-2147483649") << 0;
    QTest::newRow("very long") << QByteArray("99999999999999999999999") << 0;
    QTest::newRow("dollar hex") << QByteArray("$10") << 16;
    QTest::newRow("x hex") << QByteArray("x1F") << 31;
    QTest::newRow("X hex") << QByteArray("Xff") << 255;
    QTest::newRow("0x hex") << QByteArray("0x10") << 16;
    QTest::newRow("0X hex") << QByteArray("0XaB") << 171;
    QTest::newRow("blanks before hex") << QByteArray("  $A") << 10;
    // Hex digits fill the 32 bits as a pattern, so eight F give -1 and 0x80000000 gives INT_MIN,
    // although the same value in decimal, 2147483648, gives 0. A ninth significant digit no longer
    // fits and gives 0.
    QTest::newRow("eight F") << QByteArray("$FFFFFFFF") << -1;
    QTest::newRow("top bit") << QByteArray("0x80000000") << INT_MIN;
    QTest::newRow("nine hex digits") << QByteArray("$100000000") << 0;
    QTest::newRow("hex without digits") << QByteArray("0x") << 0;
    QTest::newRow("signed hex") << QByteArray("-$10") << 0;
    QTest::newRow("bad hex digit") << QByteArray("$1G") << 0;
}

void TestCommon::strToIntOrZero()
{
    QFETCH(QByteArray, text);
    QFETCH(int, value);
    QCOMPARE(StrToIntOrZero(text.toStdString()), value);
}

void TestCommon::isDottedQuad_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("result");
    QTest::newRow("address") << QByteArray("192.168.1.1") << true;
    QTest::newRow("255 accepted") << QByteArray("255.255.255.255") << true;
    // Each part has to lie between 1 and 255, so a zero in any place refuses the text, even in an
    // otherwise usual address such as 10.0.0.1.
    QTest::newRow("part 0") << QByteArray("10.0.0.1") << false;
    QTest::newRow("part above 255") << QByteArray("10.1.256.1") << false;
    QTest::newRow("three parts") << QByteArray("10.1.1") << false;
    QTest::newRow("five parts") << QByteArray("10.1.1.1.1") << false;
    QTest::newRow("letters") << QByteArray("gateway.example.lan.x") << false;
    // Blanks before a part are accepted, as StrToIntOrZero accepts them before digits, while one
    // after the last part is not.
    QTest::newRow("blank after dot") << QByteArray("10. 1.1.1") << true;
    QTest::newRow("blank before first") << QByteArray(" 10.1.1.1") << true;
    QTest::newRow("blank at end") << QByteArray("10.1.1.1 ") << false;
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("range fault then conversion fault") << QByteArray("0.1.1.x") << false;
}

void TestCommon::isDottedQuad()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, result);
    QCOMPARE(IsDottedQuad(text.toStdString()), result);
}

void TestCommon::secondsToTime_data()
{
    QTest::addColumn<int>("seconds");
    // Times are fractions of a day of 86400 seconds, so 3661 seconds are 3661 / 86400.
    QTest::addColumn<double>("days");
    QTest::addColumn<QString>("shown");
    QTest::newRow("zero") << 0 << 0.0 << "00:00:00";
    QTest::newRow("negative") << -5 << 0.0 << "00:00:00";
    QTest::newRow("under a minute") << 42 << 42 / 86400.0 << "00:00:42";
    QTest::newRow("1:01:01") << 3661 << 3661 / 86400.0 << "01:01:01";
    QTest::newRow("second short of a day") << 86399 << 86399 / 86400.0 << "23:59:59";
    QTest::newRow("one day") << 86400 << 1.0 << "00:00:00";
    QTest::newRow("day and 1:01:01") << 90061 << 1 + 3661 / 86400.0 << "01:01:01";
    // 2147483647 is 24855 * 86400 + 11647, and 11647 seconds are 3 hours, 14 minutes and 7
    // seconds. Whole days don't show in the formatted text.
    QTest::newRow("max") << INT_MAX << 24855 + 11647 / 86400.0 << "03:14:07";
}

void TestCommon::secondsToTime()
{
    QFETCH(int, seconds);
    QFETCH(double, days);
    QFETCH(QString, shown);
    const double result = SecondsToTime(seconds);
    // The tolerance of 1e-9 days is under a tenth of a millisecond, far below the one second
    // (about 1.2e-5 days) that separates neighbouring inputs.
    QVERIFY(qAbs(result - days) < 1e-9);
    QCOMPARE(QString::fromStdString(FormatTimeOfDay(result)), shown);
}

void TestCommon::scrambleRoundTrip_data()
{
    QTest::addColumn<int>("length");
    // The lengths lie on and around multiples of 256, where scrambling changes nothing; 0 counts
    // as such a multiple.
    for (int length : {0, 1, 7, 255, 256, 300, 511, 512})
        QTest::addRow("%d", length) << length;
}

void TestCommon::scrambleRoundTrip()
{
    QFETCH(int, length);
    std::string original;
    // Cycles through the 95 printable ASCII characters, from blank to '~'.
    for (int i = 0; i < length; ++i)
        original += static_cast<char>(' ' + i % 95);
    std::string text = original;
    ScramblePassword(text);
    QCOMPARE(text.size(), original.size());
    if (length % 256 != 0)
        QVERIFY(text != original);
    else
        QCOMPARE(text, original); // nothing is scrambled at multiples of 256
    // The same function undoes its own work, so a second call has to restore the text.
    ScramblePassword(text);
    QCOMPARE(text, original);
}

void TestCommon::scrambleSetsTopBits()
{
    // Fifteen characters, deliberately not a multiple of 256: at such a length the text would stay
    // as it is and the top bits would not be set.
    std::string text = "secret password";
    ScramblePassword(text);
    for (char c : text) {
        // Where char is signed, a byte with its top bit set is negative, so without the cast the
        // comparison could never hold.
        QVERIFY(static_cast<unsigned char>(c) >= 128);
        QVERIFY(c != '\0');
    }
}

void TestCommon::versionInfo()
{
    // The version is spelled out here, so raising it means changing this line as well.
    QCOMPARE(QString::fromStdString(ReadVersionInfo()), QStringLiteral("1.0.0.56"));
}

void TestCommon::errorReportText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "I/O error 13"
                            << "I/O error 13.";
    QTest::newRow("full stop") << "Done."
                               << "Done.";
    // In these rows a full stop is added only when the last character's code is above that of '.'
    // (0x2E): '!' is 0x21 and stays alone, '/' is 0x2F and gets one.
    QTest::newRow("exclamation sorts before") << "Stop!"
                                              << "Stop!";
    QTest::newRow("slash sorts after") << "a/"
                                       << "a/.";
    QTest::newRow("empty") << ""
                           << "";
}

void TestCommon::errorReportText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(QString::fromStdString(ErrorReportText(text.toStdString())), shown);
}

void TestCommon::carriesPassword_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("masked");
    QTest::newRow("upper case") << QByteArray("PASS:hunter2") << true;
    QTest::newRow("lower case") << QByteArray("pass:hunter2") << true;
    QTest::newRow("mixed case") << QByteArray("pAsS:hunter2") << true;
    // The first four letters decide, in any case and without a colon, so "Password" is masked as
    // well, while "USER:pass" is not.
    QTest::newRow("four letters alone") << QByteArray("pass") << true;
    QTest::newRow("word starting with them") << QByteArray("Password") << true;
    QTest::newRow("three letters") << QByteArray("pas") << false;
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("other command") << QByteArray("PAST") << false;
    QTest::newRow("letters later") << QByteArray("USER:pass") << false;
    // Only A to Z are letters: a byte above 127 is not taken for one.
    QTest::newRow("byte above 127") << QByteArray("p\xC1ss") << false;
}

void TestCommon::carriesPassword()
{
    QFETCH(QByteArray, command);
    QFETCH(bool, masked);
    QCOMPARE(CarriesPassword(command.toStdString()), masked);
}

void TestCommon::boundShownText_data()
{
    // Bounds of three lines of four characters.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // Expected texts are built from kCutMark itself, so the rows hold whatever the mark looks
    // like.
    const QString cut(kCutMark);
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("within") << "abcd\nef\ng"
                            << "abcd\nef\ng";
    QTest::newRow("long line cut") << "abcdefgh\nij" << u"abcd"_s + cut + u"\nij"_s;
    QTest::newRow("every long line cut") << "abcde\nfghij" << u"abcd"_s + cut + u"\nfghi"_s + cut;
    // For dropped lines the mark stands on a line of its own after the third; for a long line it
    // follows directly on the kept characters.
    QTest::newRow("lines past the bound") << "a\nb\nc\nd\ne" << u"a\nb\nc\n"_s + cut;
    QTest::newRow("empty lines count") << "\n\n\n\n" << u"\n\n\n"_s + cut;
    // A final line end opens no fourth line: it is dropped, and no mark appears.
    QTest::newRow("line end at the very end") << "a\nb\nc\n"
                                              << "a\nb\nc";
    QTest::newRow("both bounds") << "abcdefg\nb\nc\nd" << u"abcd"_s + cut + u"\nb\nc\n"_s + cut;
    // U+1F600 is a surrogate pair; a cut never separates its halves.
    QTest::newRow("pair kept whole") << QString::fromUtf8("abc\xF0\x9F\x98\x80z") << u"abc"_s + cut;
    // Length counts UTF-16 units: "ab" and the pair make exactly four, so only "z" is cut. In the
    // row above, the pair would take units four and five, so the cut falls back to three.
    QTest::newRow("pair within") << QString::fromUtf8("ab\xF0\x9F\x98\x80z")
                                 << QString::fromUtf8("ab\xF0\x9F\x98\x80") + cut;
    QTest::newRow("carriage return is no line end") << "ab\rcdef" << u"ab\rc"_s + cut;
}

void TestCommon::boundShownText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(BoundShownText(text, TShownTextBounds{3, 4, 8}), shown);
}

void TestCommon::echoBuffer_data()
{
    // A buffer of three lines and eight bytes, given texts in turn.
    QTest::addColumn<QStringList>("appended");
    QTest::addColumn<QString>("held");
    QTest::addColumn<int>("bytes");
    QTest::newRow("nothing") << QStringList{} << "" << 0;
    QTest::newRow("one line") << QStringList{u"ab"_s} << u"ab"_s << 2;
    // An appended empty text is a line of its own, so the buffer is not empty although it holds 0
    // bytes.
    QTest::newRow("empty line counts") << QStringList{u""_s} << u""_s << 0;
    // Line ends are not counted as bytes: "a\nb\nc" counts 3.
    QTest::newRow("lines of several texts") << QStringList{u"a\nb"_s, u"c"_s} << u"a\nb\nc"_s << 3;
    QTest::newRow("oldest lines give way")
        << QStringList{u"a\nb"_s, u"c\nd"_s} << u"b\nc\nd"_s << 3;
    QTest::newRow("one text past the line bound")
        << QStringList{u"a\nb\nc\nd\ne"_s} << u"c\nd\ne"_s << 3;
    QTest::newRow("trailing line end is an empty line")
        << QStringList{u"a\nb\n"_s} << u"a\nb\n"_s << 2;
    // The three lines would make 4 + 4 + 2 = 10 bytes, over the bound of 8, so the oldest goes and
    // 6 remain.
    QTest::newRow("bytes bound drops old lines")
        << QStringList{u"abcd"_s, u"efgh"_s, u"ij"_s} << u"efgh\nij"_s << 6;
    QTest::newRow("long line keeps its start")
        << QStringList{u"a"_s, u"0123456789"_s} << u"01234567"_s << 8;
    // The middle line is cut to 8 bytes, which pushes out "x"; adding "yz" then makes 10, so the
    // long line goes in turn.
    QTest::newRow("long line within a text") << QStringList{u"x\n0123456789\nyz"_s} << u"yz"_s << 2;
    // Of 1001 lines the last three stay, with 2 + 2 + 3 = 7 bytes.
    QTest::newRow("flood of short lines")
        << QStringList{QString(u"ab\n"_s).repeated(1000) + u"end"_s} << u"ab\nab\nend"_s << 7;
}

void TestCommon::echoBuffer()
{
    QFETCH(QStringList, appended);
    QFETCH(QString, held);
    QFETCH(int, bytes);
    TEchoBuffer buffer(3, 8);
    for (const QString& text : appended)
        buffer.Append(text.toStdString());
    // Bytes and Empty have to be checked before Take, which hands out the text and leaves the
    // buffer empty.
    QCOMPARE(buffer.Bytes(), size_t(bytes));
    QCOMPARE(buffer.Empty(), appended.isEmpty());
    QCOMPARE(QString::fromStdString(buffer.Take()), held);
    QVERIFY(buffer.Empty());
    QCOMPARE(buffer.Bytes(), size_t{0});
}

// The generated main creates no application object, so nothing tested here may rely on one. The
// moc output is included below because the Q_OBJECT class is defined in a source file, not in a
// header.
QTEST_APPLESS_MAIN(TestCommon)
#include "test_common.moc"
