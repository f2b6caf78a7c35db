// Whatever a test forgets to set, no test of this program reaches past 127.0.0.1: the site's
// address starts out as a closed local port, and "connected" is never asked of the system.
#include "local_http_server.h"
#include "webupdate/web_site.h"

#include <gtest/gtest.h>

namespace {
class LoopbackOnly : public ::testing::Environment {
public:
    void SetUp() override
    {
        SetProductWebSite(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(LocalHttpServer::UnusedPort())));
        SetConnectionProbe([] { return true; });
    }
};

[[maybe_unused]] ::testing::Environment *const loopbackOnly =
    ::testing::AddGlobalTestEnvironment(new LoopbackOnly);
}  // namespace
