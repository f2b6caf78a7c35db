/*
 * Reads and rewrites the parts of a zipped spreadsheet workbook through libzip, and scans large
 * worksheet XML without building a tree. Archive opens a file read-only straight from disk or, for
 * writing, loads it whole into a MemoryArchive whose callback lets libzip read the old bytes and
 * write new ones. Replace swaps a part's bytes, and Commit closes libzip and then writes the
 * changed bytes through a ReplacementFile. ReadWorkbookParts follows relationships from the
 * package root to the workbook part and on to its sheets and shared strings, parsing those small
 * parts with pugixml once TooLargeForTree has counted their markup. ForEachChild,
 * StartTagAttribute, ParseReference and DecodeEscapes work on raw bytes by offset instead.
 */
#include "platform/internal/xlsx_package.h"

#include "platform/replacement_file.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace xlsx {

namespace {

// Stores the message only when the caller passed somewhere to put it, and always returns false, so
// callers can write "return fail(...)".
bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// The zip_error_t is set up and finished within the call, so only the copied text leaves it.
QString zipErrorText(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&e));
    zip_error_fini(&e);
    return text;
}

bool isSpace(char c)
{
    // Only the four XML whitespace characters count; any other control character is treated as
    // part of a name.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isNameEnd(char c)
{
    // A name ends at whitespace, at the "/" of "/>", or at ">".
    return isSpace(c) || c == '/' || c == '>';
}

// The index of the '>' that ends the tag beginning at xml[lt] == '<', quotes respected; -1 if none.
qsizetype tagEnd(const QByteArray &xml, qsizetype lt)
{
    // Holds the quote character of the attribute value being read, or 0 outside one, so the '>' in
    // a="1>2" does not end the tag.
    char quote = 0;
    for (qsizetype i = lt + 1; i < xml.size(); ++i) {
        const char c = xml[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return -1;
}

// Past a comment, processing instruction or CDATA section at xml[lt]; lt itself when none; -1 when
// it is not closed or is a document type declaration (which we never accept).
qsizetype skipSpecial(const QByteArray &xml, qsizetype lt)
{
    // Searches from lt + 2, past the opening "<!" or "<?", and returns the index just past the
    // closing text.
    auto after = [&](const char *close) -> qsizetype {
        const qsizetype at = xml.indexOf(close, lt + 2);
        return at < 0 ? -1 : at + qsizetype(std::strlen(close));
    };
    // "<!--" and "<![CDATA[" must be tested before the bare "<!" check, which would otherwise
    // reject them along with declarations.
    if (xml.mid(lt, 4) == "<!--")
        return after("-->");
    if (xml.mid(lt, 9) == "<![CDATA[")
        return after("]]>");
    if (xml.mid(lt, 2) == "<?")
        return after("?>");
    if (xml.mid(lt, 2) == "<!")
        return -1;
    // Returning lt itself tells nextTag that this is an ordinary start or end tag.
    return lt;
}

QByteArray readName(const QByteArray &xml, qsizetype from)
{
    // Stops at whitespace, "/", ">" or the end of the data; an empty result means no name follows
    // from.
    qsizetype e = from;
    while (e < xml.size() && !isNameEnd(xml[e]))
        ++e;
    return xml.mid(from, e - from);
}

QString resolveTarget(const QString &sourceDir, const QString &target)
{
    // A target starting with "/" is taken from the package root, without the slash, to match zip
    // entry names. Any other target is relative to the source part's folder. For example, "xl" and
    // "worksheets/sheet1.xml" give "xl/worksheets/sheet1.xml", and "../x.xml" from "xl/worksheets"
    // cleans to "xl/x.xml".
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(sourceDir.isEmpty() ? target : sourceDir + u'/' + target);
}

// Counts the part's markup with TooLargeForTree before parsing, so an oversized part is refused
// before pugixml builds any tree; both failures leave a message that names the part.
bool loadSmallXml(const Archive &archive, const QString &part, pugi::xml_document &doc, QString *error)
{
    QByteArray data;
    if (!archive.Read(part, data, error))
        return false;
    if (TooLargeForTree(data.constData(), size_t(data.size()))) {
        return fail(error, QStringLiteral("The part %1 of the workbook holds more elements than any workbook needs.").arg(part));
    }
    const pugi::xml_parse_result result = doc.load_buffer(data.constData(), size_t(data.size()));
    if (!result) {
        return fail(error, QStringLiteral("The part %1 of the workbook is not well-formed XML (%2).")
                               .arg(part, QString::fromUtf8(result.description())));
    }
    return true;
}

// Matches on the local name, so "x:sheets" is found as "sheets"; when there is no match it returns
// a null node, whose children() is empty.
pugi::xml_node childByLocalName(pugi::xml_node parent, const char *local)
{
    for (pugi::xml_node n : parent.children())
        if (n.type() == pugi::node_element && LocalName(n.name()) == local)
            return n;
    return pugi::xml_node();
}

// Relationship id -> (type, resolved target) of a part's .rels file.
struct Relationship {
    // target has already been resolved against the source part's folder by resolveTarget.
    QString id, type, target;
};

bool readRelationships(const Archive &archive, const QString &part, std::vector<Relationship> &rels,
                       QString *error)
{
    // The rels of "xl/workbook.xml" are in "xl/_rels/workbook.xml.rels". For the empty name used
    // for the package root, slash is -1 and the name becomes "_rels/.rels".
    const qsizetype slash = part.lastIndexOf(u'/');
    const QString dir = slash < 0 ? QString() : part.left(slash);
    const QString relsPart = (dir.isEmpty() ? QString() : dir + u'/') + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
    // A part without a rels file has no relationships, which is not an error; rels is appended to,
    // not cleared.
    if (!archive.Has(relsPart))
        return true;
    pugi::xml_document doc;
    if (!loadSmallXml(archive, relsPart, doc, error))
        return false;
    pugi::xml_node root = doc.document_element();
    for (pugi::xml_node n : root.children()) {
        if (n.type() != pugi::node_element || LocalName(n.name()) != "Relationship")
            continue;
        // External targets point outside the package, so they name no part here.
        if (QString::fromUtf8(n.attribute("TargetMode").value()) == QLatin1String("External"))
            continue;
        rels.push_back({QString::fromUtf8(n.attribute("Id").value()), QString::fromUtf8(n.attribute("Type").value()),
                        resolveTarget(dir, QString::fromUtf8(n.attribute("Target").value()))});
    }
    return true;
}

}  // namespace

// --- Archive

// An archive held in memory for libzip to read and to write anew; the new bytes replace the old
// when libzip commits them.
struct Archive::MemoryArchive {
    // bytes is the archive libzip reads and, after a commit, the new archive; written collects
    // libzip's output between begin and commit. readAt and writeAt are the positions within each.
    QByteArray bytes, written;
    qint64 readAt = 0, writeAt = 0;
    // The error reported to libzip through ZIP_SOURCE_ERROR; it is set up and finished with the
    // object, and this is why copying is deleted.
    zip_error_t error;
    MemoryArchive() { zip_error_init(&error); }
    ~MemoryArchive() { zip_error_fini(&error); }
    MemoryArchive(const MemoryArchive &) = delete;
    MemoryArchive &operator=(const MemoryArchive &) = delete;
    static zip_int64_t Callback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command);
};

// Reads are served from bytes, while writes go to written and become bytes only at
// ZIP_SOURCE_COMMIT_WRITE, so a rollback or a close that fails leaves the old archive intact.
zip_int64_t Archive::MemoryArchive::Callback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto &m = *static_cast<MemoryArchive *>(state);
    const auto copyOut = [&](qint64 &position) {
        // Copies at most length bytes and advances the position; at or past the end it returns 0,
        // which libzip reads as end of data. With 10 bytes and position 8, a request for 4 copies
        // 2.
        const qint64 n = std::min<qint64>(qint64(length), m.bytes.size() - position);
        if (n <= 0)
            return zip_int64_t(0);
        std::memcpy(data, m.bytes.constData() + position, size_t(n));
        position += n;
        return zip_int64_t(n);
    };
    switch (command) {
    case ZIP_SOURCE_OPEN:
        // Each open starts reading again from the beginning.
        m.readAt = 0;
        return 0;
    case ZIP_SOURCE_READ:
        return copyOut(m.readAt);
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:  // the state belongs to the Archive
    case ZIP_SOURCE_REMOVE:
        return 0;
    case ZIP_SOURCE_STAT: {
        // ZIP_SOURCE_GET_ARGS returns null and sets m.error when length is too small for a
        // zip_stat_t, which is reported as -1.
        auto *st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &m.error);
        if (!st)
            return -1;
        zip_stat_init(st);
        // Only the size is known; the valid bits tell libzip to ignore the other fields.
        st->size = zip_uint64_t(m.bytes.size());
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&m.error, data, length);
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_SEEK_WRITE: {
        // One case serves both seeks: the read seek moves readAt within bytes, and the write seek
        // moves writeAt within written. zip_source_seek_compute_offset turns the whence and offset
        // in data into an absolute position, and fails when that position falls outside the data.
        const bool writing = command == ZIP_SOURCE_SEEK_WRITE;
        qint64 &position = writing ? m.writeAt : m.readAt;
        const qint64 size = writing ? m.written.size() : m.bytes.size();
        const zip_int64_t to = zip_source_seek_compute_offset(zip_uint64_t(position), zip_uint64_t(size), data, length, &m.error);
        if (to < 0)
            return -1;
        position = to;
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return m.readAt;
    case ZIP_SOURCE_TELL_WRITE:
        return m.writeAt;
    case ZIP_SOURCE_BEGIN_WRITE:
    case ZIP_SOURCE_ROLLBACK_WRITE:
        // Begin and rollback both start from an empty written, so an abandoned write leaves
        // nothing behind for the next one.
        m.written.clear();
        m.writeAt = 0;
        return 0;
    case ZIP_SOURCE_WRITE: {
        // A write past the current end grows written first, while a write after a backward
        // SEEK_WRITE overwrites in place.
        if (m.writeAt + qint64(length) > m.written.size())
            m.written.resize(m.writeAt + qsizetype(length));
        std::memcpy(m.written.data() + m.writeAt, data, size_t(length));
        m.writeAt += qint64(length);
        return zip_int64_t(length);
    }
    case ZIP_SOURCE_COMMIT_WRITE:
        // The written bytes become the archive, and written is left empty.
        m.bytes = std::exchange(m.written, QByteArray());
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // Lists each command handled above, which tells libzip the source can be both read and
        // rewritten; -1 ends the list.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                              ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
                                              ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_REMOVE, -1);
    default:
        zip_error_set(&m.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

Archive::Archive() = default;

// zip_discard closes without writing, so an archive that was never committed, or whose commit
// failed, leaves the file untouched.
Archive::~Archive()
{
    if (zip_)
        zip_discard(zip_);
}

bool Archive::Open(const QString &fileName, bool forWriting, QString *error)
{
    // Kept for every later message and as the destination Commit writes to.
    fileName_ = fileName;
    int code = 0;
    if (!forWriting) {
        zip_ = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &code);
    } else {
        // Changed in memory and saved through a replacement file: libzip's own temporary file
        // beside the workbook would outlive a crash.
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return fail(error, QStringLiteral("Could not open \"%1\": %2.").arg(fileName, file.errorString()));
        // The file must be held whole in memory, so one larger than MaxPartBytes is refused before
        // reading.
        if (file.size() > MaxPartBytes)
            return fail(error, QStringLiteral("\"%1\" is too large to be changed in place.").arg(fileName));
        // memory_ is owned by the Archive, so the state handed to the callback lives as long as
        // zip_ does.
        memory_ = std::make_unique<MemoryArchive>();
        memory_->bytes = file.readAll();
        zip_error_t zipError;
        zip_error_init(&zipError);
        if (zip_source_t *source = zip_source_function_create(MemoryArchive::Callback, memory_.get(), &zipError)) {
            zip_ = zip_open_from_source(source, 0, &zipError);
            // On failure libzip leaves the source with the caller, so it is freed here; on success
            // zip_ owns it.
            if (!zip_)
                zip_source_free(source);
        }
        // The code is taken from zipError whether the source could not be made or the archive
        // could not be opened, so both share the messages below.
        code = zip_error_code_zip(&zipError);
        zip_error_fini(&zipError);
    }
    if (!zip_) {
        // Not a zip, or an inconsistent one, is reported as damaged or not a workbook; other codes
        // report libzip's text.
        if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS)
            return fail(error, QStringLiteral("\"%1\" is not a workbook or is damaged (%2).").arg(fileName, zipErrorText(code)));
        return fail(error, QStringLiteral("Could not open \"%1\": %2.").arg(fileName, zipErrorText(code)));
    }
    return true;
}

