#include "gui/qt_host.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

namespace {

// How long the desktop's opener is given to say whether it found a program: it answers within a
// moment, and the window does not take clicks meanwhile.
constexpr int OpenerAnswerMs = 3000;

QMessageBox::StandardButtons StandardButtons(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::OK:
        return QMessageBox::Ok;
    case MsgButtons::OKCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon BoxIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// The pointer for a while, over whatever it was: the hourglass of a run is not the pointer for
// answering a question.
struct PointerWhile {
    explicit PointerWhile(Qt::CursorShape shape) { QApplication::setOverrideCursor(shape); }
    ~PointerWhile() { QApplication::restoreOverrideCursor(); }
    PointerWhile(const PointerWhile &) = delete;
    PointerWhile &operator=(const PointerWhile &) = delete;
};

QString RunFileDialog(QFileDialog &dialog, const FileDialogRequest &request)
{
    dialog.setWindowTitle(request.Title);
    if (!request.InitialDir.isEmpty())
        dialog.setDirectory(request.InitialDir);
    if (!request.Filters.isEmpty()) {
        dialog.setNameFilters(request.Filters);
        dialog.selectNameFilter(request.Filters.value(request.FilterIndex, request.Filters.first()));
    }
    if (!request.FileName.isEmpty())
        dialog.selectFile(request.FileName);
    QString ext = request.DefaultExt;
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    dialog.setDefaultSuffix(ext);
    const PointerWhile arrow(Qt::ArrowCursor);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return QDir::toNativeSeparators(dialog.selectedFiles().first());
}

}  // namespace

MsgResult QtHost::MessageBox(const QString &text, const QString &caption, MsgButtons buttons, MsgIcon icon)
{
    // Without a parent the box is centred on the screen.
    QMessageBox box(BoxIcon(icon), caption, text, StandardButtons(buttons));
    box.setWindowModality(Qt::ApplicationModal);
    const PointerWhile arrow(Qt::ArrowCursor);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return MsgResult::Yes;
    case QMessageBox::No:
        return MsgResult::No;
    case QMessageBox::Cancel:
        return MsgResult::Cancel;
    default:
        break;
    }
    // Closing a box that has a Cancel or No button answers that; OK otherwise.
    return MsgResult::OK;
}

void QtHost::ProcessMessages()
{
    RefreshViews();
    QCoreApplication::processEvents();
}

void QtHost::RefreshViews()
{
    const QList<View> views = views_;  // a refresh may add or remove views
    for (const View &v : views)
        v.refresh();
}

void QtHost::AddView(const QObject *owner, std::function<void()> refresh)
{
    views_.append({owner, std::move(refresh)});
}

void QtHost::RemoveView(const QObject *owner)
{
    views_.removeIf([owner](const View &v) { return v.owner == owner; });
}

void QtHost::SetBusyCursor(bool busy)
{
    if (busy == busy_)
        return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

bool QtHost::ShellOpen(const QString &target)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Qt's own opener only reports whether xdg-open started; its exit code says whether the desktop
    // found a program for the target.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    auto process = std::make_unique<QProcess>();
    // What it starts keeps the program's terminal, not pipes that end with the wait.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(opener, {target});
    const PointerWhile busy(Qt::BusyCursor);
    if (!process->waitForFinished(OpenerAnswerMs)) {
        if (process->state() == QProcess::NotRunning)
            return false;
        // Still running: on desktops without an opener of their own xdg-open waits for the program
        // it started. That program is open; the process is let go and cleans up when it ends.
        QProcess *running = process.release();
        QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
        return true;
    }
    return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
#else
    const QUrl url(target);
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    return QDesktopServices::openUrl(web ? url : QUrl::fromLocalFile(target));
#endif
}

QString QtHost::ClipboardText()
{
    return QGuiApplication::clipboard()->text();
}

QString QtHost::OpenFileDialog(const FileDialogRequest &request)
{
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return RunFileDialog(dialog, request);
}

QString QtHost::SaveFileDialog(const FileDialogRequest &request)
{
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptSave);  // asks before overwriting
    dialog.setFileMode(QFileDialog::AnyFile);
    return RunFileDialog(dialog, request);
}

QString QtHost::FolderDialog(const QString &title, const QString &initialDir)
{
    QFileDialog dialog;
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    FileDialogRequest request;
    request.Title = title;
    request.InitialDir = initialDir;
    return RunFileDialog(dialog, request);
}
