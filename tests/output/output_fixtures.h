#pragma once
// Shared by the result workbook and People sheet tests: a run state with a recording host and
// filled colour table, reading cells back, and the expected conditional formats for openpyxl.

#include "output/colour_tables.h"
#include "platform/cell_address.h"
#include "platform/workbook_reader.h"
#include "platform/workbook_test_support.h"
#include "support/recording_host.h"
#include "support/run_fixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

struct OutputFixture : ::testing::Test {
    RunFixture fx;
    RecordingHost host;
    RunState &state = fx.state;

    void SetUp() override
    {
        state.host = &host;
        state.ConnectLogs();
        FillPathColors(state.Shared);
        state.Shared.PersonAName = QStringLiteral("Ann Able");
        state.Current.PersonBName = QStringLiteral("Bob");
        state.Shared.FatherName = QStringLiteral("None");
        state.Shared.MotherName = QStringLiteral("None");
        state.Shared.TypeA = QStringLiteral("FTDNA");
    }

    // A person of People, under its name.
    TPerson &Person(TPerson person)
    {
        TPerson &p = state.Current.People[person.Name];
        p = std::move(person);
        return p;
    }

    // The colour openpyxl reports for the fill of a path code.
    QString Argb(const char *code) const
    {
        return QStringLiteral("FF%1").arg(PathFillColor(state.Shared, QString::fromLatin1(code)), 6, 16, QLatin1Char('0')).toUpper();
    }

    // A conditional rule as openpyxl reports it: the A1 formula moved to the first range's first cell.
    static QJsonObject Rule(const QString &range, const QString &formulaA1, const QJsonObject &look)
    {
        int row = 0, col = 0;
        ParseCellAddress(range.section(u' ', 0, 0).section(u':', 0, 0), row, col);
        QString moved;
        MoveFormula(formulaA1, row - 1, col - 1, moved, nullptr);
        QJsonObject o = look;
        o.insert(QStringLiteral("range"), range);
        o.insert(QStringLiteral("formula"), moved.mid(1));
        return o;
    }
    QJsonObject Fill(const char *code) const { return QJsonObject{{"fill", Argb(code)}}; }
};

// The values of one sheet row, columns 1..lastCol, as text ("" for no value, numbers in general form).
inline QStringList RowTexts(const WorkbookReader &book, int row, int lastCol)
{
    QStringList out;
    for (int col = 1; col <= lastCol; ++col) {
        const CellValue v = book.Cell(row, col);
        if (v.Kind == CellKind::Text)
            out << v.Text;
        else if (v.Kind == CellKind::Number)
            out << QString::number(v.Number, 'g', 12);
        else if (v.Kind == CellKind::Empty)
            out << QString();
        else
            out << QStringLiteral("?");
    }
    return out;
}

// Every cell of every sheet holds a value, no formula: runs openpyxl and reads the raw parts.
inline CheckRun CheckNoFormulas(const QString &workbook, const QStringList &texts)
{
    static const char *script = R"PY(
import sys, zipfile, openpyxl
path, texts = sys.argv[1], sys.argv[2:]
bad = []
with zipfile.ZipFile(path) as z:
    for name in z.namelist():
        if name.startswith("xl/worksheets/"):
            data = z.read(name)
            if b"<f>" in data or b"<f " in data:
                bad.append("formula in " + name)
wb = openpyxl.load_workbook(path)
seen = set()
for ws in wb.worksheets:
    for row in ws.iter_rows():
        for c in row:
            if isinstance(c.value, str):
                if c.data_type != "s":
                    bad.append(f"{ws.title}!{c.coordinate} has type {c.data_type}")
                seen.add(c.value)
for t in texts:
    if not any(t in v for v in seen):
        bad.append("missing text " + t)
print("\n".join(bad))
sys.exit(1 if bad else 0)
)PY";
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), QString::fromLatin1(script), workbook} + texts);
    CheckRun run;
    if (!p.waitForFinished(120000)) {
        p.kill();
        run.output = QStringLiteral("the check did not finish");
        return run;
    }
    run.output = QString::fromUtf8(p.readAll());
    run.passed = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return run;
}
