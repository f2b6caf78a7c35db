// The GEDmatch one-to-one comparison taken from the clipboard.
// Input: the clipboard's text as UTF-8 (invalid sequences replaced), or as UTF-16 when byte 0 is odd.
// The whole button path runs with a host that hands out the text and cancels the save dialog; the
// parse also runs without the marker test, and the CSV bytes it would save must read back as written.

#include "fuzz_support.h"

#include "import/one_to_one_import.h"
#include "run/gedmatch_clipboard.h"
#include "import/text_decoding.h"
#include "run/run_state.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

class ClipboardHost : public NullHost {
public:
    QString text;
    QString ClipboardText() override { return text; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const qsizetype n = qsizetype(size - 1);
    ClipboardHost host;
    if (data[0] % 2) {
        const QByteArray copy(bytes, n);  // fromUtf16 wants aligned data
        host.text = QString::fromUtf16(reinterpret_cast<const char16_t *>(copy.constData()), n / 2);
    } else {
        host.text = QString::fromUtf8(bytes, n);
    }

    // One state for the process (it is large); the parse reads only the window's controls.
    static RunState *const shared = new RunState;
    RunState *const state = shared;
    state->Form = MainFormControls();
    state->host = &host;
    state->ConnectLogs();
    SaveGEDmatchButtonClick(*state);

    OneToOneComparison work;
    work.Kind = QStringLiteral("_at");
    if (ParseGEDmatchOneToOne((*state).UI(), host.text, work)) {
        QString joined;
        for (const QString &line : std::as_const(work.CsvLines))
            joined += line + QStringLiteral("\r\n");
        // An unpaired surrogate has no encoding at all; it is written as '?', which is fine.
        joined = QString::fromUtf8(joined.toUtf8());
        const QString back = DecodeInputText(OneToOneFileBytes(work.CsvLines));
        if (back != joined) {  // the saved file would not read back as the comparison
            const qsizetype at = std::mismatch(back.begin(), back.end(), joined.begin(), joined.end()).first - back.begin();
            std::fprintf(stderr, "read back differs at %lld: %04x written as %04x\n", (long long)at,
                         at < joined.size() ? joined[at].unicode() : 0u, at < back.size() ? back[at].unicode() : 0u);
            std::abort();
        }
    }
    return 0;
}
