/*
 * Tests the decoding of imported text into QString. A byte order mark selects UTF-8 or UTF-16;
 * without one, each line is read as UTF-8 when valid and as Windows-1252 otherwise.
 * DecodeInputText decodes a whole buffer, and ReadStreamText does the same from a device's current
 * position. DecodeRecognitionText keeps a UTF-8 mark as text and can treat a sequence cut at the
 * end as incomplete. InputTextPieces yields the same text in pieces that end after line ends, and
 * its tests compare the joined pieces with DecodeInputText.
 */
#include "import/text_decoding.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Passing n keeps embedded zero bytes, which the one-argument QByteArray constructor stops at.
QByteArray Bytes(const char *s, int n = -1)
{
    return n < 0 ? QByteArray(s) : QByteArray(s, n);
}

}  // namespace

TEST(DecodeInputText, MarksAndFallbacks)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        QString want;
    };
    // Only a line holding an invalid sequence falls back to Windows-1252, and its neighbours stay
    // UTF-8 whether they end in CR LF, LF or CR. Overlong forms and encoded surrogates are
    // rejected like any other invalid bytes. Unassigned Windows-1252 bytes, as in the high-range
    // case, become the control character of the same value. With a UTF-8 mark the text is decoded
    // leniently with replacement characters, and only the first mark is removed.
    const Case cases[] = {
        {"empty", "", ""},
        {"UTF-8 mark skipped", Bytes("\xEF\xBB\xBFL\xC3\xB6"
                                     "fquist"),
         u"Löfquist"_s},
        {"UTF-8 mark alone", Bytes("\xEF\xBB\xBF"), ""},
        {"UTF-8 without mark", Bytes("L\xC3\xB6"
                                     "fquist,Bj\xC3\xB8rn,\xC3\x85ke"),
         u"Löfquist,Bjørn,Åke"_s},
        {"Windows-1252 without mark", Bytes("L\xF6"
                                            "fquist,Bj\xF8rn,\xC5ke"),
         u"Löfquist,Bjørn,Åke"_s},
        {"Windows-1252 high range", Bytes("\x80\x8A\x9F\x81\x9D\xA0\xFF"), u"\u20AC\u0160\u0178\u0081\u009D\u00A0\u00FF"_s},
        {"one invalid byte makes its whole line Windows-1252", Bytes("Bj\xC3\xB8rn,L\xF6"
                                                                     "fquist"),
         u"BjÃ¸rn,Löfquist"_s},
        {"the other lines stay UTF-8, whatever their line ends",
         Bytes("Se\xC3\xA1n\r\nL\xF6"
               "f\r\n\xC3\x85ke\nBj\xF8rn\r\rZo\xC3\xAB"),
         u"Seán\r\nLöf\r\nÅke\nBjørn\r\rZoë"_s},
        {"a sequence cut by a line end is invalid on both lines", Bytes("a\xC3\r\n\xA9"
                                                                        "b"),
         u"aÃ\r\n©b"_s},
        {"overlong UTF-8 is invalid", Bytes("a\xC0\xAF"), u"aÀ¯"_s},
        {"encoded surrogate is invalid", Bytes("a\xED\xA0\x80"), u"aí\u00A0\u20AC"_s},
        {"truncated sequence at the end is invalid", Bytes("ab\xC3"), u"abÃ"_s},
        {"encoded U+FFFD is valid UTF-8", Bytes("a\xEF\xBF\xBD"), u"a\uFFFD"_s},
        {"marked UTF-8 is decoded leniently", Bytes("\xEF\xBB\xBF"
                                                    "a\xC3(b"),
         u"a\uFFFD(b"_s},
        {"marked UTF-8 truncated at the end", Bytes("\xEF\xBB\xBF"
                                                    "ab\xE2\x82"),
         u"ab\uFFFD\uFFFD"_s},  // one mark per byte
        {"second UTF-8 mark kept", Bytes("\xEF\xBB\xBF\xEF\xBB\xBF"
                                         "a"),
         u"\uFEFFa"_s},
        {"UTF-16 LE", Bytes("\xFF\xFE"
                            "A\0\xE9\0\r\0\n\0",
                            10),
         u"Aé\r\n"_s},
        {"UTF-16 BE", Bytes("\xFE\xFF\0A\0\xE9", 6), u"Aé"_s},
        {"UTF-16 LE surrogate pair", Bytes("\xFF\xFE\x3D\xD8\x00\xDE", 6), u"\U0001F600"_s},
        {"UTF-16 mark alone", Bytes("\xFF\xFE"), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeInputText(c.bytes), c.want) << c.what;
}

