#pragma once
// Paths of files and folders.

#include <QString>

// Whether a path names the file `path` names, however each is spelt: equal texts, or equal
// canonical paths ("/.", "..", links resolved) when both exist.
class SamePathAs {
public:
    explicit SamePathAs(const QString &path);
    bool operator()(const QString &other) const;

private:
    QString path_, canonical_;
};
