#include "run/window_model.h"
#include "web_fixture.h"

#include <gtest/gtest.h>

// The main window's start-up asks the site only after its own version text is built.
TEST(WindowStartCheck, StartUpComparesTheProgramsOwnVersion)
{
    WebFixture fx;
    fx.reg.WriteString("VersionCheck", "Auto", "1");
    WindowModel probe(fx.host, fx.dir.filePath("settings"));
    const QByteArray own = probe.State().ProgramVersion.toLatin1();
    ASSERT_EQ(own, "5.2.1, 12 Jul 2023");

    fx.server.Serve("/curversion.txt", CannedAnswer{200, own});
    WindowModel model(fx.host, fx.dir.filePath("settings"));
    EXPECT_EQ(model.Form().NewVersionLabel.Caption, "You have the Latest Version");
    EXPECT_FALSE(model.State().NewVersionFlag);
    EXPECT_TRUE(fx.host.Messages.isEmpty());
}
