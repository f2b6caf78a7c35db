#include "fuzz_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

QString FuzzFolder()
{
    static QTemporaryDir dir(QStringLiteral("/tmp/qvr-fuzz-XXXXXX"));
    if (!dir.isValid())
        std::abort();
    return dir.path();
}

QString WriteFuzzFile(const QString &name, const char *data, size_t size)
{
    const QString path = FuzzFolder() + u'/' + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data, qint64(size)) != qint64(size))
        std::abort();  // the folder is ours: failing here is the harness's fault, not the reader's
    return path;
}
