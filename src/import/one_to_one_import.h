#pragma once
// A GEDmatch one-to-one comparison, copied from its web page, saved as a one-to-one CSV file that
// later runs merge with the GEDmatch segment list (see InputChromosomeMatchFile).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

class Host;

// The lines of a pasted text, walked forward only with one current line. Every step costs the
// length of the lines it passes, so a whole parse stays linear in the text, whatever it holds.
// Lines end at CR LF, CR or LF; a line end at the very end of the text opens no further line.
class PastedLines {
public:
    explicit PastedLines(QStringView text);

    bool AtEnd() const { return start_ >= text_.size(); }
    QStringView Current() const { return text_.sliced(start_, end_ - start_); }
    void Next();

    // From the current line on, the first line that begins with prefix1, or with prefix2 or
    // prefix3 when they are not empty (case-sensitive); the current line stays on it. False when
    // the lines run out.
    bool FindLine(QStringView prefix1, QStringView prefix2, QStringView prefix3);
    bool FindLine2(QStringView prefix1, QStringView prefix2) { return FindLine(prefix1, prefix2, {}); }

    // The token of the current line that begins at pos (0-based): the character at pos, whatever
    // it is, and what follows it up to the next tab or blank. pos moves behind the token and one
    // delimiter, so tokens must be separated by exactly one tab or blank. Empty when pos is behind
    // the end of the line.
    QStringView NextToken(qsizetype &pos) const;

private:
    void FindEnd();

    QStringView text_;
    qsizetype start_ = 0;
    qsizetype end_ = 0;  // behind the current line's last character
};

// The working data of one press of "Save GEDmatch 1-1".
struct OneToOneComparison {
    QString Kind;  // "_at" or "_X"
    QString Kit1, Name1, Kit2, Name2;
    QStringList CsvLines;  // the file's lines, header first, without line ends
    QString FileName;      // the name proposed for the file
};

// "_at" for an autosomal, "_X" for an X-DNA one-to-one comparison; empty when "GEDmatch®" does not
// lie within the text's first 255 characters or is not followed by either kind.
QString OneToOneKind(QStringView text);

// Reads kits, names and segment tables from the whole text into work (whose Kind is set). On
// success proposes the file name in work.FileName; on failure shows the message through the host
// and proposes none.
bool ParseGEDmatchOneToOne(Host &host, QStringView text, OneToOneComparison &work);

// One header field as CSV writes it: quoted, with quotes doubled, when it holds a comma, a quote,
// a line end or outer blanks; otherwise as it is.
QString CsvField(const QString &text);
// The two names of a one-to-one file's header line (without its line end), as CsvField wrote them;
// also reads files written before names were escaped. False when more fields follow.
bool ReadOneToOneHeaderNames(QStringView header, QString &name1, QString &name2);

// The file's bytes: every line ends with CR LF; Windows-1252, or UTF-8 without a mark when
// Windows-1252 would lose a character or be read back as something else.
QByteArray OneToOneFileBytes(const QStringList &lines);

// Writes the lines as OneToOneFileBytes beside the file and renames over it; false with the
// system's reason in error.
bool WriteOneToOneFile(const QString &fileName, const QStringList &lines, QString *error);
