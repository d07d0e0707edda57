// orva-batch palette: names and colours set, entries freed and colours moved, in the order given.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_batch.h"
#include "support/temp_folder.h"

using orva::test::RunBatch;

namespace {

// Each test starts from a fresh map of 20 by 10 pixels with entries 0 Bg, 1 Red and 2 Blue. Five
// of its 200 pixels are red and the other 195 keep entry 0, which is where the counts below come
// from.
struct PaletteBatch : ::testing::Test {
    orva::test::TempDir dir{"PAL"};
    void SetUp() override {
        auto r = RunBatch({"new-map", Path("in.o3m"), "--width", "20", "--height", "10", "--colour",
                           "Bg,255,255,255", "--colour", "Red,255,0,0", "--colour", "Blue,0,0,255"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Five red pixels.
        orva::test::WriteAll(Path("ops.txt"), "brush 9266 1\npen 9249 0\nrect 0 0 5 1\n");
        // The drawing is saved over its own input, so in.o3m is the painted map from here on.
        r = RunBatch({"draw", Path("in.o3m"), Path("in.o3m"), "--ops", Path("ops.txt")});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    std::string Path(const std::string& name) const { return dir.path + "/" + name; }
    // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    std::string Info(const std::string& name) {
        auto r = RunBatch({"info", Path(name)});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }
};

}  // namespace

TEST_F(PaletteBatch, ChangesApplyInOrder) {
    // Red moves to the front (its pixels with it), then the entries are named by their new
    // places: a name with a comma, a new colour, a colour freed.
    auto r = RunBatch({"palette", Path("in.o3m"), Path("out.o3m"), "--move", "1,0", "--colour",
                       "1,Paper, white,250,250,240", "--colour", "3,Ink,1,2,3", "--free", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // After the move the order is Red 0, Bg 1, Blue 2. The former Bg keeps its 195 pixels under
    // its new name, and entry 3 is new, so its count is 0.
    const std::string info = Info("out.o3m");
    EXPECT_NE(info.find("{\"index\":0,\"name\":\"Red\",\"rgb\":\"#ff0000\",\"count\":5}"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("{\"index\":1,\"name\":\"Paper, white\",\"rgb\":\"#fafaf0\",\"count\":195}"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("{\"index\":3,\"name\":\"Ink\",\"rgb\":\"#010203\",\"count\":0}"),
              std::string::npos)
        << info;
    // No pixel used Blue, so freeing it succeeds and its name must be gone.
    EXPECT_EQ(info.find("Blue"), std::string::npos) << info;
}

TEST_F(PaletteBatch, RefusesBadChanges) {
    // Exit code 2 marks an option that cannot be read, 1 a well-formed change that the map
    // refuses.
    struct Case {
        std::vector<std::string> options;
        int exitCode;
        std::string message;
    } cases[] = {
        {{"--colour", "1,2,3"}, 2, "--colour takes INDEX,NAME,R,G,B or INDEX,R,G,B"},
        {{"--colour", "256,x,1,2,3"}, 2, "--colour takes an INDEX from 0 to 255"},
        {{"--colour", "1,x,1,2,300"}, 2, "--colour takes an INDEX from 0 to 255"},
        {{"--free", "1"}, 1, "orva-batch: colour 1 is used by 5 pixels"},
        {{"--free", "x"}, 2, "--free takes an INDEX"},
        {{"--move", "1"}, 2, "--move takes FROM,TO"},
        {{"--move", "1,256"}, 2, "--move takes FROM,TO"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"palette", Path("in.o3m"), Path("bad.o3m")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        auto r = RunBatch(args);
        // The value in options[1] labels a failure, so each case needs at least two words.
        EXPECT_EQ(r.exitCode, c.exitCode) << c.options[1];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(Path("bad.o3m"))) << c.options[1];
    }
    // An output name ending in .png is a usage error, while a missing input only shows up when it
    // is opened.
    EXPECT_EQ(RunBatch({"palette", Path("in.o3m"), Path("bad.png")}).exitCode, 2);
    EXPECT_EQ(RunBatch({"palette", Path("none.o3m"), Path("bad.o3m")}).exitCode, 1);
}
