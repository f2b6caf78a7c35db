/*
 * Writes a ZIP archive whose entries are raw-deflated as they are fed, so no entry is ever held
 * whole in memory. Open must come first. BeginEntry emits the entry's local header, PutLarge fills
 * the input buffer, and DeflateInput compresses it into the output buffer, which FlushOut passes
 * on. EndEntry then patches the CRC and sizes into the header through WriteAt, and Finish writes
 * the central directory and end records, switching to Zip64 fields where values outgrow 32 bits.
 * BeginPiece and EndPiece deflate a separate run into an unnamed temporary file or memory, and
 * PutPiece splices that run into the open entry, merging its CRC. Only the first error is kept.
 */
#include "platform/internal/zip_writer.h"

#include "platform/text_writer.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <unistd.h>
#include <zlib.h>

namespace {

// Test hook: when set, FlushOut uses it instead of ::write, but only for piece-file writes, so
// tests can make the temporary file fail.
PieceFileWrite pieceFileWrite = nullptr;

// A new file in the folder that no name leads to: made so where the file system can, else named
// and its name removed at once.
int openUnnamed(const QByteArray &folder, int &error)
{
#ifdef O_TMPFILE
    const int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
#endif
    // mkostemps replaces the six X's; the suffix length 4 skips ".tmp", which must stay right
    // after them.
    QByteArray name = folder + "/qvr-rows-XXXXXX.tmp";
    const int named = ::mkostemps(name.data(), 4, O_CLOEXEC);
    if (named < 0) {
        error = errno;
        return -1;
    }
    ::unlink(name.constData());
    return named;
}

constexpr size_t InputBuffer = 256 * 1024;
constexpr size_t OutputBuffer = 256 * 1024;
// Serves both as the 4 GiB limit and as the value ZIP stores in a 32-bit field whose real value
// sits in the Zip64 extra field.
constexpr uint32_t Max32 = 0xFFFFFFFFu;
constexpr uint16_t DosDate1980 = (1 << 5) | 1;  // 1980-01-01, as spreadsheet writers store

// Builds records little-endian, as ZIP requires: u32(0x12345678) appends 78 56 34 12, and u16
// keeps only the low 16 bits of v.
class Bytes {
public:
    void u16(uint32_t v)
    {
        b.push_back(char(v & 0xFF));
        b.push_back(char((v >> 8) & 0xFF));
    }
    void u32(uint32_t v)
    {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void u64(uint64_t v)
    {
        u32(uint32_t(v & Max32));
        u32(uint32_t(v >> 32));
    }
    void raw(const QByteArray &a) { b.append(a); }
    QByteArray b;
};

// With toZip64 it always gives the marker whatever v is; without it v is truncated, so callers
// pass false only when v is known to fit.
uint32_t clamp32(uint64_t v, bool toZip64)
{
    return toZip64 ? Max32 : uint32_t(v);
}

}  // namespace

void SetPieceFileWriteForTests(PieceFileWrite write)
{
    pieceFileWrite = write;
}

UnnamedFile::~UnnamedFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// inAt_ and inEnd_ point into in_, so in_ must never be resized after this.
ZipWriter::ZipWriter(int level) : level_(level), in_(InputBuffer), out_(OutputBuffer)
{
    inAt_ = in_.data();
    inEnd_ = in_.data() + in_.size();
}

ZipWriter::~ZipWriter()
{
    if (zs_) {
        deflateEnd(zs_);
        delete zs_;
    }
    if (fd_ >= 0)
        ::close(fd_);
}

void ZipWriter::Fail(int error)
{
    // Later failures never overwrite the first message, so it names what went wrong first.
    if (error_.isEmpty())
        error_ = SystemErrorText(error);
}

void ZipWriter::FailText(const QString &text)
{
    if (error_.isEmpty())
        error_ = text;
}

bool ZipWriter::Open(const QByteArray &path)
{
    fd_ = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        Fail(errno);
        return false;
    }
    return StartCompressor();
}

