/*
 * Gives the fuzz targets one temporary folder per process and writes each input into it, either as
 * one file of the raw bytes or as a stored zip whose entries are cut from the input at NUL NUL
 * pairs. Every helper aborts the process on a failure of the folder, the file or the zip library
 * instead of returning an error.
 */
#include "fuzz_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <iterator>
#include <vector>
#include <zip.h>

QString FuzzFolder()
{
    // In memory where there is such a file system: the writers flush every file to disk.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/qvr-fuzz-XXXXXX")
                                                                       : QStringLiteral("/tmp/qvr-fuzz-XXXXXX"));
    if (!dir.isValid())
        std::abort();
    return dir.path();
}

QString WriteFuzzFile(const QString &name, const char *data, size_t size)
{
    // A name beginning with '/' is used as a full path as it stands; any other name lands directly
    // in FuzzFolder().
    const QString path = name.startsWith(u'/') ? name : FuzzFolder() + u'/' + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data, qint64(size)) != qint64(size))
        std::abort();  // the folder is ours: failing here is the harness's fault, not the reader's
    return path;
}

QString WriteFuzzFile(const QString &name, std::string_view bytes)
{
    return WriteFuzzFile(name, bytes.data(), bytes.size());
}

QString WriteFuzzPackage(const QString &name, std::string_view rest)
{
    static const char *const partNames[] = {
        "[Content_Types].xml",
        "_rels/.rels",
        "xl/workbook.xml",
        "xl/_rels/workbook.xml.rels",
        "xl/worksheets/sheet1.xml",
        "xl/sharedStrings.xml",
    };
    std::vector<std::string_view> parts;
    // Stops after five cuts, so the sixth part is whatever remains and may itself hold NUL NUL;
    // with fewer separators fewer entries are written, e.g. one separator gives only
    // [Content_Types].xml and _rels/.rels.
    while (parts.size() + 1 < std::size(partNames)) {
        const size_t cut = rest.find(std::string_view("\0\0", 2));
        if (cut == std::string_view::npos)
            break;
        parts.push_back(rest.substr(0, cut));
        rest.remove_prefix(cut + 2);
    }
    parts.push_back(rest);

    const QString path = FuzzFolder() + u'/' + name;
    int error = 0;
    zip_t *zip = zip_open(path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        std::abort();
    for (size_t i = 0; i < parts.size(); ++i) {
        // The final 0 tells libzip not to free the buffer: the parts point into the caller's
        // input, which must stay alive until zip_close reads them.
        zip_source_t *source = zip_source_buffer(zip, parts[i].data(), parts[i].size(), 0);
        const zip_int64_t index = source ? zip_file_add(zip, partNames[i], source, ZIP_FL_OVERWRITE) : -1;
        if (index < 0 || zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0) < 0)
            std::abort();
    }
    if (zip_close(zip) < 0)
        std::abort();
    return path;
}

void EmptyFuzzFolder(const QString &path)
{
    QDir dir(path);
    if ((dir.exists() && !dir.removeRecursively()) || !QDir().mkpath(path))
        std::abort();
}
