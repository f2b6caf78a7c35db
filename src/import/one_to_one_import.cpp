/*
 * Turns the text of a GEDmatch one-to-one page into the lines of a CSV file and writes that file.
 * ParseGEDmatchOneToOne walks the text once with PastedLines. It takes kits and names from the
 * "Comparing" line, collects rows from every segment table, and proposes a file name; work.Kind
 * must already hold what OneToOneKind found. CsvField escapes the two names for the header, and
 * NextHeaderField and ReadOneToOneHeaderNames read them back. OneToOneFileBytes picks the encoding
 * that WriteOneToOneFile stores.
 */
#include "import/one_to_one_import.h"

#include "import/line_parsers.h"
#include "import/text_decoding.h"
#include "import/texts.h"
#include "platform/host.h"
#include "platform/text_writer.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString MessageCaption = QStringLiteral("QVR");  // the application's title
// A table's heading line begins with one of these three texts, and its rows follow on the next
// lines.
const QString TableHeader1 = QStringLiteral("Chr ");
const QString TableHeader2 = QStringLiteral("Chr\t");
const QString TableHeader3 = QStringLiteral("SNPs");

void ShowMessage(Host &host, const QString &text, MsgIcon icon = MsgIcon::None)
{
    host.MessageBox(text, MessageCaption, MsgButtons::OK, icon);
}

bool IsLineEnd(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// s behind the first `what`; empty when s lacks it.
QStringView Behind(QStringView s, QStringView what)
{
    const qsizetype at = s.indexOf(what);
    return at < 0 ? QStringView() : s.sliced(at + what.size());
}

// s up to its first `what`; empty when s lacks it.
QStringView UpTo(QStringView s, QChar what)
{
    const qsizetype at = s.indexOf(what);
    return at < 0 ? QStringView() : s.first(at);
}

// A kit comes from pasted text: keep it from steering the proposed name into another folder.
QString FileNamePart(const QString &s)
{
    QString out = s;
    for (QChar &c : out) {
        // Control characters and the characters Windows forbids in file names become '-', so kit
        // "A/B" yields "A-B".
        if (c.unicode() < 32 || QStringView(u"\\/:*?\"<>|").contains(c))
            c = u'-';
    }
    return out;
}


}  // namespace

PastedLines::PastedLines(QStringView text) : text_(text)
{
    FindEnd();
}

void PastedLines::FindEnd()
{
    // The current line runs from start_ up to, but not including, the first CR or LF or the end of
    // the text.
    end_ = start_;
    while (end_ < text_.size() && !IsLineEnd(text_[end_]))
        ++end_;
}

void PastedLines::Next()
{
    qsizetype p = end_;
    if (p < text_.size()) {
        // CR LF is stepped over as one line end. At the end of the text p stays put, so AtEnd
        // turns true: "a\n" gives the single line "a", after which start_ is 2, the size.
        if (text_[p] == u'\r' && p + 1 < text_.size() && text_[p + 1] == u'\n')
            p += 2;
        else
            ++p;
    }
    start_ = p;
    FindEnd();
}

bool PastedLines::FindLine(QStringView prefix1, QStringView prefix2, QStringView prefix3)
{
    for (; !AtEnd(); Next()) {
        const QStringView line = Current();
        if (line.startsWith(prefix1) || (!prefix2.isEmpty() && line.startsWith(prefix2)) ||
            (!prefix3.isEmpty() && line.startsWith(prefix3)))
            return true;
    }
    return false;
}

QStringView PastedLines::NextToken(qsizetype &pos) const
{
    const QStringView line = Current();
    if (pos < 0 || pos >= line.size()) {
        ++pos;
        return {};
    }
    // The scan starts one behind pos, so the character at pos belongs to the token even when it is
    // a tab or a blank.
    qsizetype end = pos + 1;
    while (end < line.size() && line[end] != u'\t' && line[end] != u' ')
        ++end;
    const QStringView token = line.sliced(pos, end - pos);
    pos = end + 1;
    return token;
}

QString OneToOneKind(QStringView text)
{
    static const QString marker = QStringLiteral(u"GEDmatch\u00AE");
    // Only the first 255 characters are searched. The marker is nine characters, so offset 10
    // skips it and one separator; "autosomal one-to-one" is 20 characters long and "x-dna
    // one-to-one" is 16.
    const qsizetype at = text.left(255).indexOf(marker);
    if (at < 0)
        return QString();
    const QStringView from = text.sliced(at);
    if (SameIgnoringAsciiCase(from.mid(10, 20).toString(), QStringLiteral("autosomal one-to-one")))
        return QStringLiteral("_at");
    if (SameIgnoringAsciiCase(from.mid(10, 16).toString(), QStringLiteral("x-dna one-to-one")))
        return QStringLiteral("_X");
    return QString();
}