bool ZipWriter::StartCompressor()
{
    zs_ = new z_stream{};
    // Negative window bits give raw deflate with no zlib header or trailer, which is what ZIP
    // method 8 stores; the CRC is therefore computed separately with crc32.
    if (deflateInit2(zs_, level_, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        delete zs_;
        zs_ = nullptr;
        FailText(QStringLiteral("The compressor could not be started."));
        return false;
    }
    return true;
}

void ZipWriter::KeepInMemory(const char *data, size_t size)
{
    try {
        piece_.append(data, qsizetype(size));
    } catch (const std::bad_alloc &) {
        if (pieceFileProblem_.isEmpty())
            FailText(QStringLiteral("memory ran out"));
        else
            FailText(QStringLiteral("the temporary folder \"%1\" could not take them (%2), and memory ran out")
                         .arg(pieceFolder_, pieceFileProblem_));
    }
}

// Sends the buffer to one of three places: the piece's memory, the piece file, or the archive. If
// the piece file fails, the bytes it already took stay counted in pieceFileBytes_ and toMemory_
// stays set, so the rest of the piece follows in memory. PutPiece relies on that order: file bytes
// first, then memory. Once an error is recorded, whatever is left is dropped.
void ZipWriter::FlushOut()
{
    const char *p = out_.data();
    size_t left = outUsed_;
    outUsed_ = 0;
    if (toMemory_) {
        KeepInMemory(p, left);
        return;
    }
    const bool toPieceFile = inPiece_;
    const int fd = toPieceFile ? pieceFile_->fd() : fd_;
    while (left > 0 && Ok()) {
        const ssize_t n = toPieceFile && pieceFileWrite ? pieceFileWrite(fd, p, left) : ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (!toPieceFile) {
                Fail(errno);
                break;
            }
            // The file keeps what it took; memory takes the rest of the piece.
            pieceFileProblem_ = SystemErrorText(errno);
            toMemory_ = true;
            KeepInMemory(p, left);
            return;
        }
        p += n;
        left -= size_t(n);
        if (toPieceFile)
            pieceFileBytes_ += uint64_t(n);
    }
}

void ZipWriter::Emit(const void *data, size_t size)
{
    const char *p = static_cast<const char *>(data);
    // Counts every byte emitted, flushed or not, so fileOffset_ is the archive offset of the next
    // byte.
    fileOffset_ += size;
    while (size > 0) {
        const size_t n = std::min(size, out_.size() - outUsed_);
        std::memcpy(out_.data() + outUsed_, p, n);
        outUsed_ += n;
        p += n;
        size -= n;
        if (outUsed_ == out_.size())
            FlushOut();
    }
}

// Bytes already emitted are changed where they are: still in the buffer, or in the file.
void ZipWriter::WriteAt(uint64_t offset, const void *data, size_t size)
{
    // Bytes from flushedEnd on are still in out_. For example, with fileOffset_ 300000 and
    // outUsed_ 37856, flushedEnd is 262144, so offset 262158 is out_[14]. Earlier bytes go to the
    // file with pwrite, which leaves the append position used by ::write unchanged.
    const uint64_t flushedEnd = fileOffset_ - outUsed_;
    const char *p = static_cast<const char *>(data);
    for (size_t i = 0; i < size; ++i) {
        const uint64_t at = offset + i;
        if (at >= flushedEnd) {
            out_[size_t(at - flushedEnd)] = p[i];
            continue;
        }
        // The run of bytes that lies in the file.
        size_t run = 1;
        while (i + run < size && offset + i + run < flushedEnd)
            ++run;
        if (Ok() && ::pwrite(fd_, p + i, run, off_t(at)) != ssize_t(run))
            Fail(errno ? errno : EIO);
        i += run - 1;
    }
}