TEST(DecodeInputText, OddByteAfterUtf16MarkIsReplacedNotLost)
{
    // After either UTF-16 mark, a leftover odd byte becomes a trailing replacement character
    // rather than disappearing.
    for (const QByteArray &bytes : {Bytes("\xFF\xFE"
                                          "A\0B",
                                          5),
                                    Bytes("\xFE\xFF\0A\0", 5)}) {
        SCOPED_TRACE(bytes.startsWith("\xFF\xFE") ? "little-endian mark" : "big-endian mark");
        const QString text = DecodeInputText(bytes);
        ASSERT_FALSE(text.isEmpty());
        EXPECT_EQ(text.front(), u'A');
        EXPECT_EQ(text.back(), QChar(0xFFFD));
    }
}

TEST(ReadStreamText, ReadsFromTheStreamPositionToItsEnd)
{
    QByteArray bytes("skip\xEF\xBB\xBF"
                     "Bj\xC3\xB8rn");
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // Decoding starts at the seek position, so the UTF-8 mark just after skip is recognised and
    // removed. The second call gets an empty string because the first one read to the end.
    buffer.seek(4);
    EXPECT_EQ(ReadStreamText(buffer), u"Bjørn"_s);
    EXPECT_EQ(ReadStreamText(buffer), QString());
}

TEST(DecodeRecognitionText, KeepsUtf8MarkAsThreeCharactersAndReadsUtf16As8Bit)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        bool truncated;
        QString want;
    };
    // A UTF-8 mark stays as three Windows-1252 characters, and a UTF-16 mark is read as plain
    // bytes, zero included. With truncated set, a sequence cut at the end is dropped as if more
    // bytes follow. Without it, that last line is invalid and read entirely as Windows-1252.
    const Case cases[] = {
        {"UTF-8 mark", Bytes("\xEF\xBB\xBFPerson1,\xC3\x85ke"), false, u"ï»¿Person1,Åke"_s},
        {"UTF-8 without mark", Bytes("Bj\xC3\xB8rn"), false, u"Bjørn"_s},
        {"Windows-1252", Bytes("Bj\xF8rn"), false, u"Bjørn"_s},
        {"UTF-16 mark as 8-bit text", Bytes("\xFF\xFE"
                                            "A\0",
                                            4),
         false, QString(u"ÿþA"_s) + QChar(0)},
        {"cut inside a sequence, more follows", Bytes("Bj\xC3\xB8rn L\xC3"), true, u"Bjørn L"_s},
        {"cut inside a sequence at the end of file", Bytes("Bj\xC3\xB8rn L\xC3"), false, u"BjÃ¸rn LÃ"_s},
        {"each line decided on its own", Bytes("Name,Se\xC3\xA1n\r\nL\xF6"
                                               "f,x\r\nZo\xC3"),
         true,
         u"Name,Seán\r\nLöf,x\r\nZo"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeRecognitionText(c.bytes, c.truncated), c.want) << c.what;
}

