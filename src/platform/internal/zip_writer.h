#pragma once
// A zip archive written front to back into a new file, each entry deflated while it is produced,
// so that an entry of any size needs only small buffers. Entries that may reach 4 GiB carry zip64
// sizes; offsets beyond 4 GiB get zip64 records. Not for use outside src/platform.
//
//   ZipWriter zip(1);
//   zip.Open(path);
//   zip.BeginEntry("xl/workbook.xml");
//   zip.Put("<workbook ...");        // any number of pieces
//   zip.EndEntry();
//   if (!zip.Finish()) report(zip.ErrorString());

#ifndef QVR_PLATFORM_INTERNAL
#error "for src/platform and its tests only"
#endif

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <sys/types.h>
#include <vector>

struct z_stream_s;

// A file that has no name in its folder: it is gone once the last holder closes it, also when
// the program is killed.
class UnnamedFile {
public:
    explicit UnnamedFile(int fd) : fd_(fd) {}
    ~UnnamedFile();
    UnnamedFile(const UnnamedFile &) = delete;
    UnnamedFile &operator=(const UnnamedFile &) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// A stretch of an entry deflated ahead of time (ZipWriter::BeginPiece): it ends on a flush that
// leaves the stream open, so that PutPiece can place it inside an entry of another archive. Its
// bytes are the first fileBytes of the file, then those in memory.
struct ZipPiece {
    std::shared_ptr<UnnamedFile> file;
    uint64_t fileBytes = 0;
    QByteArray deflated;
    QString folder;  // where the file is, for messages
    uint64_t compressed = 0;
    uint32_t crc = 0;   // of the bytes it holds
    uint64_t size = 0;  // their count
};

// Tests fill the temporary folder by replacing the write(2) that a piece's file is written with;
// null restores it.
using PieceFileWrite = ssize_t (*)(int fd, const void *data, size_t size);
void SetPieceFileWriteForTests(PieceFileWrite write);

class ZipWriter {
public:
    // level: the deflate level, 0 (stored in deflate blocks) to 9.
    explicit ZipWriter(int level);
    ~ZipWriter();  // closes the file if Finish() was not reached; the caller removes it
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // Creates or truncates the file.
    bool Open(const QByteArray &path);
    // mayReach4GiB gives the entry zip64 sizes in its local header (decide before writing it).
    bool BeginEntry(const QByteArray &name, bool mayReach4GiB = false);
    void Put(std::string_view text)
    {
        if (text.size() > size_t(inEnd_ - inAt_)) {
            PutLarge(text);
            return;
        }
        std::memcpy(inAt_, text.data(), text.size());
        inAt_ += text.size();
    }
    void Put(char c)
    {
        if (inAt_ == inEnd_)
            DeflateInput(NoFlush);
        *inAt_++ = c;
    }
    // Room for n bytes at the returned pointer (n at most 4096); Commit(end) takes them.
    char *Reserve(size_t n)
    {
        if (size_t(inEnd_ - inAt_) < n)
            DeflateInput(NoFlush);
        return inAt_;
    }
    void Commit(char *end) { inAt_ = end; }
    bool EndEntry();
    // Deflates what is put from now on into a piece, until EndPiece hands it over: into an unnamed
    // file in the folder, or into memory when the folder is empty. Memory also takes the piece when
    // the file cannot be made, and the rest of it when the file cannot take more (a full disk);
    // only when memory runs out too does the piece fail, naming the folder and its reason.
    bool BeginPiece(const QByteArray &folder = QByteArray());
    ZipPiece EndPiece();
    // Places a piece into the current entry, between what was put before and after it.
    void PutPiece(const ZipPiece &piece);
    // Writes the central directory and closes the file (no sync: the caller replaces the target
    // durably). False with ErrorString() when anything failed since Open().
    bool Finish();
    bool Ok() const { return error_.isEmpty(); }
    // The system's reason for the first failure.
    QString ErrorString() const { return error_; }

private:
    struct Entry {
        QByteArray name;
        uint32_t crc = 0;
        uint64_t compressed = 0, size = 0, offset = 0;
        bool zip64 = false;
    };
    static constexpr int NoFlush = 0;  // zlib's Z_NO_FLUSH
    bool StartCompressor();
    void PutLarge(std::string_view text);
    void DeflateInput(int flush);
    void Emit(const void *data, size_t size);
    void FlushOut();
    void WriteAt(uint64_t offset, const void *data, size_t size);
    void Fail(int error);
    void FailText(const QString &text);
    void KeepInMemory(const char *data, size_t size);

    int level_;
    int fd_ = -1;
    z_stream_s *zs_ = nullptr;
    std::vector<char> in_, out_;
    char *inAt_ = nullptr, *inEnd_ = nullptr;
    size_t outUsed_ = 0;
    uint64_t fileOffset_ = 0;  // bytes written to the file so far, buffered ones included
    std::vector<Entry> entries_;
    bool inEntry_ = false;
    bool inPiece_ = false;
    bool toMemory_ = false;  // a piece's output goes to piece_, not to a file
    QByteArray piece_;
    std::shared_ptr<UnnamedFile> pieceFile_;
    uint64_t pieceFileBytes_ = 0;  // what the file took before memory took over
    QString pieceFolder_, pieceFileProblem_;
    QString error_;
};
