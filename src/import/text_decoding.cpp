#include "import/text_decoding.h"

#include <QIODevice>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <iterator>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// Windows-1252 bytes 0x80..0x9F; the five bytes the code page leaves undefined map to the C1
// control of the same value, as Windows itself does.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool StartsWith(const QByteArray &bytes, const char *mark, int n)
{
    return bytes.size() >= n && memcmp(bytes.constData(), mark, size_t(n)) == 0;
}

// Decodes with replacement of invalid sequences; `valid` tells whether there were none. With
// `truncated`, an incomplete sequence at the very end is dropped rather than counted as invalid.
QString DecodeUtf8(QByteArrayView bytes, bool truncated, bool &valid)
{
    const auto flags = truncated ? QStringConverter::Flag::ConvertInitialBom
                                 : QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;
    QStringDecoder decoder(QStringConverter::Utf8, flags);
    QString text = decoder.decode(bytes);
    valid = !decoder.hasError();
    return text;
}

QString DecodeUtf16(QByteArrayView bytes, QStringConverter::Encoding encoding)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QChar *AppendWindows1252(QByteArrayView bytes, QChar *out)
{
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : char16_t(b));
    }
    return out;
}

// UTF-8 into out; nullptr when the bytes are not valid UTF-8. With `truncated`, an incomplete
// sequence at their end is left out rather than held against them.
QChar *AppendUtf8(QByteArrayView bytes, bool truncated, QChar *out)
{
    const auto flags = truncated ? QStringConverter::Flag::ConvertInitialBom
                                 : QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;
    QStringDecoder decoder(QStringConverter::Utf8, flags);
    QChar *end = decoder.appendToBuffer(out, bytes);
    return decoder.hasError() ? nullptr : end;
}

// Bytes without a mark, line by line: a line that is valid UTF-8 is UTF-8, any other line
// Windows-1252, so one stray byte changes its own line only. Line ends (CR, LF) are ASCII either
// way. Needs room for bytes.size() + 1 characters at out; returns the end.
QChar *AppendUnmarked(QByteArrayView bytes, bool truncated, QChar *out)
{
    // Nearly every file is valid UTF-8 throughout: one pass decides that.
    if (QChar *end = AppendUtf8(bytes, truncated, out))
        return end;
    const char *b = bytes.data();
    const char *e = b + bytes.size();
    while (b < e) {
        const char *lineEnd = b;
        while (lineEnd < e && *lineEnd != '\r' && *lineEnd != '\n')
            ++lineEnd;
        const QByteArrayView line(b, lineEnd - b);
        QChar *end = AppendUtf8(line, truncated && lineEnd == e, out);
        out = end ? end : AppendWindows1252(line, out);
        for (b = lineEnd; b < e && (*b == '\r' || *b == '\n'); ++b)
            *out++ = QChar(char16_t(*b));
    }
    return out;
}

QString DecodeUnmarked(QByteArrayView bytes, bool truncated)
{
    QString text(bytes.size() + 1, Qt::Uninitialized);
    const QChar *end = AppendUnmarked(bytes, truncated, text.data());
    text.truncate(end - text.constData());
    return text;
}

}  // namespace

QString DecodeWindows1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    AppendWindows1252(bytes, text.data());
    return text;
}

bool EncodeWindows1252(QStringView text, QByteArray &bytes)
{
    bytes.resize(text.size());
    char *out = bytes.data();
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            *out++ = char(c);
            continue;
        }
        // Linear search is fine: 32 entries, and text beyond Latin-1 is rare.
        const char16_t *hit = std::find(std::begin(Cp1252High), std::end(Cp1252High), c);
        if (hit == std::end(Cp1252High))
            return false;
        *out++ = char(0x80 + (hit - Cp1252High));
    }
    return true;
}

QString DecodeInputText(const QByteArray &bytes)
{
    const QByteArrayView view(bytes);
    if (StartsWith(bytes, "\xEF\xBB\xBF", 3)) {
        bool valid = true;  // a marked file stays UTF-8; invalid sequences are replaced
        return DecodeUtf8(view.sliced(3), false, valid);
    }
    if (StartsWith(bytes, "\xFF\xFE", 2))
        return DecodeUtf16(view.sliced(2), QStringConverter::Utf16LE);
    if (StartsWith(bytes, "\xFE\xFF", 2))
        return DecodeUtf16(view.sliced(2), QStringConverter::Utf16BE);
    return DecodeUnmarked(view, false);
}

QString ReadStreamText(QIODevice &stream)
{
    return DecodeInputText(stream.readAll());
}

QString DecodeRecognitionText(const QByteArray &bytes, bool truncated)
{
    const QByteArrayView view(bytes);
    if (StartsWith(bytes, "\xEF\xBB\xBF", 3)) {
        bool valid = true;
        return DecodeWindows1252(bytes.first(3)) + DecodeUtf8(view.sliced(3), truncated, valid);
    }
    return DecodeUnmarked(view, truncated);
}

