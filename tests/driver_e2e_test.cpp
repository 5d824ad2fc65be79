// The program as a user runs it: options, verdicts, check files, messages.
#include "tests/support.h"

#include <gtest/gtest.h>

namespace {

const std::string USAGE = "trazor.exe  (ver.0.05)  -- velkast solve program --\n"
                          "usage: trazor.exe [-d] [-D[weight]] [-a] [-c[wfile]] filename\n"
                          "       -d        debug flag\n"
                          "       -D        display flag\n"
                          "       weight    fast 0 <----> 32767 slow, default = 100\n"
                          "       -a        get all solutions\n"
                          "       -c        check only (not display solution)\n"
                          "       wfile     check result is written to file, default = stdout\n"
                          "       filename  velkast data file\n";

const std::vector<std::string> WORKED = {"####", "#S.#", "#..#", "####"};
const std::vector<std::string> UNSOLVABLE = {"#####", "#.S.#", "#####"};

TEST(Usage, ShownForMissingFilesAndBadOptions) {
    const std::vector<std::vector<std::string>> cases = {
        {}, {"-a", "-c"}, {"-x", "p"}, {"-A", "p"}, {"-C", "p"}, {"-", "p"}, {"-d"}};
    for (const auto& args : cases) {
        RunResult r = run_trazor(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, USAGE) << "args: " << (args.empty() ? "" : args[0]);
    }
}

TEST(Solve, WorkedExampleFirstAndAllPaths) {
    TempDir dir;
    dir.write("w", sjis_picture(WORKED));
    RunResult first = run_trazor({"w"}, {.cwd = dir.path()});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.out, "OK[w]\ndxs\n");
    EXPECT_EQ(first.err, "");
    RunResult all = run_trazor({"-a", "w"}, {.cwd = dir.path()});
    EXPECT_EQ(all.out, "OK(1)[w]\ndxs\nOK(2)[w]\nxde\n");
    EXPECT_EQ(all.err, "");
}

TEST(Solve, FailedCarriesNoFileName) {
    TempDir dir;
    dir.write("u", sjis_picture(UNSOLVABLE));
    RunResult r = run_trazor({"u"}, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "failed\n");
    RunResult all = run_trazor({"-a", "u"}, {.cwd = dir.path()});
    EXPECT_EQ(all.out, "failed\n");
}

}  // namespace
