#pragma once
// Person A's sex as cell A1 of the People workbook's sheet "People" records it.

#include <QString>

inline const QString PeopleSheetName = QStringLiteral("People");
// The header of A1 for sex 0 (male) and 1 (female).
QString SexCellHeader(int sex);

struct SexCellRead {
    bool Ok = false;      // the workbook and its sheet "People" could be read
    bool IsText = false;  // A1 holds text
    QString Text;
    QString Error;  // the message for the user when it could not be read
};

SexCellRead ReadPeopleSexCell(const QString &peopleFile);
// Writes the header into A1 as text, keeping the cell's format, and replaces the workbook so that
// a failed save leaves the old one whole. False with a reason when it could not.
bool WritePeopleSexCell(const QString &peopleFile, const QString &header, QString *error);
