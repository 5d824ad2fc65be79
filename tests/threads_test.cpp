// The threads of a question (puzzle/): every thread that starts runs its
// index once, the calling thread's part runs meanwhile and knows how many
// started, and a start that fails leaves the question to the threads that
// started, the calling thread taking the shares of the others.
#include "puzzle/puzzle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct Case {
    int count, startable, started;
};

// Each share of `count` once, by the thread of its index or, where that one
// did not start, by the calling thread: the way generate parts its walls.
TEST(Threads, AStartThatFailsLeavesTheWorkToTheThreadsThatStarted) {
    const Case cases[] = {{0, INT_MAX, 0}, {1, INT_MAX, 1}, {5, INT_MAX, 5},
                          {5, 2, 2},       {5, 0, 0},       {3, 7, 3}};
    for (const Case& c : cases) {
        std::vector<std::atomic<int>> done(static_cast<size_t>(c.count) + 1);
        std::atomic<int> on_threads{0};
        int seen = -1;
        std::thread::id caller = std::this_thread::get_id();
        int started = run_threads(
            c.count,
            [&](int index) {
                if (std::this_thread::get_id() != caller) on_threads++;
                done[static_cast<size_t>(index) + 1]++;
            },
            [&](int n) {
                seen = n;
                done[0]++;
                for (int index = n; index < c.count; index++)
                    done[static_cast<size_t>(index) + 1]++;
            },
            c.startable);
        EXPECT_EQ(started, c.started) << c.count << " of " << c.startable;
        EXPECT_EQ(seen, c.started);
        EXPECT_EQ(on_threads.load(), c.started);
        for (size_t i = 0; i < done.size(); i++) EXPECT_EQ(done[i].load(), 1) << i;
    }
}

// Work parted in shares: each share once, with the number of shares, share 0
// on the calling thread and the shares of threads that did not start too.
TEST(Threads, EveryShareRunsOnceHoweverManyThreadsStart) {
    const Case cases[] = {{1, INT_MAX, 0}, {4, INT_MAX, 3}, {4, 1, 1}, {4, 0, 0}, {6, 2, 2}};
    for (const Case& c : cases) {
        std::vector<std::atomic<int>> done(static_cast<size_t>(c.count));
        std::atomic<int> on_threads{0}, wrong_count{0};
        std::thread::id caller = std::this_thread::get_id();
        run_shares(
            c.count,
            [&](int share, int shares) {
                if (std::this_thread::get_id() != caller) on_threads++;
                if (shares != c.count) wrong_count++;
                done[static_cast<size_t>(share)]++;
            },
            c.startable);
        EXPECT_EQ(on_threads.load(), c.started) << c.count << " of " << c.startable;
        EXPECT_EQ(wrong_count.load(), 0);
        for (size_t i = 0; i < done.size(); i++) EXPECT_EQ(done[i].load(), 1) << i;
    }
}

// The threads run beside the calling thread: each waits for the calling
// thread's part, which waits for all of them, so that neither could end
// first if they ran one after the other.
TEST(Threads, TheThreadsRunBesideTheCallingThread) {
    std::atomic<int> arrived{0};
    std::atomic<bool> go{false};
    int started = run_threads(
        4,
        [&](int) {
            arrived++;
            while (!go.load()) std::this_thread::yield();
        },
        [&](int n) {
            while (arrived.load() < n) std::this_thread::yield();
            go.store(true);
        });
    EXPECT_EQ(started, 4);
    EXPECT_EQ(arrived.load(), 4);
}

// start_threads and join_threads apart, as the count starts its workers and
// joins them at its end.
TEST(Threads, StartedThreadsAreJoinedLater) {
    std::thread threads[3];
    std::atomic<int> ran{0};
    int started = start_threads(
        threads, [&](int index) { ran += 1 << index; }, 2);
    ASSERT_EQ(started, 2);
    EXPECT_FALSE(threads[2].joinable());
    join_threads(threads, started);
    EXPECT_EQ(ran.load(), 0b11);
    for (std::thread& thread : threads) EXPECT_FALSE(thread.joinable());
}

} // namespace
