#include "run/run_driver.h"

#include "analysis/compare_with_b.h"
#include "analysis/people_summary.h"
#include "analysis/triangulation.h"
#include "import/file_recognition.h"
#include "import/folder_scan.h"
#include "import/match_file_reader.h"
#include "import/output_names.h"
#include "import/shared_routines.h"
#include "output/dna_painter.h"
#include "output/people_sheet.h"
#include "output/result_workbook.h"
#include "platform/run_error.h"
#include "platform/workbook_writer.h"
#include "run/combined_run.h"
#include "run/people_reading.h"
#include "run/run_state.h"
#include "run/window_model.h"
#include "webupdate/web_site.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

namespace {


QString FileNamePart(const QString &path)
{
    return QFileInfo(path).fileName();
}

// Every log line ends with CR LF and holds none inside: a message of several lines becomes as
// many log lines.
void LogErrorLines(RunState &state, const QString &message)
{
    const QStringList lines = message.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
    for (qsizetype i = 0; i < lines.size(); ++i)
        Log(state, (i == 0 ? QStringLiteral("*** ") : QString()) + lines[i]);
}

QStringList OneToOneFilesIn(const QString &folder, bool subfolders)
{
    return ListFilesByMask(folder, QStringLiteral("One-to-one_*_*_*.csv"), subfolders);
}

}  // namespace

QStringList OneToOneFilesOfRun(const RunState &state)
{
    const QString folderA = FolderWithSeparator(state.FileAName);
    // Folder A may be reached again through "..", "/." or a link.
    const SamePathAs isFolderA(folderA);
    QStringList files = OneToOneFilesIn(folderA, false);
    QStringList second;
    const MainFormControls &form = state.Form;
    if (form.FileBCheckBox.Checked && !isFolderA(FolderWithSeparator(state.FileBName)))
        second = OneToOneFilesIn(FolderWithSeparator(state.FileBName), false);
    else if (form.FolderBCheckBox.Checked)
        second = OneToOneFilesIn(state.FolderBName, form.InclSubBCheckBox.Checked);
    for (const QString &f : std::as_const(second)) {
        if (!isFolderA(FolderWithSeparator(f)))
            files.append(f);
    }
    return files;
}

void TotalPeopleAndFindParents(RunState &state)
{
    const MatchList &rows = state.MatchesA;
    int count = 0;
    double total = 0, largest = 0, xTotal = 0;
    QString pendingPrefix;
    int prefixed = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const TMatch &row = rows[i];
        ++count;
        if (!row.Chromosome.isEmpty()) {
            if (row.Chromosome == QLatin1String("X")) {
                xTotal += row.Centimorgans;
            } else {
                total += row.Centimorgans;
                largest = std::max(largest, row.Centimorgans);
            }
        }
        if (i == 0 || row.MatchName != rows[i - 1].MatchName)
            pendingPrefix.clear();
        else if (rows[i - 1].EndLocation > row.StartLocation && rows[i - 1].Chromosome == row.Chromosome)
            pendingPrefix = QStringLiteral("##");

        if (i + 1 < rows.size() && rows[i + 1].MatchName == row.MatchName)
            continue;
        auto found = state.People.find(row.MatchName);
        if (found != state.People.end()) {
            TPerson &p = found.value();
            if (p.Prefix.isEmpty() && !pendingPrefix.isEmpty()) {
                p.Prefix = pendingPrefix;
                ++prefixed;
            }
            p.ANSeg = count;
            p.ACTot = total;
            p.ACMax = largest;
            p.AXtot = xTotal;
            p.SexProvided = row.ExtraSex;
            p.ExtraEMail = row.ExtraEMail;
            p.ExtraPredictedRelationship = row.ExtraPredictedRelationship;
            p.ExtraMtHaplogroup = row.ExtraMtHaplogroup;
            p.ExtraYHaplogroup = row.ExtraYHaplogroup;
            p.ExtraSurnames = row.ExtraSurnames;
            p.ExtraLocations = row.ExtraLocations;
            if ((p.MRCA == QLatin1String("F") || p.MRCA == QLatin1String("FR")) && p.ACTot >= 3300.0) {
                if (state.FatherName == QLatin1String("None")) {
                    state.FatherName = p.Name;
                    Log(state, QStringLiteral("Found the father of Person A: ") + state.FatherName +
                                   QStringLiteral(" sharing ") + FormatGeneral(p.ACTot, 10) + QStringLiteral(" cM"));
                } else {
                    Log(state, QStringLiteral("** Ignoring another father found for person A: ") + p.Name);
                }
            }
            if ((p.MRCA == QLatin1String("M") || p.MRCA == QLatin1String("MR")) && p.ACTot >= 3300.0) {
                if (state.MotherName == QLatin1String("None")) {
                    state.MotherName = p.Name;
                    Log(state, QStringLiteral("Found the mother of Person A: ") + state.MotherName +
                                   QStringLiteral(" sharing ") + FormatGeneral(p.ACTot, 10) + QStringLiteral(" cM"));
                } else {
                    Log(state, QStringLiteral("** Ignoring another mother found for person A: ") + p.Name);
                }
            }
        }
        count = 0;
        total = largest = xTotal = 0;
    }
    if (prefixed > 0)
        LogFileOnly(state, QStringLiteral("*** Found ") +
                           Plural(prefixed, QStringLiteral("more person"), QStringLiteral("more people")) +
                           QStringLiteral(" who share their name with someone else and cannot be identified uniquely. Their name will be prefixed with: ##"));
}

