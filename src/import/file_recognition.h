#pragma once
// Recognition of a segment-match file's vendor and layout from its name and first lines.

#include <QString>

// MatchFileType: the vendor; empty for a file that is not a usable segment-match file.
namespace MatchFileTypes {
inline const QString FTDNA = QStringLiteral("FTDNA");
inline const QString GEDmatch = QStringLiteral("GEDmatch");
inline const QString TwentyThreeAndMe = QStringLiteral("23andMe");  // also DNAGedcom files
inline const QString MyHeritage = QStringLiteral("MyHeritage");
}  // namespace MatchFileTypes

// MatchFileVariant: the layout within a vendor.
namespace MatchFileVariants {
inline const QString FTDNABeforeJuly2021 = QStringLiteral("Before July 2021");
inline const QString FTDNANewJuly2021 = QStringLiteral("New July 2021");
inline const QString NewGEDmatch = QStringLiteral("New GEDmatch");
inline const QString OldGEDmatch = QStringLiteral("Old GEDmatch");
inline const QString TwentyThreeAndMe = QStringLiteral("23andMe");
inline const QString DNAGedcom = QStringLiteral("DNAGedcom");
inline const QString MyHeritage10Fields = QStringLiteral("10 fields");
inline const QString MyHeritagePriorJune2019 = QStringLiteral("prior to June 2019");
}  // namespace MatchFileVariants

// Error texts of the recogniser (they begin with "**").
inline const QString FileNotFoundText = QStringLiteral("**File not found");
inline const QString FileInUseText = QStringLiteral("**File is in use");
inline const QString FileCannotBeReadText = QStringLiteral("**File cannot be read: ");  // and the reason

// fileType and testerName are emptied first; subType is set only when a vendor is recognised and
// header only when the file was read. testerName holds an error text for a missing or busy file.
void DetectFileType(const QString &fileName, QString &fileType, QString &subType, QString &header,
                    QString &testerName);

// The recognition rules on a file name (without folder) and the first lines as decoded; used by
// DetectFileType once the lines are read. line2 is the first data line (after an empty first line,
// the header is line 2 and line2 is line 3).
void RecognizeMatchFile(const QString &name, const QString &header, const QString &line2,
                        QString &fileType, QString &subType, QString &testerName);
