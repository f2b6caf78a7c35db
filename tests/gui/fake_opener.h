#pragma once
// A desktop opener of the test's own: a script named xdg-open, alone on PATH while the object lives.

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

struct FakeOpener {
    // A script line that records what the opener was asked to open, for Asked().
    static inline const QByteArray RecordTarget = "echo \"$1\" > \"${0%/*}/asked\"\n";

    QTemporaryDir dir;
    QByteArray oldPath = qgetenv("PATH");
    // body: the script after its #! line; empty: no xdg-open at all. PATH holds nothing else, so the
    // script names other programs by their full path.
    explicit FakeOpener(const QByteArray &body)
    {
        if (!body.isEmpty()) {
            QFile script(dir.filePath("xdg-open"));
            script.open(QIODevice::WriteOnly);
            script.write("#!/bin/sh\n" + body);
            script.close();
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(dir.path()));
    }
    ~FakeOpener() { qputenv("PATH", oldPath); }
    QString Asked() const
    {
        QFile asked(dir.filePath("asked"));
        return asked.open(QIODevice::ReadOnly) ? QString::fromUtf8(asked.readAll()).trimmed() : QString();
    }
};