// Any open entry is ended first. The CRC and sizes are written as placeholders at offsets 14 to
// 25, because they are only known when EndEntry patches them. A Zip64 entry stores the marker
// sizes and version 45, plus a 20-byte extra field: tag 1, length 16 and two zeroed 64-bit sizes.
bool ZipWriter::BeginEntry(const QByteArray &name, bool mayReach4GiB)
{
    if (inEntry_)
        EndEntry();
    Entry e;
    e.name = name;
    e.offset = fileOffset_;
    e.zip64 = mayReach4GiB;
    Bytes h;
    h.u32(0x04034b50);
    h.u16(e.zip64 ? 45 : 20);
    h.u16(0);  // flags
    h.u16(8);  // deflate
    // Modification time, zero.
    h.u16(0);
    h.u16(DosDate1980);
    h.u32(0);                    // crc, set at the end
    h.u32(e.zip64 ? Max32 : 0);  // sizes, set at the end
    h.u32(e.zip64 ? Max32 : 0);
    h.u16(uint32_t(name.size()));
    h.u16(e.zip64 ? 20 : 0);
    h.raw(name);
    if (e.zip64) {
        h.u16(1);
        h.u16(16);
        h.u64(0);
        h.u64(0);
    }
    Emit(h.b.constData(), size_t(h.b.size()));
    entries_.push_back(e);
    inEntry_ = true;
    if (zs_)
        deflateReset(zs_);
    inAt_ = in_.data();
    return Ok();
}

void ZipWriter::PutLarge(std::string_view text)
{
    // Deflate runs only when the 256 KiB input buffer is full, so many small puts cost one deflate
    // call per buffer.
    while (!text.empty()) {
        if (inAt_ == inEnd_)
            DeflateInput(Z_NO_FLUSH);
        const size_t n = std::min(text.size(), size_t(inEnd_ - inAt_));
        std::memcpy(inAt_, text.data(), n);
        inAt_ += n;
        text.remove_prefix(n);
    }
}

void ZipWriter::DeflateInput(int flush)
{
    // inAt_ is reset even on the early return, so input put while no entry is open or after a
    // failure is dropped.
    const size_t n = size_t(inAt_ - in_.data());
    inAt_ = in_.data();
    if (!inEntry_ || !zs_ || !Ok())
        return;
    Entry &e = entries_.back();
    // CRC and uncompressed size are counted over the input before compression, as ZIP records
    // them.
    e.crc = uint32_t(crc32(e.crc, reinterpret_cast<const Bytef *>(in_.data()), uInt(n)));
    e.size += n;
    zs_->next_in = reinterpret_cast<Bytef *>(in_.data());
    zs_->avail_in = uInt(n);
    for (;;) {
        zs_->next_out = reinterpret_cast<Bytef *>(out_.data() + outUsed_);
        zs_->avail_out = uInt(out_.size() - outUsed_);
        const int rc = deflate(zs_, flush);
        const size_t produced = out_.size() - outUsed_ - zs_->avail_out;
        outUsed_ += produced;
        fileOffset_ += produced;
        e.compressed += produced;
        if (outUsed_ == out_.size())
            FlushOut();
        // Z_STREAM_END comes only after Z_FINISH; Z_BUF_ERROR just means no progress and is not
        // fatal.
        if (rc == Z_STREAM_END || !Ok())
            break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            FailText(QStringLiteral("The compressor failed."));
            break;
        }
        // A sync flush is complete only when deflate has consumed everything and still had output
        // room left; otherwise the loop calls deflate again.
        if (flush != Z_FINISH && zs_->avail_in == 0 && zs_->avail_out > 0)
            break;
    }
}

