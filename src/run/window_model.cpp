// The main window's model: its construction, the functions its header declares beside the class, and
// the helpers every handler uses.

#include "run/window_model.h"

#include "version.h"

#include <QCoreApplication>
#include <QDate>

namespace {

// Items 0 to 6 are "0 cM" to "6 cM" and the tail starts at index 7, so "7 cM" is index 8 in
// MinTriangItems and "15 cM" is index 12 in MinSingleItems, the defaults the header names.
QStringList CmItems(std::initializer_list<const char *> tail)
{
    QStringList items;
    for (int i = 0; i <= 6; ++i)
        items << QStringLiteral("%1 cM").arg(i);
    for (const char *t : tail)
        items << QString::fromLatin1(t);
    return items;
}

}  // namespace

QString FormatProgramVersion(const QString &fileVersion)
{
    const QString trimmed = fileVersion.trimmed();
    if (trimmed.isEmpty())
        return QString();
    const QStringList parts = trimmed.split(QLatin1Char('.'));
    // A missing part counts as 0, so a three-part version gets no trailing point.
    auto part = [&](int i) { return i < parts.size() && !parts[i].isEmpty() ? parts[i] : QStringLiteral("0"); };
    const QString ab = parts.value(0) + QLatin1Char('.') + parts.value(1);
    if (part(3) != QLatin1String("0"))
        return ab + QLatin1Char('.') + part(2) + QLatin1Char('.') + part(3);
    if (part(2) != QLatin1String("0"))
        return ab + QLatin1Char('.') + part(2);
    return ab;
}

QString GetProgramVersion()
{
    return FormatProgramVersion(QStringLiteral(QVR_VERSION));
}

QDate ProgramReleaseDate()
{
    return QDate::fromString(QStringLiteral(QVR_RELEASE_DATE), Qt::ISODate);
}

QString MainWindowCaption()
{
    // Eight bits per byte of a pointer: 64 in a 64-bit build.
    return QStringLiteral("Quorvane ") + GetProgramVersion() + QStringLiteral(", ") +
           QString::number(int(sizeof(void *) * 8)) + QStringLiteral("-bit");
}

QStringList MinTriangItems()
{
    return CmItems({"------", "7 cM", "------", "8 cM", "10 cM", "12 cM", "15 cM", "20 cM", "25 cM"});
}

QStringList MinSingleItems()
{
    return CmItems({"7 cM", "8 cM", "10 cM", "12 cM", "------", "15 cM", "------", "20 cM", "25 cM"});
}

void SelectComboItem(ComboBoxState &box, int index)
{
    // An index outside the list selects nothing and empties the text.
    box.ItemIndex = (index >= 0 && index < box.Items.size()) ? index : -1;
    box.Text = box.ItemIndex >= 0 ? box.Items[box.ItemIndex] : QString();
}

void ChooseThreshold(WindowModel &model, ComboBoxState &box, int cm, void (WindowModel::*handler)())
{
    const int index = int(box.Items.indexOf(QStringLiteral("%1 cM").arg(cm)));
    // A value with no "N cM" item leaves no item selected and puts the bare number in the text, as
    // typing would; the handler runs in both cases.
    if (index >= 0) {
        SelectComboItem(box, index);
    } else {
        box.ItemIndex = -1;
        box.Text = QString::number(cm);
    }
    (model.*handler)();
}

WindowModel::WindowModel(Host &host, const QString &settingsFolder)
    : reg_(settingsFolder)
{
    // state_ is built before this body with no host, so the host is set and the logs connected
    // again before DesignForm and FormCreate run.
    state_.host = &host;
    state_.ConnectLogs();
    ProgramFolder = QCoreApplication::applicationDirPath();
    DesignForm();
    FormCreate();
}

WindowModel::~WindowModel()
{
    if (!destroyed_)
        FormDestroy();
}

void WindowModel::SetChecked(CheckBoxState &box, bool checked)
{
    // An unchanged tick runs no handler; this stops File B's and Folder B's handlers, which untick
    // each other, from calling back and forth.
    if (box.Checked == checked)
        return;
    box.Checked = checked;
    MainFormControls &f = state_.Form;
    // Boxes are told apart by address; a box not listed here only changes its tick.
    if (&box == &f.FileBCheckBox)
        FileBCheckBoxClick();
    else if (&box == &f.FolderBCheckBox)
        FolderBCheckBoxClick();
    else if (&box == &f.InclSubBCheckBox)
        InclSubBCheckBoxClick();
    else if (&box == &f.CombineAllResultsCheckBox)
        CombineAllResultsCheckBoxClick();
    else if (&box == &f.DNAPainterCheckBox)
        DNAPainterCheckBoxClick();
    else if (&box == &f.AncestorFileCheckBox)
        AncestorFileCheckBoxClick();
}

void WindowModel::WriteFlag(const QString &section, const QString &name, bool value)
{
    reg_.WriteInteger(section, name, value ? 1 : 0);
}

void WindowModel::ShowError(const QString &text)
{
    state_.UI().MessageBox(text, ApplicationTitle, MsgButtons::OK, MsgIcon::Error);
}
