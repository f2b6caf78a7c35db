#pragma once
// A data set that qvr-simulate makes for a test (the test links qvr_simulate).

#include "simulate.h"

#include <QString>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// What `qvr-simulate --out OUT --seed SEED --testers T --unrelated U --vendor V` writes.
inline testing::AssertionResult Simulate(const QString &out, uint64_t seed, int testers, int unrelated,
                                         qvrsim::Summary &summary, qvrsim::Vendor vendor = qvrsim::Vendor::FtdnaNew)
{
    qvrsim::Options options;
    options.outDir = out.toStdString();
    options.seed = seed;
    options.vendor = vendor;
    options.testers = testers;
    options.unrelated = unrelated;
    std::string error;
    if (!qvrsim::Generate(options, summary, error))
        return testing::AssertionFailure() << error;
    return testing::AssertionSuccess();
}
