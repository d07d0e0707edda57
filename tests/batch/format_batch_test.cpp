/*
 * Runs the batch program's format and parse commands through RunBatch and compares exit code and
 * printed text exactly. Failures split into two kinds: a value the command refuses gives exit code
 * 1 with an error line on standard output, while a malformed command line gives 2, nothing on
 * standard output and a usage text on standard error. Both tests are tables, so a new case is one
 * more row.
 */
#include <gtest/gtest.h>

#include "run_batch.h"

using orva::test::RunBatch;

TEST(FormatBatchTest, FormatsAndParses) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* out;
    };
    // Width counts the degree sign as one character: -79.498611 gives "-79.5°" in 6 and "-79°" in
    // 4. A parse error ends with its position, here the end of the text, as in "1e" at 2.
    const Case cases[] = {
        {{"format", "43.774444", "--flags", "0x54", "--decimals", "2"}, 0, "43°46'28.00\"N\n"},
        {{"format", "-79.498611", "--flags", "0x08", "--decimals", "2"}, 0, "-79.50°\n"},
        {{"format", "1234.56789", "--flags", "2", "--width", "32"}, 0, "1.23e+003\n"},
        {{"format", "-79.498611", "--flags", "8", "--width", "6"}, 0, "-79.5°\n"},
        {{"format", "-79.498611", "--flags", "8", "--width", "4"}, 0, "-79°\n"},
        {{"format", "123456789", "--flags", "1", "--width", "6"}, 0, "1e+008\n"},
        {{"format", "1.99", "--flags", "1", "--width", "4"}, 0, "1.99\n"},
        {{"format", "91", "--flags", "4"}, 1, "error 3\n"},
        {{"format", "1", "--flags", "1", "--width", "0"}, 1, "error 2\n"},
        {{"parse", "45°30", "--flags", "0x04"}, 1, "error 1107 at 5\n"},
        {{"parse", "1e", "--flags", "1"}, 1, "error 3 at 2\n"},
        {{"parse", "45°30'15.5\"S", "--flags", "4"}, 0, "-45.504305555555554\n"},
        {{"parse", "79.5", "--flags", "0x28"}, 0, "-79.5\n"},
        {{"parse", "-2.5e-3", "--flags", "1"}, 0, "-0.0025000000000000001\n"},
    };
    for (const auto& c : cases) {
        auto r = RunBatch(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(r.out, c.out) << c.args[0] << " " << c.args[1];
    }
}

TEST(FormatBatchTest, BadArgumentsAreUsageErrors) {
    const std::vector<std::string> cases[] = {
        {"format", "1.5"},                         // no --flags
        {"format", "--flags", "1"},                // no value
        {"format", "1.5", "2.5", "--flags", "1"},  // two values
        {"format", "abc", "--flags", "1"},         // not a number
        {"format", "1.5", "--flags", "0x10000"},   // beyond the flags word
        {"format", "1.5", "--flags", "1", "--decimals", "x"},
        {"format", "1.5", "--flags", "1", "--width", "-1"},
        {"format", "1.5", "--flags", "1", "--bogus", "1"},
        {"parse", "45"},
        {"parse", "--flags", "4"},
        {"parse", "45", "--flags", "four"},
        {"parse", "45", "--flags"},
    };
    for (const auto& args : cases) {
        auto r = RunBatch(args);
        // The message reads args[1], so a row needs at least two elements.
        EXPECT_EQ(r.exitCode, 2) << args[0] << " " << args[1] << " " << args.size();
        EXPECT_TRUE(r.out.empty());
        EXPECT_NE(r.err.find("usage: orva-batch " + args[0]), std::string::npos) << r.err;
    }
}
