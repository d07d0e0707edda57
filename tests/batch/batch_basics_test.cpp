/*
 * Pins the exit codes and streams of the bare command line: help and version succeed on standard
 * output, while an unknown command or none at all exits with 2.
 */
#include <gtest/gtest.h>

#include "run_batch.h"

using orva::test::RunBatch;

TEST(BatchBasicsTest, HelpVersionAndUsage) {
    auto help = RunBatch({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("usage: orva-batch COMMAND"), std::string::npos);
    auto version = RunBatch({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("orva-batch ", 0), 0u);
    auto unknown = RunBatch({"no-such-command"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("usage:"), std::string::npos);
    EXPECT_EQ(RunBatch({}).exitCode, 2);
}
