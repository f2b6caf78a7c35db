#pragma once
// Inside an .xlsx file: the zip archive, its parts and the few XML walks that the workbook reader
// and the cell rewriter share. Not for use outside src/platform.

#ifndef QVR_PLATFORM_INTERNAL
#error "for src/platform and its tests only"
#endif

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <pugixml.hpp>
#include <vector>

typedef struct zip zip_t;

namespace xlsx {

// How pugixml parses workbook XML: the defaults, plus text made only of blanks (a cell may hold
// just spaces).
constexpr unsigned ParseOptions = pugi::parse_default | pugi::parse_ws_pcdata;

// No part of a workbook we read may inflate beyond this.
constexpr qint64 MaxPartBytes = 256LL * 1024 * 1024;

// pugixml's tree costs tens of bytes per element and attribute on top of the text, so a small
// deflated part of nothing but tags would take gigabytes. No real part, row or string item that we
// build as one tree comes near this many tags and attributes.
constexpr qsizetype MaxTreeMarkup = 1 << 20;
// True when the text holds more '<' and '=' together than MaxTreeMarkup: too many for one tree.
bool TooLargeForTree(const char *text, size_t size);

// An open zip archive; closes (discarding changes) when destroyed. Every call that can fail returns
// false and, when `error` is not null, puts there the message the user sees.
class Archive {
public:
    Archive();
    ~Archive();
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;

    bool Open(const QString &fileName, bool forWriting, QString *error);
    bool Has(const QString &part) const;
    // The part's bytes, refused when it would inflate beyond MaxPartBytes. With a prefix of 0 or
    // more only that many first bytes are inflated (all of a shorter part).
    bool Read(const QString &part, QByteArray &data, QString *error, qint64 prefix = -1) const;
    // Replaces a part; the bytes must stay alive until Commit().
    bool Replace(const QString &part, const QByteArray &data, QString *error);
    // Writes the changed archive as a replacement of the file (the file a link leads to) and
    // closes it.
    bool Commit(QString *error);
    zip_t *handle() const { return zip_; }

private:
    zip_t *zip_ = nullptr;
    struct MemoryArchive;
    std::unique_ptr<MemoryArchive> memory_;  // the archive, when open for writing
    QString fileName_;
};

struct SheetEntry {
    QString name;
    QString part;  // such as "xl/worksheets/sheet1.xml"
};

// The workbook's sheets in tab order, and the shared strings part (empty when there is none).
bool ReadWorkbookParts(const Archive &archive, std::vector<SheetEntry> &sheets, QString &sharedStringsPart,
                       QString *error);

// A child element found inside a container element of a large XML text: [begin, end) spans the
// whole element, qualifiedName is its tag name with any prefix.
struct ElementSpan {
    qsizetype begin = 0, end = 0;
    QByteArray qualifiedName;
};

// Walks the children named `child` (local name) of the first element named `container`, one at a
// time, without building the whole document. `found` tells whether the container exists;
// containerEnd is where its closing tag (or the "/>" of an empty one) begins. The callback returns
// false to stop. False with an error when the text is not well-formed where it was read.
struct ContainerInfo {
    bool found = false;
    bool selfClosing = false;
    qsizetype contentBegin = 0, containerEnd = 0;
    QByteArray qualifiedName;
};
bool ForEachChild(const QByteArray &xml, const char *container, const char *child, ContainerInfo &info,
                  const std::function<bool(const ElementSpan &)> &visit, QString *error);

// The value of an attribute (by local name) in the start tag at xml[begin...]; empty when absent.
QByteArray StartTagAttribute(const QByteArray &xml, qsizetype begin, const char *localName);

QByteArray LocalName(const QByteArray &qualifiedName);
// Turns the _xHHHH_ escapes of spreadsheet text back into characters (the writer's side:
// xlsx_package_writer.h).
QString DecodeEscapes(const QString &text);
// "B7" into 1-based row and column; false when malformed.
bool ParseReference(const QByteArray &ref, int &row, int &col);

}  // namespace xlsx