TEST(DecodeInputText, BadInputNeverFails)
{
    // A fixed seed makes the random megabyte identical on every run.
    QRandomGenerator random(20240611);
    QByteArray binary(1 << 20, Qt::Uninitialized);
    for (char &b : binary)
        b = char(random.bounded(256));
    binary[0] = 'x';  // no mark
    // Lines that happen to be valid UTF-8 shrink; every other line is one character per byte.
    const QString decoded = DecodeInputText(binary);
    // The lower bound relies on random bytes seldom forming multi-byte sequences, so nearly every
    // line keeps one character per byte.
    EXPECT_LE(decoded.size(), binary.size());
    EXPECT_GT(decoded.size(), binary.size() * 9 / 10);

    // Behind any of the three marks the same random bytes must still decode to some text without
    // failing.
    for (const char *mark : {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"}) {
        const QByteArray marked = QByteArray(mark) + binary;
        EXPECT_FALSE(DecodeInputText(marked).isEmpty()) << mark;
    }

    // One 20 MiB line with no line end is decoded whole, one character per ASCII byte.
    const QByteArray line(20 * 1024 * 1024, 'a');
    EXPECT_EQ(DecodeInputText(line).size(), line.size());
}

TEST(EncodeWindows1252, ReversesDecodingAndRefusesOtherCharacters)
{
    QByteArray all(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    QByteArray bytes;
    // Decoding all 256 byte values and encoding them back must give the same bytes, so the mapping
    // is one-to-one over the full range.
    ASSERT_TRUE(EncodeWindows1252(DecodeWindows1252(all), bytes));
    EXPECT_EQ(bytes, all);
    // Encoding returns false for a letter beyond the 8-bit range, and for U+0080, because byte
    // 0x80 decodes to the euro sign instead. It also returns false for a character next to the
    // euro sign and for a surrogate pair.
    for (const QString &text : {u"\u0100"_s, u"a\u0080"_s, u"\u20AD"_s, u"\U0001F600"_s})
        EXPECT_FALSE(EncodeWindows1252(text, bytes)) << text.toStdString();
}

TEST(InputTextPieces, JoinedPiecesAreTheWholeTextAndEndBehindLineEnds)
{
    // Both UTF-16 inputs hold CR, LF and a surrogate pair. The explicit length of 16 keeps their
    // zero bytes.
    const QByteArray utf16le = Bytes("\xFF\xFE"
                                     "a\0\r\0\n\0\x3D\xD8\x00\xDE\r\0b\0",
                                     16);
    const QByteArray utf16be = Bytes("\xFE\xFF"
                                     "\0a\0\n\xD8\x3D\xDE\x00\0\r\0\r\0b",
                                     16);
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"UTF-8 mark alone", Bytes("\xEF\xBB\xBF")},
        {"UTF-8 without mark", Bytes("h\r\nL\xC3\xB6"
                                     "f,1\r\n\xC3\x85ke\n\rx\r\r\ny\n")},
        {"invalid UTF-8 late in the file is Windows-1252 on its own line",
         Bytes("h\r\nL\xC3\xB6"
               "f\r\nBj\xF8rn\r\nZo\xC3\xAB\r\n")},
        {"UTF-8 mark with invalid sequences next to line ends", Bytes("\xEF\xBB\xBFh\xE2\x82\n\xC3\r\x80\xF0\x9F\x98\x80\n")},
        {"a second mark is kept", Bytes("\xEF\xBB\xBF\xEF\xBB\xBF"
                                        "a\nb")},
        {"CR only", Bytes("a,b\rc,d\r\re\rf")},
        {"no line end", Bytes("a,b,c,d,e,f,g")},
        {"only line ends", Bytes("\r\n\n\r\r\r\n")},
        {"UTF-16 LE with a surrogate pair", utf16le},
        {"UTF-16 BE with a surrogate pair", utf16be},
        {"UTF-16 with an odd last byte", utf16le + 'z'},
        {"UTF-16 mark and one byte", Bytes("\xFF\xFEq")},
    };
    for (const Case &c : cases) {
        const QString whole = DecodeInputText(c.bytes);
        // Read sizes range from one byte to a megabyte. The small ones split marks, UTF-16 units
        // and multi-byte sequences, and the pieces must still match the whole decoded text.
        for (const qsizetype pieceBytes : {1, 2, 3, 5, 8, 1 << 20}) {
            InputTextPieces pieces(c.bytes, pieceBytes);
            QString joined;
            QStringView piece;
            while (pieces.Next(piece)) {
                ASSERT_FALSE(piece.isEmpty()) << c.what;
                joined += piece;
                // The last piece is the one that makes the joined length reach the whole text.
                // Only that piece is exempt from the line-end checks.
                const bool last = joined.size() == whole.size();
                if (!last) {
                    // A piece ends behind a whole run of line ends.
                    EXPECT_TRUE(piece.back() == u'\r' || piece.back() == u'\n') << c.what << " " << pieceBytes;
                    const QChar following = whole[joined.size()];
                    EXPECT_TRUE(following != u'\r' && following != u'\n') << c.what << " " << pieceBytes;
                }
            }
            EXPECT_EQ(joined, whole) << c.what << " pieces of " << pieceBytes;
        }
    }
}