bool ParseGEDmatchOneToOne(Host &host, QStringView text, OneToOneComparison &work)
{
    PastedLines lines(text);
    // Without a "Comparing" line the text cannot be read as a comparison, so the message is shown
    // and no name is proposed.
    if (!lines.FindLine2(u"Comparing ", u" Comparing")) {
        ShowMessage(host, QStringLiteral("*** Problem reading GEDmatch data from clipboard.\r\n"
                                         "     Please let Brenvik know and he will fix this"));
        return false;
    }

    // Comparing Kit kit1 (name one) and Kit kit2 (name two)
    const QStringView comparing = lines.Current();
    // The line may begin with a blank, and then one more field has to be skipped to reach the
    // first kit.
    work.Kit1 = ExtractField(comparing.toString(), u' ', comparing.startsWith(u' ') ? 4 : 3);
    // Name1 lies between the first '(' and the next ')'. Kit2 follows " Kit " after that ')' and
    // runs up to the next blank. Name2 comes from the parentheses after the first blank there.
    QStringView rest = Behind(comparing, u"(");
    work.Name1 = UpTo(rest, u')').toString();
    rest = Behind(rest, u")");
    const QStringView afterKit = Behind(rest, u" Kit ");
    work.Kit2 = afterKit.left(afterKit.indexOf(u' ')).toString();  // all of it without a blank
    work.Name2 = UpTo(Behind(Behind(rest, u" "), u"("), u')').toString();

    if (!lines.FindLine(TableHeader1, TableHeader2, TableHeader3)) {
        ShowMessage(host, QStringLiteral("This One-to-one comparison has no shared DNA segments"));
        return false;
    }
    // Steps over the heading line so that the loop begins at the first row.
    lines.Next();
    // The header's sixth and seventh fields carry the names, escaped so that
    // ReadOneToOneHeaderNames can read them back.
    work.CsvLines = {QStringLiteral("Chr,Start Location,End Location,Centimorgans (cM),SNPs,") +
                     CsvField(work.Name1) + u',' + CsvField(work.Name2)};

    static const QString chromosomeStarts = QStringLiteral("123456789X");
    while (!lines.AtEnd()) {
        qsizetype pos = 0;
        QStringView chr = lines.NextToken(pos);
        // A chromosome token has one or two characters, the first being 1 to 9 or X; "23" is
        // written as X.
        if (chr.size() == 1 || chr.size() == 2) {
            if (chr == u"23")
                chr = u"X";
            if (chromosomeStarts.contains(chr[0])) {
                // start, end, centimorgans and SNPs, their thousands separators removed
                QString row = chr.toString();
                qsizetype snpsFrom = 0;
                for (int i = 0; i < 4; ++i) {
                    row += u',';
                    // snpsFrom ends at the start of the fourth value, the SNPs, so a row is kept
                    // only when that value is not empty. Example: "1 72,017 1,234,567 5.2 600"
                    // gives "1,72017,1234567,5.2,600".
                    snpsFrom = row.size();
                    for (const QChar c : lines.NextToken(pos)) {
                        if (c != u',')
                            row += c;
                    }
                }
                if (row.size() > snpsFrom) {
                    work.CsvLines.append(row);
                    lines.Next();
                    continue;
                }
            }
        }
        // Anything else ends this table; another one may follow.
        if (!lines.FindLine(TableHeader1, TableHeader2, TableHeader3))
            break;
        lines.Next();
    }

    // For kits A1 and B2 of kind "_at" this proposes "One-to-one_A1_B2_at.csv".
    work.FileName = QStringLiteral("One-to-one_") + FileNamePart(work.Kit1) + u'_' + FileNamePart(work.Kit2) + work.Kind + QStringLiteral(".csv");
    return true;
}

QString CsvField(const QString &text)
{
    // Unquoted fields are read back trimmed, so outer blanks need the quotes as well.
    const bool plain = !text.contains(u',') && !text.contains(u'"') && !text.contains(u'\r') &&
                       !text.contains(u'\n') && (text.isEmpty() || (text.front().unicode() > 32 && text.back().unicode() > 32));
    if (plain)
        return text;
    QString quoted = text;
    quoted.replace(u'"', QLatin1String("\"\""));
    return u'"' + quoted + u'"';
}

QString NextHeaderField(QStringView &line)
{
    qsizetype comma = line.indexOf(u',');
    if (line.startsWith(u'"')) {
        QString field;
        qsizetype i = 1;
        for (; i < line.size(); ++i) {
            if (line[i] != u'"') {
                field += line[i];
            } else if (i + 1 < line.size() && line[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else {
                break;
            }
        }
        // A closing quote must be followed by a comma or by the end of the line, and the comma is
        // consumed. Example: "Smith, J",Ann yields Smith, J and leaves Ann.
        if (i < line.size() && (i + 1 == line.size() || line[i + 1] == u',')) {
            line = i + 1 < line.size() ? line.sliced(i + 2) : QStringView();
            return field;
        }
        // Not a closed quoted field: an older file wrote such a name as it was.
        if (i < line.size())
            comma = line.indexOf(u',', i + 1);
    }
    const QStringView raw = comma < 0 ? line : line.first(comma);
    line = comma < 0 ? QStringView() : line.sliced(comma + 1);
    return TrimmedView(raw).toString();
}

bool ReadOneToOneHeaderNames(QStringView header, QString &name1, QString &name2)
{
    // Skips the five fields Chr, Start Location, End Location, Centimorgans and SNPs.
    for (int i = 0; i < 5; ++i)
        NextHeaderField(header);
    name1 = NextHeaderField(header);
    name2 = NextHeaderField(header);
    return header.isEmpty();
}

QByteArray OneToOneFileBytes(const QStringList &lines)
{
    QString text;
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + 2;
    text.reserve(size);
    for (const QString &line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    // The reader takes bytes that are valid UTF-8 as UTF-8, so Windows-1252 bytes must also not
    // happen to form UTF-8 of something else.
    QByteArray bytes;
    // Windows-1252 is kept only when the encoding succeeds and decoding the bytes gives back the
    // same text.
    if (EncodeWindows1252(text, bytes) && DecodeInputText(bytes) == text)
        return bytes;
    return text.toUtf8();
}

bool WriteOneToOneFile(const QString &fileName, const QStringList &lines, QString *error)
{
    // Written beside the chosen file and renamed over it when whole: a failure keeps the old one.
    TextWriter file(fileName, TextWriter::Mark::None);
    file.WriteBytes(OneToOneFileBytes(lines));
    if (file.Close())
        return true;
    // error may be null, and then only the false result reports the failure.
    if (error)
        *error = file.ErrorString();
    return false;
}
