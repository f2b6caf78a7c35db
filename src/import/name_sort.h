#pragma once
// Sorting of many names by ordinal (UTF-16 code unit) order, as QString::compare orders them.

#include <QChar>
#include <QtGlobal>

// A name by its characters, with the caller's number for it. The characters must outlive the sort.
struct NameRun {
    const QChar *chars;
    qsizetype size;
    quint32 id;
};

// Sorts `names` by ordinal order of their texts; a shorter name sorts before its extensions. Equal
// names end up together in no particular order.
void SortNameRuns(NameRun *names, qsizetype count);
