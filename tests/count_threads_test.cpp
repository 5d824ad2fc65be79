// The count's threads under pressure: many threaded counts at once, with more
// threads than the machine has processors and rounds as short as they come
// (the sweep goes parallel from the first square), each count expected to end
// within a deadline. A lost wake-up in the workers' wait for each other leaves
// a count asleep for ever; the watchdog turns that into a failure with a
// message instead of a run that hangs until the test harness kills it.
// CTest also runs this program in several processes at once.
#include "count/count.h"
#include "tests/drive.h"
#include "tests/random_picture.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Ends the process with a message when `done` is not set within the deadline:
// a hung count never returns, so the test cannot fail by an assertion.
struct Watchdog {
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    std::thread thread;

    Watchdog(std::chrono::seconds deadline, const char* what) {
        thread = std::thread([this, deadline, what] {
            std::unique_lock<std::mutex> hold(lock);
            if (!changed.wait_for(hold, deadline, [this] { return done; })) {
                std::fprintf(stderr, "%s did not end within %lld s: a count hangs\n", what,
                             static_cast<long long>(deadline.count()));
                std::fflush(stderr);
                std::_Exit(3);
            }
        });
    }
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> hold(lock);
            done = true;
        }
        changed.notify_all();
        thread.join();
    }
};

// Small rooms whose counts take a hundred rounds or so each: two open squares
// and a random picture, with their counts on one thread.
struct Case {
    Board board;
    std::string alone;
};

std::vector<Case> cases_for_stress() {
    std::mt19937 rng(11);
    std::vector<std::vector<std::string>> pictures = {
        open_square_picture(6), open_square_picture(7), random_picture(rng, 8, 8, 10)};
    std::vector<Case> cases;
    for (const auto& picture : pictures) {
        Board board = board_of(picture);
        CountOptions options{default_memory_bound(), 1};
        CountResult alone = count_paths(board, options, nullptr);
        EXPECT_EQ(alone.status, COUNT_DONE);
        cases.push_back({board, alone.text});
    }
    return cases;
}

TEST(CountThreads, ManyThreadedCountsAtOnceAllEnd) {
    const std::vector<Case> cases = cases_for_stress();
    // Four questions of 2 to 6 threads each: more threads than a small
    // machine's processors, so that workers sleep at their waits.
    constexpr int QUESTIONS = 4, MOST_THREADS = 6, ROUNDS = 200;
    std::atomic<int> wrong{0}, counted{0};
    {
        Watchdog watchdog(std::chrono::seconds(240), "threaded counts");
        std::vector<std::thread> askers;
        for (int q = 0; q < QUESTIONS; q++)
            askers.emplace_back([&, q] {
                for (int round = 0; round < ROUNDS; round++) {
                    const Case& c = cases[static_cast<size_t>(round + q) % cases.size()];
                    CountOptions options{default_memory_bound(),
                                         2 + (round + q) % (MOST_THREADS - 1)};
                    options.tuning.parallel_from = 1;
                    options.tuning.shards_per_thread = 1 + round % 3;
                    CountResult result = count_paths(c.board, options, nullptr);
                    if (result.status != COUNT_DONE || result.text != c.alone) wrong++;
                    counted++;
                }
            });
        for (std::thread& asker : askers) asker.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(counted.load(), QUESTIONS * ROUNDS);
}

} // namespace
