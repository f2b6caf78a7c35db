#pragma once
// Decoding of input files. A byte-order mark (UTF-8, UTF-16 LE, UTF-16 BE) selects the encoding and
// is skipped. Without a mark the bytes are UTF-8 when they are valid UTF-8 (real downloads are UTF-8
// without a mark), otherwise Windows-1252. Invalid sequences never fail: they become U+FFFD.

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
