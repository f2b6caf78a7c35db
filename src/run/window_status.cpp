// The main window's model: the status line above Run.

#include "import/file_paths.h"
#include "import/texts.h"
#include "run/window_model.h"


namespace {

// The whole number in the first blank-separated word ("7 cM" gives 7).
bool ReadThreshold(const QString &text, int &cm)
{
    bool ok = false;
    const int value = text.trimmed().section(QLatin1Char(' '), 0, 0).toInt(&ok);
    if (ok)
        cm = value;
    return ok;
}

QString CombinedTail(bool dnaPainter, bool ancestorFile)
{
    if (dnaPainter && ancestorFile)
        return QStringLiteral(", a People file, DNA Painter file and Ancestor file");
    if (dnaPainter)
        return QStringLiteral(", a People file and a DNA Painter file");
    if (ancestorFile)
        return QStringLiteral(", a People file and an Ancestor file");
    return QStringLiteral(" and a People file");
}

}  // namespace

bool WindowModel::UpdateRunState()
{
    MainFormControls &f = state_.Form;
    const int n = state_.PersonBFileCount;
    const bool fileB = f.FileBCheckBox.Checked;
    const bool folderB = f.FolderBCheckBox.Checked;
    const bool dnaPainter = f.DNAPainterCheckBox.Checked;

    auto show = [&](const QString &text, Color color, bool runEnabled) {
        f.PressRunLabel.Caption = text;
        f.PressRunLabel.FontColor = color;
        f.RunButton.Enabled = runEnabled;
    };
    auto refuse = [&](const QString &text) { show(text, ColorRed, false); };

    // A threshold that holds no number refuses the run, naming the list, rather than ending the handler.
    const bool triangRead = ReadThreshold(f.MinTriangComboBox.Text, state_.Shared.MinTriangCM);
    const bool singleRead = ReadThreshold(f.MinSingleComboBox.Text, state_.Shared.MinSingleCM);

    if (!triangRead)
        refuse(QStringLiteral(" Min Triang must begin with a whole number of cM, such as 7."));
    else if (!singleRead)
        refuse(QStringLiteral(" Min Single must begin with a whole number of cM, such as 15."));
    else if (state_.Shared.MinTriangCM > state_.Shared.MinSingleCM)
        refuse(QStringLiteral(" Min Triang cannot be larger than Min Single."));
    // A File A or Folder B whose label shows a problem is not used, even when an earlier choice
    // is still held: the run would otherwise take another file than the one shown. A run writes
    // names into the labels, and a GEDmatch alias begins with "*": what counts is the problem state.
    else if (state_.Shared.FileAName.isEmpty() || f.FileALabel.ShowsProblem)
        refuse(QStringLiteral(" File A is needed."));
    else if (fileB && (state_.FileBName.isEmpty() || f.FileBLabel.ShowsProblem))
        refuse(QStringLiteral(" File B is needed."));
    else if (folderB && (state_.FolderBName.isEmpty() || f.FolderBLabel.ShowsProblem))
        refuse(QStringLiteral(" Folder B is needed."));
    else if (fileB && SamePathAs(state_.Shared.FileAName)(state_.FileBName)) {
        refuse(QStringLiteral(" File A and File B are the same."));
        f.FileBLabel.FontColor = ColorRed;
        f.TypeBLabel.FontColor = ColorGreen;
    } else if (fileB && state_.Shared.TypeA != state_.TypeB) {
        refuse(QStringLiteral(" File A is ") + state_.Shared.TypeA + QStringLiteral(", but File B is ") + state_.TypeB +
               QLatin1Char('.'));
        f.FileBLabel.FontColor = ColorGreen;
        f.TypeBLabel.FontColor = ColorRed;
    } else if (folderB && f.FolderBLabel.Caption.startsWith(QLatin1Char('0'))) {
        refuse(QStringLiteral("No useable files in Folder B") +
               (f.InclSubBCheckBox.Checked ? QStringLiteral(" and Subfolders") : QString()));
        f.FileBLabel.FontColor = ColorGreen;
        f.TypeBLabel.FontColor = ColorRed;
    } else if (folderB && f.CombineAllResultsCheckBox.Checked) {
        show(QStringLiteral(" Press \"Run\" to use File A with ") +
                 Plural(n, state_.Shared.TypeA + QStringLiteral(" file"), QStringLiteral("s")) +
                 QStringLiteral(" to build 23 chromosome files") +
                 CombinedTail(dnaPainter, f.AncestorFileCheckBox.Checked),
             ColorGreen, true);
    } else if (fileB || folderB) {
        const QString count =
            dnaPainter ? QString::number(n) + QStringLiteral(" QVR and ") +
                             Plural(n, QStringLiteral("DNA Painter file"), QStringLiteral("s"))
                       : Plural(n, QStringLiteral("QVR file"), QStringLiteral("s"));
        show(QStringLiteral(" Press \"Run\" to build ") + count, ColorGreen, n > 0);
        f.FileBLabel.FontColor = ColorGreen;
        f.TypeBLabel.FontColor = ColorGreen;
    } else {
        show(QStringLiteral(" Press \"Run\" to build a single match file") +
                 (dnaPainter ? QStringLiteral(" and a DNA Painter file") : QString()) +
                 QStringLiteral(" for File A alone."),
             ColorGreen, true);
    }

    f.FileBLabel.Enabled = fileB;
    f.TypeBLabel.Enabled = fileB;
    f.FolderBLabel.Enabled = folderB;
    state_.Shared.NoPersonB = !fileB && !folderB;
    return triangRead && singleRead;
}