TEST(InputTextPieces, EstimatesLinesAndReleases)
{
    InputTextPieces crlf(Bytes("h\r\na\r\nb\r\n"));
    // Three CR LF ends give 3. Two CR with no final line end give 2, so in both cases the estimate
    // equals the number of line ends.
    EXPECT_EQ(crlf.EstimatedLines(), 3);
    InputTextPieces cr(Bytes("h\ra\rb"));
    EXPECT_EQ(cr.EstimatedLines(), 2);
    // Once released, the pieces object yields nothing more.
    cr.Release();
    QStringView piece;
    EXPECT_FALSE(cr.Next(piece));
}

TEST(InputTextPieces, RandomBytesDecodeAsTheWholeText)
{
    // Line ends next to broken and whole multi-byte sequences, with and without marks.
    const char alphabet[] = {'a', '\r', '\n', '\xC3', '\xA9', '\xE2', '\x82', '\xAC', '\xF0', '\x9F', '\x80', '\xFF', '\0'};
    // Every fourth round uses the same mark, cycling through none, UTF-8 and the two UTF-16 byte
    // orders.
    const char *marks[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
    QRandomGenerator random(17);
    for (int round = 0; round < 400; ++round) {
        QByteArray bytes(marks[round % 4]);
        const int n = random.bounded(40);
        for (int i = 0; i < n; ++i)
            bytes += alphabet[random.bounded(int(sizeof alphabet))];
        // Piece sizes of 1 to 6 bytes cut the short inputs at many different positions across the
        // rounds.
        const qsizetype pieceBytes = 1 + random.bounded(6);
        InputTextPieces pieces(bytes, pieceBytes);
        QString joined;
        QStringView piece;
        while (pieces.Next(piece))
            joined += piece;
        // The bytes in hex and the piece size are printed, so a failing round can be rebuilt by
        // hand.
        ASSERT_EQ(joined, DecodeInputText(bytes)) << bytes.toHex().constData() << " pieces of " << pieceBytes;
    }
}

TEST(InputTextPieces, BytesGivenBackBehindThePiecesDoNotChangeThem)
{
    // Bytes of its own (not shared with a copy), many pages long, so that the memory behind the
    // pieces is given back while reading; and a copy that shares them, which must stay whole.
    QByteArray bytes;
    // Forty thousand short lines, mixing CR LF and LF, make a buffer many pages long.
    for (int i = 0; i < 40000; ++i)
        bytes += "Bj\xC3\xB6rn " + QByteArray::number(i) + (i % 3 ? "\r\n" : "\n");
    const QString whole = DecodeInputText(bytes);
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared" : "own");
        // When shared, the pieces object gets an implicitly shared copy of bytes, and the final
        // check on copy shows that data stayed whole. Otherwise it gets a deep copy of its own,
        // which it may give back as it reads.
        const QByteArray copy = shared ? bytes : QByteArray(bytes.constData(), bytes.size());
        InputTextPieces pieces(shared ? copy : QByteArray(bytes.constData(), bytes.size()), 5000);
        QString joined;
        QStringView piece;
        while (pieces.Next(piece))
            joined += piece;
        EXPECT_EQ(joined, whole);
        EXPECT_EQ(copy, bytes);
    }
}