bool ZipWriter::EndEntry()
{
    if (!inEntry_)
        return Ok();
    DeflateInput(Z_FINISH);
    inEntry_ = false;
    const Entry &e = entries_.back();
    // Without Zip64 the header fields are 32-bit, so an entry reaching 4 GiB cannot be described.
    if (!e.zip64 && (e.size >= Max32 || e.compressed >= Max32))
        FailText(QStringLiteral("The part \"%1\" grew beyond 4 GiB.").arg(QString::fromUtf8(e.name)));
    Bytes crc;
    crc.u32(e.crc);
    if (!e.zip64) {
        crc.u32(uint32_t(e.compressed));
        crc.u32(uint32_t(e.size));
        // The 12 bytes after the CRC are the compressed size and then the uncompressed size, in
        // that order.
        WriteAt(e.offset + 14, crc.b.constData(), 12);
    } else {
        WriteAt(e.offset + 14, crc.b.constData(), 4);
        Bytes sizes;
        sizes.u64(e.size);
        sizes.u64(e.compressed);
        // The 30-byte fixed header, then the name, then 4 bytes of extra-field tag and length.
        // With a 10-byte name, the sizes start 44 bytes into the entry, uncompressed first.
        WriteAt(e.offset + 30 + uint64_t(e.name.size()) + 4, sizes.b.constData(), 16);
    }
    return Ok();
}

bool ZipWriter::BeginPiece(const QByteArray &folder)
{
    // A piece needs no open archive, only the compressor.
    if (!zs_ && !StartCompressor())
        return false;
    inPiece_ = true;
    piece_ = QByteArray();
    pieceFile_.reset();
    pieceFileBytes_ = 0;
    pieceFolder_ = QFile::decodeName(folder);
    pieceFileProblem_.clear();
    toMemory_ = true;
    // An empty folder, or one where no unnamed file can be made, keeps the whole piece in memory,
    // and the reason is kept for the message.
    if (!folder.isEmpty()) {
        int error = 0;
        const int fd = openUnnamed(folder, error);
        if (fd >= 0) {
            pieceFile_ = std::make_shared<UnnamedFile>(fd);
            toMemory_ = false;
        } else {
            pieceFileProblem_ = SystemErrorText(error);
        }
    }
    // A blank entry collects the piece's CRC, size and compressed count; EndPiece pops it again.
    entries_.push_back(Entry{});
    inEntry_ = true;
    deflateReset(zs_);
    inAt_ = in_.data();
    return Ok();
}

ZipPiece ZipWriter::EndPiece()
{
    ZipPiece piece;
    if (!inEntry_ || !inPiece_)
        return piece;
    // A sync flush ends the piece on a byte boundary without ending the stream.
    DeflateInput(Z_SYNC_FLUSH);
    FlushOut();
    // The file is handed over only if it took bytes; otherwise dropping it here closes it.
    if (pieceFileBytes_ > 0)
        piece.file = std::move(pieceFile_);
    pieceFile_.reset();
    piece.fileBytes = pieceFileBytes_;
    piece.deflated = std::move(piece_);
    piece.folder = pieceFolder_;
    piece.compressed = entries_.back().compressed;
    piece.crc = entries_.back().crc;
    piece.size = entries_.back().size;
    entries_.pop_back();
    inEntry_ = inPiece_ = toMemory_ = false;
    piece_ = QByteArray();
    return piece;
}