void RunPerFileComparisons(RunState &state, RunContext &run)
{
    MainFormControls &form = state.Form;
    if (!state.NoPersonB) {
        QString where;
        if (form.FolderBCheckBox.Checked)
            where = (form.InclSubBCheckBox.Checked ? QStringLiteral(" in the folder and subfolders of: ")
                                                    : QStringLiteral(" in the folder: ")) +
                    state.FolderBName;
        LogFileOnly(state, QString());
        LogFileOnly(state, QStringLiteral("Comparing with ") +
                           Plural(state.PersonBFileCount, state.TypeA + QStringLiteral(" segment match file"), QStringLiteral("s")) +
                           where);
    }
    if (state.Cancelled)
        return;

    const qsizetype passes = state.NoPersonB ? 1 : state.PersonBFiles.size();
    for (qsizetype k = passes - 1; k >= 0; --k) {
        QString fileB, progress;
        if (state.NoPersonB) {
            state.PersonBName = QStringLiteral("None");
            state.BMrca.clear();
            state.MatchesB.clear();
            state.MatchesAB.clear();
            state.FatherMatches.clear();
            state.MotherMatches.clear();
            form.PressRunLabel.Caption = QStringLiteral("Building Single match file ...");
            form.PressRunLabel.FontColor = ColorRed;
        } else {
            if (k >= state.PersonBFiles.size())
                continue;  // a handler run at a pump changed the list
            fileB = state.PersonBFiles[k];
            ++run.FilesDoneCount;
            form.PressRunLabel.Caption = QStringLiteral("Building QVR file %1 of %2 ...").arg(run.FilesDoneCount).arg(state.PersonBFileCount);
            form.PressRunLabel.FontColor = ColorRed;
            state.UI().ProcessMessages();
            if (!CompareWithFileB(state, fileB))
                continue;
            progress = QStringLiteral(" %1 of %2").arg(run.FilesDoneCount).arg(state.PersonBFileCount);
        }

        TriangulateWithB(state);
        if (state.Analyses.isEmpty()) {
            Log(state, QStringLiteral("*** There are no matches to display."));
        } else {
            SummarizePeople(state, SummaryMode::Individual);
            const QString workbook = state.NoPersonB
                                         ? BuildOutputFileName(state.TypeA, state.FileAName, QString(), QStringLiteral("_single.xlsx"))
                                         : BuildOutputFileName(state.TypeA, state.FileAName, fileB, QStringLiteral(".xlsx"));
            const QString lines = Plural(int(state.Analyses.size()) + 1, QStringLiteral("line"), QStringLiteral("s"));
            LogFileOnly(state, QStringLiteral("Building QVR file") + progress + QStringLiteral(":  ") + FileNamePart(workbook) +
                               QStringLiteral(" (") + lines + QStringLiteral(")"));
            form.Memo1.Lines.append(QStringLiteral("Building QVR file") + progress + QStringLiteral(". The map page will have ") +
                                    lines + QStringLiteral(". Please wait ..."));
            state.UI().ProcessMessages();
            if (!BuildExcelFile(state, state.Analyses, workbook))
                ++state.CouldNotCreateCount;
            if (form.DNAPainterCheckBox.Checked) {
                const QString painter = state.NoPersonB
                                            ? BuildOutputFileName(state.TypeA, state.FileAName, QString(), QStringLiteral("_single_dnapainter.csv"))
                                            : BuildOutputFileName(state.TypeA, state.FileAName, fileB, QStringLiteral("_dnapainter.csv"));
                WriteDNAPainterFile(state, painter, 0);
            }
        }
        state.UI().ProcessMessages();
        if (state.Cancelled)
            break;
    }
}

