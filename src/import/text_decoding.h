#pragma once
// Decoding of input files. A byte-order mark (UTF-8, UTF-16 LE, UTF-16 BE) selects the encoding and
// is skipped. Without a mark each line is UTF-8 when its bytes are valid UTF-8 (real downloads are
// UTF-8 without a mark), otherwise Windows-1252: one stray byte changes its own line only. Invalid
// sequences never fail: in a marked file they become U+FFFD.

#include <QByteArray>
#include <QString>

class QIODevice;

// The whole of `bytes` decoded as described above.
QString DecodeInputText(const QByteArray &bytes);

// All bytes from the stream's position to its end, decoded with DecodeInputText.
QString ReadStreamText(QIODevice &stream);

// Windows-1252 (the ANSI code page here); every byte maps to one character, so it never fails.
QString DecodeWindows1252(const QByteArray &bytes);

// The reverse of DecodeWindows1252. False (bytes undefined) when a character has no byte there.
bool EncodeWindows1252(QStringView text, QByteArray &bytes);

// How recognition decodes the first bytes of a file: as DecodeInputText, except that a leading UTF-8
// mark stays in the text as its three Windows-1252 characters and UTF-16 marks are not honoured (the
// bytes are read as 8-bit text). `truncated` says the bytes stop before the end of the file, so an
// incomplete UTF-8 sequence at their end is not held against them.
QString DecodeRecognitionText(const QByteArray &bytes, bool truncated);

// DecodeInputText(bytes) handed out piece by piece, so that a reader walking lines holds the bytes
// and one piece rather than the whole decoded text as well. Each piece ends behind a whole run of
// line-end characters (CR, LF) or at the end of the text, so no line end is split between pieces;
// a piece is about `pieceBytes` of input, longer where a line is longer. The pieces joined are
// exactly DecodeInputText(bytes).
class InputTextPieces {
public:
    explicit InputTextPieces(QByteArray bytes, qsizetype pieceBytes = 1 << 20);

    // The next non-empty piece, valid until the next call; false when none is left. The memory of
    // the bytes behind the pieces handed out before is given back to the system, so that a large
    // file's bytes do not stay beside all that is read from them.
    bool Next(QStringView &piece);
    // The number of LF bytes (of CR bytes when there is no LF): about the number of lines. Counts
    // all lines only until the second call of Next.
    qsizetype EstimatedLines() const;
    // Drops the bytes; Next gives nothing more.
    void Release();

private:
    enum class Encoding { Unmarked,
                          Utf8,
                          Utf16LE,
                          Utf16BE };
    qsizetype CutAfter(qsizetype from) const;
    bool IsLineEndAt(qsizetype unit) const;
    void DecodeRange(qsizetype from, qsizetype to, QStringView &piece);
    void GiveBackBytesBefore(qsizetype byteOffset);

    QByteArray bytes_;
    Encoding encoding_ = Encoding::Utf8;
    qsizetype start_ = 0;  // behind the byte-order mark
    qsizetype unitBytes_ = 1;
    qsizetype next_ = 0;   // in units from start_
    qsizetype units_ = 0;  // whole units behind start_; a last odd byte of UTF-16 goes with the last piece
    qsizetype pieceUnits_ = 0;
    bool done_ = false;
    qsizetype givenBack_ = 0;  // bytes from the start whose memory went back to the system
    QString buffer_;
};