bool Archive::Has(const QString &part) const
{
    // Names are matched ignoring case; the result is also false when no archive is open.
    return zip_ && zip_name_locate(zip_, part.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

// Reads the whole part, or with prefix >= 0 only its first prefix bytes, into data, which is left
// empty on every failure. The size recorded in the archive is checked first and used to reserve
// space. For example, prefix 100 on a 1000-byte part stops the loop once 100 bytes are in data.
bool Archive::Read(const QString &part, QByteArray &data, QString *error, qint64 prefix) const
{
    data.clear();
    const zip_int64_t index = zip_name_locate(zip_, part.toUtf8().constData(), ZIP_FL_NOCASE);
    if (index < 0) {
        return fail(error, QStringLiteral("The workbook \"%1\" lacks its part %2.").arg(fileName_, part));
    }
    const QString tooLarge = QStringLiteral("The part %1 of \"%2\" would take more than 256 MB; the workbook "
                                            "is refused.")
                                 .arg(part, fileName_);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip_, zip_uint64_t(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
        if (st.size > zip_uint64_t(MaxPartBytes)) {
            return fail(error, tooLarge);
        }
        // With a prefix, no more than prefix bytes are reserved.
        data.reserve(qsizetype(prefix >= 0 ? std::min<zip_uint64_t>(st.size, zip_uint64_t(prefix)) : st.size));
    }
    zip_file_t *file = zip_fopen_index(zip_, zip_uint64_t(index), 0);
    if (!file) {
        return fail(error, QStringLiteral("Could not read the part %1 of \"%2\": %3.")
                               .arg(part, fileName_, QString::fromUtf8(zip_strerror(zip_))));
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        // wanted shrinks as data fills up: with prefix 70000, the first read asks for 65536 bytes
        // and the next for 4464.
        const qint64 wanted = prefix >= 0 ? std::min<qint64>(qint64(sizeof buffer), prefix - data.size()) : qint64(sizeof buffer);
        if (wanted <= 0)
            break;
        const zip_int64_t n = zip_fread(file, buffer, zip_uint64_t(wanted));
        if (n < 0) {
            fail(error, QStringLiteral("Could not read the part %1 of \"%2\": %3.")
                            .arg(part, fileName_, QString::fromUtf8(zip_file_strerror(file))));
            ok = false;
            break;
        }
        // A read of 0 means the part has ended.
        if (n == 0)
            break;
        if (data.size() + n > MaxPartBytes) {  // the sizes in the archive may lie
            fail(error, tooLarge);
            ok = false;
            break;
        }
        data.append(buffer, qsizetype(n));
    }
    // Reached on every way out of the loop, so the file is always closed.
    zip_fclose(file);
    if (!ok)
        data.clear();
    return ok;
}

bool Archive::Replace(const QString &part, const QByteArray &data, QString *error)
{
    // zip_source_buffer with freep 0 takes no ownership and reads data later, when zip_close
    // writes the archive, so the caller's buffer must stay alive and unchanged until Commit.
    const zip_int64_t index = zip_name_locate(zip_, part.toUtf8().constData(), ZIP_FL_NOCASE);
    zip_source_t *source = zip_source_buffer(zip_, data.constData(), zip_uint64_t(data.size()), 0);
    // A missing part or a failed replace frees the source made above, since only a successful
    // zip_file_replace hands it to the archive.
    if (index < 0 || !source || zip_file_replace(zip_, zip_uint64_t(index), source, 0) < 0) {
        if (source)
            zip_source_free(source);
        return fail(error, QStringLiteral("Could not replace the part %1 of \"%2\": %3.")
                               .arg(part, fileName_, QString::fromUtf8(zip_strerror(zip_))));
    }
    return true;
}

bool Archive::Commit(QString *error)
{
    // On failure the destructor discards the changes; the file stays as it was.
    if (zip_close(zip_) < 0)
        return fail(error, QStringLiteral("Could not save \"%1\": %2.").arg(fileName_, QString::fromUtf8(zip_strerror(zip_))));
    // libzip freed zip_ on a successful close, so it is cleared and the destructor does not
    // discard it.
    zip_ = nullptr;
    // A read-only archive has nothing more to write. For a memory archive, the close wrote through
    // the callback into memory_->bytes, which still has to reach the file.
    if (!memory_)
        return true;
    const QByteArray &changed = memory_->bytes;
    ReplacementFile file(fileName_);
    int errorNumber = 0;
    QString reason;
    // The reason comes from the first step that fails: the replacement file not opening, a failed
    // write with its errno text, or the replacement's own Commit.
    if (!file.IsOpen())
        reason = file.ErrorString();
    else if (!WriteAllTo(file.Descriptor(), changed.constData(), changed.size(), errorNumber))
        reason = QString::fromLocal8Bit(std::strerror(errorNumber));
    else if (file.Commit(&reason))
        return true;
    return fail(error, QStringLiteral("Could not save \"%1\": %2.").arg(fileName_, reason));
}

// --- Workbook structure

bool ReadWorkbookParts(const Archive &archive, std::vector<SheetEntry> &sheets, QString &sharedStringsPart,
                       QString *error)
{
    // Both outputs are cleared first, so nothing from an earlier call remains.
    sheets.clear();
    sharedStringsPart.clear();
    QString workbookPart;
    std::vector<Relationship> rootRels;
    // The empty part name reads the package root's relationships. The last "officeDocument"
    // relationship names the workbook, with "xl/workbook.xml" as the fallback.
    if (!readRelationships(archive, QString(), rootRels, error))
        return false;
    for (const Relationship &r : rootRels)
        if (r.type.endsWith(QLatin1String("/officeDocument")))
            workbookPart = r.target;
    if (workbookPart.isEmpty())
        workbookPart = QStringLiteral("xl/workbook.xml");
    if (!archive.Has(workbookPart)) {
        return fail(error, QStringLiteral("The file is not a spreadsheet workbook: it has no %1.").arg(workbookPart));
    }
    pugi::xml_document doc;
    if (!loadSmallXml(archive, workbookPart, doc, error))
        return false;
    std::vector<Relationship> rels;
    if (!readRelationships(archive, workbookPart, rels, error))
        return false;
    // The last sharedStrings relationship wins; without one, the conventional path is used only
    // when that part exists, and otherwise the name stays empty.
    for (const Relationship &r : rels)
        if (r.type.endsWith(QLatin1String("/sharedStrings")))
            sharedStringsPart = r.target;
    if (sharedStringsPart.isEmpty() && archive.Has(QStringLiteral("xl/sharedStrings.xml")))
        sharedStringsPart = QStringLiteral("xl/sharedStrings.xml");

    // Looked up by id, not by a walk per sheet: thousands of sheets must not cost millions of steps.
    QHash<QString, QString> targetById;
    targetById.reserve(qsizetype(rels.size()));
    for (const Relationship &r : rels)
        targetById.insert(r.id, r.target);  // of a repeated id, the last one counts

    // Without a "sheets" element, childByLocalName returns a null node, the loop visits nothing,
    // and the workbook fails below as listing no sheets.
    const pugi::xml_node sheetList = childByLocalName(doc.document_element(), "sheets");
    for (pugi::xml_node s : sheetList.children()) {
        if (s.type() != pugi::node_element || LocalName(s.name()) != "sheet")
            continue;
        QString relId;
        // The relationship id is found by local name among prefixed attributes only, so
        // r:id="rId3" gives "rId3" while a plain "id" attribute is ignored.
        for (pugi::xml_attribute a : s.attributes()) {
            const QByteArray qn(a.name());
            if (qn.contains(':') && LocalName(qn) == "id")
                relId = QString::fromUtf8(a.value());
        }
        SheetEntry entry;
        entry.name = QString::fromUtf8(s.attribute("name").value());
        // An id with no matching relationship leaves part empty, and the sheet is kept with its
        // name.
        entry.part = targetById.value(relId);
        sheets.push_back(entry);
    }
    if (sheets.empty()) {
        return fail(error, QStringLiteral("The workbook lists no sheets."));
    }
    return true;
}

// --- XML walks

bool TooLargeForTree(const char *text, size_t size)
{
    // Counts each '<' and '=' as a bound on the elements and attributes a tree would hold, and
    // stops as soon as the count passes MaxTreeMarkup instead of scanning a huge part to its end.
    qsizetype markup = 0;
    for (const char *p = text, *end = text + size; p < end; ++p) {
        if ((*p == '<' || *p == '=') && ++markup > MaxTreeMarkup)
            return true;
    }
    return false;
}

QByteArray LocalName(const QByteArray &qualifiedName)
{
    // Only the first colon splits: "x:c" gives "c", and a name without a colon is returned whole.
    const qsizetype colon = qualifiedName.indexOf(':');
    return colon < 0 ? qualifiedName : qualifiedName.mid(colon + 1);
}

namespace {

// None means no '<' is left. Malformed means an unclosed tag, comment, instruction or CDATA
// section, or a "<!" declaration.
enum class TagScan { Found,
                     None,
                     Malformed };

// The next start or end tag from pos, past comments and processing instructions: xml[lt] is its
// '<' and xml[gt] its '>'.
TagScan nextTag(const QByteArray &xml, qsizetype pos, qsizetype &lt, qsizetype &gt)
{
    // Comments, processing instructions and CDATA sections are stepped over whole, so a '<' inside
    // them is never taken for a tag.
    for (;;) {
        lt = xml.indexOf('<', pos);
        if (lt < 0)
            return TagScan::None;
        const qsizetype skipped = skipSpecial(xml, lt);
        if (skipped < 0)
            return TagScan::Malformed;
        if (skipped == lt)
            break;
        pos = skipped;
    }
    gt = tagEnd(xml, lt);
    return gt < 0 ? TagScan::Malformed : TagScan::Found;
}

}  // namespace

// Finds the first element whose local name is container, then hands visit each direct child whose
// local name is child, as an ElementSpan from its '<' to just past its end. A child's content is
// never scanned for tags: its end comes from searching for "</" plus its qualified name. When
// visit returns false the walk stops with success, and info.containerEnd keeps its default.
bool ForEachChild(const QByteArray &xml, const char *container, const char *child, ContainerInfo &info,
                  const std::function<bool(const ElementSpan &)> &visit, QString *error)
{
    info = ContainerInfo();
    const auto malformed = [error] { return fail(error, QStringLiteral("is not well-formed XML")); };
    // Find the container's start tag.
    qsizetype pos = 0, lt = 0, gt = 0;
    for (;;) {
        const TagScan scan = nextTag(xml, pos, lt, gt);
        if (scan == TagScan::None) {
            // No container at all is still success, with info.found false.
            return true;  // no container
        }
        if (scan == TagScan::Malformed)
            return malformed();
        pos = gt + 1;
        // End tags are passed over while looking for the container.
        if (xml[lt + 1] == '/')
            continue;
        const QByteArray name = readName(xml, lt + 1);
        if (LocalName(name) != container)
            continue;
        info.found = true;
        info.qualifiedName = name;
        // A self-closing container has no children. For "<sheetData/>" at offset 0, gt is 11,
        // contentBegin 12 and containerEnd 10.
        info.selfClosing = xml[gt - 1] == '/';
        info.contentBegin = gt + 1;
        if (info.selfClosing) {
            info.containerEnd = gt - 1;
            return true;
        }
        break;
    }
    // Its children, one element at a time.
    for (;;) {
        // Running out of tags before the container's end tag makes an unclosed container
        // malformed.
        if (nextTag(xml, pos, lt, gt) != TagScan::Found)
            return malformed();
        if (xml[lt + 1] == '/') {
            // Children are skipped whole, so the first end tag met here must be the container's,
            // compared with its full qualified name including any prefix.
            if (readName(xml, lt + 2) != info.qualifiedName)
                return malformed();
            info.containerEnd = lt;
            return true;
        }
        ElementSpan span;
        span.begin = lt;
        span.qualifiedName = readName(xml, lt + 1);
        // A '<' followed directly by whitespace or '>' has an empty name.
        if (span.qualifiedName.isEmpty())
            return malformed();
        if (xml[gt - 1] == '/') {
            span.end = gt + 1;
        } else {
            const QByteArray close = "</" + span.qualifiedName;
            qsizetype at = gt + 1;
            for (;;) {
                at = xml.indexOf(close, at);
                if (at < 0)
                    return malformed();
                qsizetype e = at + close.size();
                while (e < xml.size() && isSpace(xml[e]))
                    ++e;
                // Whitespace may come before the '>'. "</c" also matches the start of "</cx>", but
                // there the next character is not '>', so the search goes on.
                if (e < xml.size() && xml[e] == '>') {
                    span.end = e + 1;
                    break;
                }
                at = e;  // a longer name with the same beginning
            }
        }
        // Children with other names are stepped over, and only matching ones reach visit.
        if (LocalName(span.qualifiedName) == child && !visit(span)) {
            return true;
        }
        pos = span.end;
    }
}

// Returns the raw value of the first attribute whose local name is localName; localName "r" on <c
// r="B7" t="s"> gives "B7". Entities are not decoded. An empty result covers a missing attribute,
// an empty value and a tag cut short.
QByteArray StartTagAttribute(const QByteArray &xml, qsizetype begin, const char *localName)
{
    // Starts after the '<' and the element name.
    qsizetype i = begin + 1;
    while (i < xml.size() && !isNameEnd(xml[i]))
        ++i;
    for (;;) {
        while (i < xml.size() && isSpace(xml[i]))
            ++i;
        if (i >= xml.size() || xml[i] == '>' || xml[i] == '/')
            return QByteArray();
        const qsizetype nameBegin = i;
        while (i < xml.size() && xml[i] != '=' && !isSpace(xml[i]) && xml[i] != '>')
            ++i;
        const QByteArray name = xml.mid(nameBegin, i - nameBegin);
        // Whitespace and '=' between the name and its value are skipped together.
        while (i < xml.size() && (isSpace(xml[i]) || xml[i] == '='))
            ++i;
        if (i >= xml.size() || (xml[i] != '"' && xml[i] != '\''))
            return QByteArray();
        const char quote = xml[i];
        const qsizetype valueEnd = xml.indexOf(quote, i + 1);
        if (valueEnd < 0)
            return QByteArray();
        if (LocalName(name) == localName)
            return xml.mid(i + 1, valueEnd - i - 1);
        i = valueEnd + 1;
    }
}

// Parses an A1-style reference such as "B7" into row 7 and column 2, with letters in either case.
// Columns count from A = 1, so "AA" is 26 + 1 = 27. At most four letters and nine digits are read,
// so both fit in an int. Leftovers such as "$B$7" or "B7:C9", or a missing half, fail and leave
// row and col untouched.
bool ParseReference(const QByteArray &ref, int &row, int &col)
{
    qsizetype i = 0;
    qint64 c = 0, r = 0;
    while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z')) && i < 4) {
        // Clearing bit 0x20 folds lowercase ASCII to uppercase, so 'b' and 'B' both count 2.
        c = c * 26 + ((ref[i] & ~0x20) - 'A' + 1);
        ++i;
    }
    // digits holds the number of letters read, which is where the number part begins.
    const qsizetype digits = i;
    while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9' && i - digits < 9) {
        r = r * 10 + (ref[i] - '0');
        ++i;
    }
    if (digits == 0 || i == digits || i != ref.size())
        return false;
    row = int(r);
    col = int(c);
    return true;
}

namespace {
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

// Needs seven units, "_x", four hex digits in either case, then "_"; "_x0041_" gives 0x41.
bool escapeAt(const QString &t, qsizetype i, char16_t &value)
{
    if (i + 7 > t.size() || t[i] != u'_' || t[i + 1] != u'x' || t[i + 6] != u'_')
        return false;
    int v = 0;
    for (int k = 2; k < 6; ++k) {
        const int h = hexValue(t[i + k]);
        if (h < 0)
            return false;
        v = v * 16 + h;
    }
    value = char16_t(v);
    return true;
}
}  // namespace

// Each "_xHHHH_" becomes the UTF-16 unit it names, and all other text, including a lone "_x", is
// kept. Decoded output is not scanned again, so "_x005F_x0041_" gives "_x0041_" rather than "A".
QString DecodeEscapes(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        char16_t v;
        if (escapeAt(text, i, v)) {
            out.append(QChar(v));
            i += 7;
        } else {
            out.append(text[i++]);
        }
    }
    return out;
}

}  // namespace xlsx