// Copies the People workbook beside itself under a name that says what it is and when it was
// kept, never over an earlier copy. Empty (with reason) when no copy could be made.
QString KeepPeopleFileCopy(const QString &peopleFile, QString &reason)
{
    const QFileInfo info(peopleFile);
    const QString stem = info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral("_before_rebuild_") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    QString copy = stem + suffix;
    for (int n = 2; QFileInfo::exists(copy); ++n)
        copy = stem + u'_' + QString::number(n) + suffix;
    const QString part = info.absolutePath() + QStringLiteral("/.") + QFileInfo(copy).fileName() + QStringLiteral(".part");
    QFile::remove(part);
    QFile source(peopleFile);
    if (!source.copy(part)) {
        reason = source.errorString();
        QFile::remove(part);
        return QString();
    }
    if (!ReplaceFileDurably(QFile::encodeName(part), QFile::encodeName(copy), reason)) {
        QFile::remove(part);
        return QString();
    }
    return copy;
}

void RebuildPeopleWorkbook(RunState &state, const TypedMRCAs &typed)
{
    state.UI().ProcessMessages();
    QElapsedTimer stopwatch;
    stopwatch.start();
    Log(state, QString());
    state.Form.Memo1.Lines.append(QStringLiteral("Building QVR people file. Please wait ..."));
    state.Form.PressRunLabel.Caption = QStringLiteral("Building QVR People file ...");

    bool saved = true;
    QString reason, copy;
    {
        WorkbookWriter book;
        CreatePeoplePageOrFile(state, book, QStringLiteral("File"));
        if (IsFileInUse(state.PeopleFileName))
            state.UI().MessageBox(QStringLiteral("Please close the QVR People file if it is open. Then press OK"),
                                  ApplicationTitleText, MsgButtons::OK, MsgIcon::Information);
        // The layer writes beside the old workbook and renames over it: a failed save keeps the
        // old file, and the MRCAs typed into it, whole.
        if (IsFileInUse(state.PeopleFileName)) {
            reason = QStringLiteral("The file is in use by another program.");
        } else if (typed.Dropped > 0 && QFileInfo(state.PeopleFileName).isFile()) {
            // The new workbook cannot hold every MRCA typed into the old one: the old one is
            // replaced only once a copy of it is safe.
            copy = KeepPeopleFileCopy(state.PeopleFileName, reason);
            if (!copy.isEmpty() && !book.Save(state.PeopleFileName)) {
                reason = book.ErrorString();
                QFile::remove(copy);  // the old workbook is still there, whole
                copy.clear();
            } else if (copy.isEmpty()) {
                reason = QStringLiteral("No copy of it could be kept: ") + reason;
            }
        } else if (!book.Save(state.PeopleFileName)) {
            reason = book.ErrorString();
        }
        if (!reason.isEmpty()) {
            state.UI().MessageBox(QStringLiteral("Could not save the QVR People file. It might have been open.\n") + reason,
                                  ApplicationTitleText, MsgButtons::OK, MsgIcon::Error);
            saved = false;
        }
    }
    const qint64 elapsed = stopwatch.elapsed();
    if (saved) {
        Log(state, QStringLiteral("Created the QVR People file for Person A:  ") + FileNamePart(state.PeopleFileName));
        LogFileOnly(state, QStringLiteral("People with Clusters assigned: ") + QString::number(state.ClusterCount));
        Log(state, QStringLiteral("Time taken to build this People file: ") + FormatElapsed(elapsed));
        if (!copy.isEmpty()) {
            Log(state, QStringLiteral("** The previous People file was kept as: ") + copy);
            Log(state, QStringLiteral("** ") + Plural(typed.Carried, QStringLiteral("MRCA"), QStringLiteral("s")) +
                           QStringLiteral(" carried into the new People file; ") +
                           Plural(typed.Dropped, QStringLiteral("entry"), QStringLiteral("entries")) +
                           QStringLiteral(" of its MRCA column only in the copy."));
        }
    } else {
        Log(state, QStringLiteral("Could not save the following QVR People file. It might have been open:"));
        Log(state, state.PeopleFileName);
        Log(state, reason);
        ++state.CouldNotCreateCount;
    }
    state.Form.PeopleFileButton.Enabled = QFileInfo(state.PeopleFileName).isFile();
}

