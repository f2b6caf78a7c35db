/*
 * Checks the window's start-up version check across system languages. Each pass sets the default
 * locale, builds a fresh fixture and window, and confirms that the window starts without asking
 * the site. It then serves the same version text from the local server and confirms that the check
 * reports the latest version, with no new-version flag and no message.
 */
#include "run/window_model.h"
#include "web_fixture.h"
#include "webupdate/version_check.h"

#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Sets the default locale for its own lifetime and puts back the C locale when it goes, even when
// an ASSERT leaves the test early, so later tests never inherit German or French.
struct DefaultLocale {
    explicit DefaultLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(QLocale::c()); }
};
}  // namespace

// The window's own version text is English whatever the system's language, so a site that names
// the same version is the same version everywhere.
TEST(WindowStartCheck, EqualVersionsAreEqualInEveryLanguage)
{
    for (const QLocale &locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany),
                                  QLocale(QLocale::French, QLocale::France)}) {
        SCOPED_TRACE(locale.name().toStdString());
        const DefaultLocale language(locale);
        // Guards the test's premise: the formatted date must match the English text for English
        // and must differ from it for the other languages. Otherwise a pass would prove nothing.
        ASSERT_NE(QLocale().toString(QDate(2023, 7, 12), "dd MMM yyyy") == "12 Jul 2023",
                  locale.language() != QLocale::English)
            << "the language's own month name differs from the English one";
        WebFixture fx;
        fx.reg.WriteString("VersionCheck", "Auto", "1");
        WindowModel model(fx.host, fx.dir.filePath("settings"));
        EXPECT_EQ(model.State().Web.ProgramVersion, "5.2.1, 12 Jul 2023");
        EXPECT_EQ(model.Form().NewVersionLabel.Caption, "Check online for new version")
            << "the window does not wait for the site";
        EXPECT_TRUE(fx.server.Requests().isEmpty());

        // Served only after the window is built, so the window's own start could not have used the
        // site.
        fx.server.Serve("/curversion.txt", CannedAnswer{200, "5.2.1, 12 Jul 2023"});
        int shown = 0;
        StartupVersionCheck check(model.State().Web, model.Form().NewVersionLabel, [&shown] { ++shown; });
        check.Start();
        // QTRY_COMPARE keeps the event loop running until the callback has run once, or the wait
        // times out.
        QTRY_COMPARE(shown, 1);
        EXPECT_EQ(model.Form().NewVersionLabel.Caption, "You have the Latest Version");
        EXPECT_FALSE(model.State().Web.NewVersionFlag);
        EXPECT_TRUE(fx.host.Messages.isEmpty());
    }
}
