// qvr-simulate: writes a synthetic data set (File A, Person B files, People workbook, truth).

#include "simulate.h"

#include <QDir>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Printed after every argument error and alone for --help. It lists the vendor words that
// qvrsim::ParseVendor accepts.
const char *const kUsage =
    "usage: qvr-simulate --out DIR --seed N [--vendor ftdna|ftdna-old|gedmatch|gedmatch-old|23andme|dnagedcom|"
    "myheritage] [--testers K] [--unrelated M] [--min-cm X] [--timing]\n";

// Exits with 2 for bad arguments, which keeps them apart from a failed run, which exits with 1.
// The usage text follows the message on stderr.
int Fail(const std::string &message)
{
    std::fprintf(stderr, "qvr-simulate: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// Needs the whole text to be one number. "12x", an empty value and a value outside T's range all
// fail, and value is then not to be trusted.
template <typename T>
bool ParseNumber(const char *text, T &value)
{
    const char *end = text + std::strlen(text);
    auto r = std::from_chars(text, end, value);
    // ptr == end rejects trailing characters that from_chars would otherwise leave unread.
    return r.ec == std::errc() && r.ptr == end;
}

}  // namespace

int main(int argc, char **argv)
{
    qvrsim::Options options;
    bool haveSeed = false;
    // Only --timing and --help stand alone. Every other option consumes the next argument as its
    // value, and a later repeat of an option overrides the earlier one.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--timing") {
            options.timing = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // This is a last argument with no value after it. A "--" word is reported as missing its
        // value, and anything else as unknown.
        if (i + 1 >= argc)
            return Fail(arg.rfind("--", 0) == 0 ? "missing value after " + arg : "unknown argument " + arg);
        const char *value = argv[++i];
        if (arg == "--out") {
            options.outDir = value;
        } else if (arg == "--seed") {
            if (!ParseNumber(value, options.seed))
                return Fail(std::string("--seed needs a whole number from 0 up, not ") + value);
            haveSeed = true;
        } else if (arg == "--vendor") {
            if (!qvrsim::ParseVendor(value, options.vendor))
                return Fail(std::string("unknown vendor ") + value);
        } else if (arg == "--testers") {
            if (!ParseNumber(value, options.testers) || options.testers < 0 || options.testers > 200)
                return Fail(std::string("--testers needs a whole number from 0 to 200, not ") + value);
        } else if (arg == "--unrelated") {
            if (!ParseNumber(value, options.unrelated) || options.unrelated < 0 || options.unrelated > 3000000)
                return Fail(std::string("--unrelated needs a whole number from 0 to 3000000, not ") + value);
        } else if (arg == "--min-cm") {
            // The negated range test also rejects "nan", which from_chars accepts and which would
            // pass a plain "< 1 || > 100" test.
            if (!ParseNumber(value, options.minCm) || !(options.minCm >= 1.0 && options.minCm <= 100.0))
                return Fail(std::string("--min-cm needs a number from 1 to 100, not ") + value);
        } else {
            return Fail("unknown argument " + arg);
        }
    }
    // Both counts are widened to 64 bits before multiplying. With 200 testers (201 with Person A),
    // --unrelated can be at most 14925, because 201 × 14925 = 2,999,925.
    if (int64_t(options.unrelated) * (options.testers + 1) > 3000000)
        return Fail("--unrelated times the number of testers (Person A included) may be at most 3000000");
    if (options.outDir.empty())
        return Fail("--out DIR is needed");
    if (!haveSeed)
        return Fail("--seed N is needed");
    // Never mix a new data set into old files: a Folder B run would read both.
    const QDir out(QString::fromStdString(options.outDir));
    // Hidden and system entries count too. A folder that does not exist yet is accepted, and
    // Generate creates it.
    if (out.exists() && !out.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        return Fail("the folder " + options.outDir + " is not empty");

    qvrsim::Summary summary;
    std::string error;
    // Generate fills summary and returns an error text on failure. Its message is shown without
    // the usage, since the arguments were valid.
    if (!qvrsim::Generate(options, summary, error)) {
        std::fprintf(stderr, "qvr-simulate: %s\n", error.c_str());
        return 1;
    }
    std::printf("File A: %s\nPeople workbook: %s (%d people)\n", summary.fileA.c_str(), summary.peopleFile.c_str(),
                summary.people);
    // The lines-per-second figure is 0 when no time was measured, which avoids a division by zero.
    std::printf("%d files, %lld match-file lines, %lld bytes in %.3f s (%.0f lines/s)\n", summary.files,
                static_cast<long long>(summary.lines), static_cast<long long>(summary.bytes), summary.seconds,
                summary.seconds > 0 ? double(summary.lines) / summary.seconds : 0.0);
    // The comparison line appears only with --timing, and only when the plain write took
    // measurable time, since both ratios divide by it.
    if (options.timing && summary.plainWriteSeconds > 0)
        std::printf("writing the match files: %.3f s; plain write of the same bytes: %.3f s; "
                    "match files / plain write = %.1f, whole run / plain write = %.1f\n",
                    summary.writeSeconds, summary.plainWriteSeconds, summary.writeSeconds / summary.plainWriteSeconds,
                    summary.seconds / summary.plainWriteSeconds);
    return 0;
}