void WindowModel::RunButtonClick()
{
    RunState &state = state_;
    MainFormControls &form = state.Form;
    if (running_ || !form.RunButton.Enabled)
        return;  // never two runs at once
    running_ = true;

    RunContext run;
    run.Stopwatch.start();
    state.CombineAll = form.FolderBCheckBox.Checked && form.CombineAllResultsCheckBox.Checked;
    const bool fileAOnly = state.NoPersonB;
    if (fileAOnly)
        run.LogFileName = state.OutputBase + QStringLiteral("_single_log.txt");
    else if (form.FileBCheckBox.Checked)
        run.LogFileName = BuildOutputFileName(state.TypeA, state.FileAName, state.PersonBFiles.value(0), QStringLiteral("_log.txt"));
    else if (state.CombineAll)
        run.LogFileName = state.OutputBase + QStringLiteral("_combined_log.txt");
    else
        run.LogFileName = state.OutputBase + QStringLiteral("_all_doubles_log.txt");

    form.Memo1.Lines.clear();
    state.LogWriter = std::make_unique<TextWriter>(run.LogFileName);
    LogFileOnly(state, form.Caption + QStringLiteral(", by Brenvik:  ") + QString::fromLatin1(ProductWebSiteAddress));
    LogFileOnly(state, QStringLiteral("This log file was saved as: ") + FileNamePart(run.LogFileName) + QStringLiteral(" in ") +
                       FolderWithSeparator(run.LogFileName));
    LogFileOnly(state, QStringLiteral("Segment limits used:  Min Triang = %1 cM, Min Single = %2 cM.")
                       .arg(state.MinTriangCM).arg(state.MinSingleCM));
    LogFileOnly(state, QString());

    state.Cancelled = false;
    state.UI().SetBusyCursor(true);
    form.CancelButton.Enabled = true;
    form.RunButton.Enabled = false;
    state.CouldNotCreateCount = 0;

    try {
        QString subType, header;
        DetectFileType(state.FileAName, state.TypeA, subType, header, state.PersonAName);
        Log(state, QStringLiteral("Person A: ") + state.PersonAName);
        state.PersonANameMissing = state.TypeA == QLatin1String("GEDmatch") && !state.PersonAName.contains(QLatin1Char(' '));
        if (state.PersonANameMissing)
            LogFileOnly(state, QStringLiteral("** Person A's name is not available in Person A's segment match file.  QVR will look for it when other match files are processed."));
        if (state.TypeA == QLatin1String("GEDmatch"))
            state.OneToOneFiles = OneToOneFilesOfRun(state);

        state.FatherName = QStringLiteral("None");
        state.MotherName = QStringLiteral("None");
        LogFileOnly(state, QStringLiteral("File A: ") + state.FileAName);

        if (InputChromosomeMatchFile(state, state.FileAName, QStringLiteral("A"), state.MatchesA)) {
            ReadPeopleFile(state, run.RebuildPeopleFile, &run.PeopleMRCAs);
            TotalPeopleAndFindParents(state);

            state.PersonBNames.clear();
            state.PersonBFiles.sort(Qt::CaseInsensitive);
            if (form.FolderBCheckBox.Checked)
                ScanFolderB(state, state.FolderBName);

            if (state.CombineAll) {
                RunCombinedComparisons(state, run);
            } else {
                RunPerFileComparisons(state, run);
                state.PersonBNames.prepend(state.PersonBName);
            }

            if ((state.CombineAll || !QFileInfo::exists(state.PeopleFileName) || run.RebuildPeopleFile) && !state.Cancelled)
                RebuildPeopleWorkbook(state, run.PeopleMRCAs);

            state.UI().ProcessMessages();
            if (state.Cancelled) {
                Log(state, QString());
                Log(state, QStringLiteral("*** Processing was cancelled"));
            } else {
                const qint64 elapsed = run.Stopwatch.elapsed();
                Log(state, QString());
                if (fileAOnly)
                    Log(state, QStringLiteral("Completed processing using only File A. Total time taken: ") +
                                   FormatElapsed(elapsed) + QStringLiteral("."));
                else
                    Log(state, QStringLiteral("Completed processing for ") +
                                   Plural(run.FilesDoneCount, state.TypeA + QStringLiteral(" Person B file"), QStringLiteral("s")) +
                                   QStringLiteral(". Total time taken: ") + FormatElapsed(elapsed) + QStringLiteral("."));
                if (state.CombineAll) {
                    if (state.PersonBNames.isEmpty())
                        Log(state, QStringLiteral("*** Please ensure that there is at least 1 person matching Person A with a valid chromosome match file for a Combine All Results run."));
                    else if (run.FilesDroppedCount > 0)
                        Log(state, QStringLiteral("Did not use ") +
                                       Plural(run.FilesDroppedCount, QStringLiteral("non-matching, duplicate, or invalid segment match file"), QStringLiteral("s")));
                }
                if (state.CouldNotCreateCount > 0)
                    Log(state, QStringLiteral("*** Could not create ") +
                                   Plural(state.CouldNotCreateCount, QStringLiteral("QVR file"), QStringLiteral("s")) +
                                   QStringLiteral(" that may have been open."));
            }
        }
    } catch (const RunError &e) {
        LogErrorLines(state, e.Message());
        state.UI().MessageBox(e.Message(), ApplicationTitle, MsgButtons::OK, MsgIcon::Error);
    } catch (const std::exception &e) {
        const QString message = QString::fromLocal8Bit(e.what());
        LogErrorLines(state, message);
        state.UI().MessageBox(message, ApplicationTitle, MsgButtons::OK, MsgIcon::Error);
    }

    // Every path ends here: the log closed, the window given back.
    CloseDNAPainterFile(state);
    // The log is pointed to only once it really replaced the previous one.
    const bool logWritten = !state.LogWriter || state.LogWriter->Close();
    form.Memo1.Lines.append(QString());
    if (logWritten) {
        form.Memo1.Lines.append(QStringLiteral("For more details about this run, see the log file: ") +
                                FileNamePart(run.LogFileName) + QStringLiteral(" in Folder A"));
    } else {
        const QString reason = state.LogWriter->ErrorString();
        form.Memo1.Lines.append(QStringLiteral("*** Could not save the log file of this run:"));
        form.Memo1.Lines.append(run.LogFileName);
        form.Memo1.Lines.append(reason);
        state.UI().MessageBox(QStringLiteral("Could not save the log file of this run.\n") + reason,
                              ApplicationTitleText, MsgButtons::OK, MsgIcon::Warning);
    }
    state.LogWriter.reset();
    state.UI().SetBusyCursor(false);
    form.CancelButton.Enabled = false;
    running_ = false;
    UpdateRunState();
}
