#include "run/people_sex_cell.h"

// The workbook reader and cell rewriter are not part of this build yet; until they are, the
// cell cannot be read or written and the callers report that as they report any other failure.

namespace {
const QString NotAvailable =
    QStringLiteral("Could not read the People file: reading workbooks is not available in this build.");
}

QString SexCellHeader(int sex)
{
    return sex == 0 ? QStringLiteral("NAME-A (1 X)") : QStringLiteral("NAME-A (2 X)");
}

SexCellRead ReadPeopleSexCell(const QString &peopleFile)
{
    SexCellRead result;
    result.Error = NotAvailable;
    return result;
}

bool WritePeopleSexCell(const QString &peopleFile, const QString &header, QString *error)
{
    if (error)
        *error = NotAvailable;
    return false;
}
