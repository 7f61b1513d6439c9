/*
 * Runs the program under the preloaded fault library with three seeds and requires the output of
 * an undisturbed run, which is itself checked first against the expected transcript.
 */
#include "child_process.hpp"
#include "descriptors.hpp"
#include "random_text.hpp"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace {

TEST(Faults, InterruptedAndShortCallsChangeNoByteOfTheOutput) {
#ifdef VARNELO_STATIC_PROGRAM
    GTEST_SKIP() << "a static program loads no preloaded library";
#endif
    const std::string input = mixed_lines(7, 5000);
    const Outcome calm = run_program({.input = input});
    ASSERT_EQ(calm.out, transcript(input));

    const TemporaryFolder folder;
    for (const char* seed : {"1", "2", "3"}) {
        // Each seed needs a path of its own, because the library creates its report only where no
        // file exists yet.
        const std::string report = folder.path() + "/faults-" + seed;
        const Outcome disturbed = run_program({.input = input, .in_child = [&] {
                                                   preload_fault_library();
                                                   ::setenv("FAULT_SEED", seed, 1);
                                                   ::setenv("FAULT_REPORT", report.c_str(), 1);
                                               }});
        EXPECT_TRUE(disturbed.out == calm.out) << "seed " << seed;
        EXPECT_EQ(disturbed.err, "");
        EXPECT_TRUE(disturbed.exited_with(0)) << disturbed.status;
        // Without a report the counts stay 0 and the checks below fail, so a run that was never
        // disturbed cannot pass.
        long interrupted = 0;
        long shortened = 0;
        std::ifstream(report) >> interrupted >> shortened;
        EXPECT_GT(interrupted, 1000) << "seed " << seed;
        EXPECT_GT(shortened, 1000) << "seed " << seed;
    }
}

} // namespace
