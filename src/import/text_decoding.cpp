#include "import/text_decoding.h"

#include <QIODevice>
#include <QStringDecoder>

#include <algorithm>
#include <iterator>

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

// No mark: UTF-8 when valid, otherwise Windows-1252.
QString DecodeUnmarked(QByteArrayView bytes, bool truncated)
{
    bool valid = true;
    QString text = DecodeUtf8(bytes, truncated, valid);
    if (valid)
        return text;
    return DecodeWindows1252(QByteArray::fromRawData(bytes.data(), bytes.size()));
}

}  // namespace

QString DecodeWindows1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : char16_t(b));
    }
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