InputTextPieces::InputTextPieces(QByteArray bytes, qsizetype pieceBytes) : bytes_(std::move(bytes))
{
    if (StartsWith(bytes_, "\xEF\xBB\xBF", 3)) {
        start_ = 3;
    } else if (StartsWith(bytes_, "\xFF\xFE", 2)) {
        encoding_ = Encoding::Utf16LE;
        start_ = 2;
        unitBytes_ = 2;
    } else if (StartsWith(bytes_, "\xFE\xFF", 2)) {
        encoding_ = Encoding::Utf16BE;
        start_ = 2;
        unitBytes_ = 2;
    } else {
        encoding_ = Encoding::Unmarked;
    }
    units_ = (bytes_.size() - start_) / unitBytes_;
    pieceUnits_ = std::max<qsizetype>(1, pieceBytes / unitBytes_);
}

bool InputTextPieces::IsLineEndAt(qsizetype unit) const
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes_.constData()) + start_;
    char16_t c;
    switch (encoding_) {
    case Encoding::Utf16LE: c = char16_t(b[2 * unit] | (b[2 * unit + 1] << 8)); break;
    case Encoding::Utf16BE: c = char16_t((b[2 * unit] << 8) | b[2 * unit + 1]); break;
    default: c = b[unit]; break;
    }
    return c == u'\r' || c == u'\n';
}

// Where the piece that starts at `from` ends: behind the first whole run of line ends at or after
// the piece size. Cutting behind an ASCII character also keeps every UTF-8 and UTF-16 sequence whole,
// so the pieces decode exactly as the whole text does.
qsizetype InputTextPieces::CutAfter(qsizetype from) const
{
    qsizetype q = std::min(from + pieceUnits_ - 1, units_);
    while (q < units_ && !IsLineEndAt(q))
        ++q;
    while (q < units_ && IsLineEndAt(q))
        ++q;
    return q;
}

void InputTextPieces::DecodeRange(qsizetype from, qsizetype to, QStringView &piece)
{
    // The last piece takes an odd byte that is left over after the last whole UTF-16 unit.
    const qsizetype byteEnd = to == units_ ? bytes_.size() : start_ + to * unitBytes_;
    const QByteArrayView in(bytes_.constData() + start_ + from * unitBytes_, byteEnd - (start_ + from * unitBytes_));
    if (encoding_ == Encoding::Unmarked) {
        // A piece ends behind a line end, so its lines are the file's lines.
        if (buffer_.size() < in.size() + 1)
            buffer_.resize(in.size() + 1);
        const QChar *end = AppendUnmarked(in, false, buffer_.data());
        piece = QStringView(buffer_.constData(), end);
        return;
    }
    const QStringConverter::Encoding e = encoding_ == Encoding::Utf8      ? QStringConverter::Utf8
                                         : encoding_ == Encoding::Utf16LE ? QStringConverter::Utf16LE
                                                                          : QStringConverter::Utf16BE;
    QStringDecoder decoder(e, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const qsizetype space = decoder.requiredSpace(in.size());
    if (buffer_.size() < space)
        buffer_.resize(space);
    const QChar *end = decoder.appendToBuffer(buffer_.data(), in);
    piece = QStringView(buffer_.constData(), end);
}

void InputTextPieces::GiveBackBytesBefore(qsizetype byteOffset)
{
#if defined(Q_OS_LINUX)
    // Never the bytes of a copy that someone else still reads.
    if (!bytes_.isDetached())
        return;
    static const quintptr pageSize = quintptr(sysconf(_SC_PAGESIZE));
    const quintptr data = quintptr(bytes_.constData());
    const quintptr first = (data + givenBack_ + pageSize - 1) & ~(pageSize - 1);
    const quintptr last = (data + byteOffset) & ~(pageSize - 1);  // pages wholly before the offset
    if (last > first && madvise(reinterpret_cast<void *>(first), last - first, MADV_DONTNEED) == 0)
        givenBack_ = qsizetype(last - data);
#else
    Q_UNUSED(byteOffset);
#endif
}

bool InputTextPieces::Next(QStringView &piece)
{
    GiveBackBytesBefore(start_ + next_ * unitBytes_);  // the pieces handed out before are done with
    while (!done_) {
        const qsizetype to = CutAfter(next_);
        DecodeRange(next_, to, piece);
        next_ = to;
        done_ = to == units_;
        if (!piece.isEmpty())
            return true;
    }
    return false;
}

namespace {

// std::count's 64-bit tally per byte keeps it from vectorising well: count in 8-bit tallies over
// blocks short enough that none overflows.
qsizetype CountByte(const QByteArray &bytes, char byte)
{
    constexpr qsizetype Block = 255;
    const char *p = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype total = 0;
    qsizetype i = 0;
    for (; i + Block <= size; i += Block) {
        quint8 tally = 0;
        for (qsizetype k = 0; k < Block; ++k)
            tally += quint8(p[i + k] == byte);
        total += tally;
    }
    for (; i < size; ++i)
        total += p[i] == byte;
    return total;
}

}  // namespace

qsizetype InputTextPieces::EstimatedLines() const
{
    const qsizetype lf = CountByte(bytes_, '\n');
    return lf > 0 ? lf : CountByte(bytes_, '\r');
}

void InputTextPieces::Release()
{
    bytes_ = QByteArray();
    buffer_ = QString();
    done_ = true;
}
