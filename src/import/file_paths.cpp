/*
 * Tells whether two paths name the same file, by exact text or, when both exist, by canonical
 * path.
 */
#include "import/file_paths.h"

#include <QFileInfo>

SamePathAs::SamePathAs(const QString &path) : path_(path)
{
    if (!path.isEmpty())
        canonical_ = QFileInfo(path).canonicalFilePath();
}

bool SamePathAs::operator()(const QString &other) const
{
    if (other == path_)
        return true;
    // An empty canonical path means the file could not be resolved, so only the exact text
    // matches.
    return !canonical_.isEmpty() && !other.isEmpty() && QFileInfo(other).canonicalFilePath() == canonical_;
}
