// Starting the threads of one question: each start the system refuses ends
// the starting, not the question, which goes on with the threads it has.
#include "puzzle/puzzle.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <vector>

int start_threads(std::span<std::thread> threads, const std::function<void(int)>& work,
                  int startable) {
    int most = static_cast<int>(std::min(threads.size(), size_t{INT_MAX}));
    int started = 0;
    for (; started < most && started < startable; started++) {
        try {
            threads[static_cast<size_t>(started)] = std::thread(work, started);
        } catch (const std::system_error&) {
            break;
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    return started;
}

void join_threads(std::span<std::thread> threads, int started) {
    for (int i = 0; i < started; i++) threads[static_cast<size_t>(i)].join();
}

int run_threads(int count, const std::function<void(int)>& work,
                const std::function<void(int started)>& alongside, int startable) {
    // Every thread's place is had before the first starts, so that none runs
    // while the others' are still being found.
    std::vector<std::thread> threads(static_cast<size_t>(std::max(count, 0)));
    int started = start_threads(threads, work, startable);
    try {
        alongside(started);
    } catch (...) {
        // The threads are joined before the error goes on, as a thread
        // left running cannot be let go of.
        join_threads(threads, started);
        throw;
    }
    join_threads(threads, started);
    return started;
}

void run_shares(int shares, const std::function<void(int share, int shares)>& work,
                int startable) {
    if (shares < 1) return;
    run_threads(
        shares - 1, [&](int helper) { work(helper + 1, shares); },
        [&](int started) {
            for (int share = 0; share < shares; share++)
                if (share == 0 || share > started) work(share, shares);
        },
        startable);
}