void ZipWriter::PutPiece(const ZipPiece &piece)
{
    if (!inEntry_ || !zs_)
        return;
    // What was put so far ends on a byte boundary, the stream still open; the piece follows.
    DeflateInput(Z_SYNC_FLUSH);
    Entry &e = entries_.back();
    if (piece.fileBytes > 0) {
        std::vector<char> buffer(OutputBuffer);
        // Read back from offset 0 in 256 KiB chunks. A zero read means the file holds fewer bytes
        // than the piece counted.
        for (uint64_t at = 0; at < piece.fileBytes && Ok();) {
            const size_t want = size_t(std::min<uint64_t>(piece.fileBytes - at, buffer.size()));
            const ssize_t n = ::pread(piece.file->fd(), buffer.data(), want, off_t(at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                const QString why = n < 0 ? SystemErrorText(errno) : QStringLiteral("it came back short");
                FailText(QStringLiteral("what was written ahead into the temporary folder \"%1\" could not be read back: %2")
                             .arg(piece.folder, why));
                break;
            }
            Emit(buffer.data(), size_t(n));
            at += uint64_t(n);
        }
    }
    Emit(piece.deflated.constData(), size_t(piece.deflated.size()));
    e.compressed += piece.compressed;
    // Combines the two CRCs as if both runs had been one. For example, 1000 entry bytes followed
    // by a 500-byte piece are combined using length 500.
    e.crc = uint32_t(crc32_combine(e.crc, piece.crc, z_off_t(piece.size)));
    e.size += piece.size;
    // What follows must not refer back to bytes the piece was deflated without.
    deflateReset(zs_);
}

bool ZipWriter::Finish()
{
    if (fd_ < 0)
        return false;
    // Finish requires a successful Open; it returns false otherwise, and also on a second call.
    EndEntry();
    const uint64_t cdOffset = fileOffset_;
    for (const Entry &e : entries_) {
        const bool bigOffset = e.offset >= Max32;
        Bytes extra;
        // The Zip64 extra field holds sizes only for Zip64 entries, and the offset only past 4
        // GiB, in that order. For example, a small entry at 5 GiB gets an 8-byte field holding
        // just the offset, 12 bytes with tag and length.
        if (e.zip64 || bigOffset) {
            Bytes fields;
            if (e.zip64) {
                fields.u64(e.size);
                fields.u64(e.compressed);
            }
            if (bigOffset)
                fields.u64(e.offset);
            extra.u16(1);
            extra.u16(uint32_t(fields.b.size()));
            extra.raw(fields.b);
        }
        const bool needs45 = e.zip64 || bigOffset;
        Bytes c;
        c.u32(0x02014b50);
        c.u16(needs45 ? 45 : 20);
        c.u16(needs45 ? 45 : 20);
        c.u16(0);
        c.u16(8);
        c.u16(0);
        c.u16(DosDate1980);
        c.u32(e.crc);
        c.u32(clamp32(e.compressed, e.zip64));
        c.u32(clamp32(e.size, e.zip64));
        c.u16(uint32_t(e.name.size()));
        c.u16(uint32_t(extra.b.size()));
        c.u16(0);  // comment
        c.u16(0);  // disk
        c.u16(0);  // internal attributes
        c.u32(0);  // external attributes
        c.u32(clamp32(e.offset, bigOffset));
        c.raw(e.name);
        c.raw(extra.b);
        Emit(c.b.constData(), size_t(c.b.size()));
    }
    const uint64_t cdSize = fileOffset_ - cdOffset;
    const uint64_t count = entries_.size();
    // 0xFFFF itself is the marker in the 16-bit count, so a count of exactly 0xFFFF also needs the
    // Zip64 end record.
    const bool zip64End = cdOffset >= Max32 || cdSize >= Max32 || count >= 0xFFFF;
    Bytes end;
    if (zip64End) {
        const uint64_t recordOffset = fileOffset_;
        end.u32(0x06064b50);
        // 44 is the record's length after its signature and this size field.
        end.u64(44);
        end.u16(45);
        end.u16(45);
        end.u32(0);
        end.u32(0);
        end.u64(count);
        end.u64(count);
        end.u64(cdSize);
        end.u64(cdOffset);
        // The locator that follows points back to the Zip64 record at recordOffset and gives one
        // disk in total.
        end.u32(0x07064b50);
        end.u32(0);
        end.u64(recordOffset);
        end.u32(1);
    }
    end.u32(0x06054b50);
    end.u16(0);
    end.u16(0);
    end.u16(zip64End ? 0xFFFF : uint32_t(count));
    end.u16(zip64End ? 0xFFFF : uint32_t(count));
    end.u32(clamp32(cdSize, zip64End));
    end.u32(clamp32(cdOffset, zip64End));
    end.u16(0);
    Emit(end.b.constData(), size_t(end.b.size()));
    FlushOut();
    // Errors from delayed writes can surface at close, so its result is checked. fd_ is set to -1
    // so the destructor does not close the descriptor again.
    if (::close(fd_) != 0)
        Fail(errno);
    fd_ = -1;
    return Ok();
}
