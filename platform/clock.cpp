// The clock: waits measured by the system's monotonic clock, so that a change
// of the time of day does not stretch or cut a replay's steps, and resumed
// after a signal so that a handled signal does not shorten them; and the
// same clock read for the time a run has taken.
#include "platform/platform.h"

#include <cerrno>
#include <ctime>

void sleep_ms(int64_t milliseconds) {
    if (milliseconds > 0) {
        timespec wake;
        clock_gettime(CLOCK_MONOTONIC, &wake);
        wake.tv_sec += static_cast<time_t>(milliseconds / 1000);
        wake.tv_nsec += static_cast<long>(milliseconds % 1000) * 1'000'000;
        if (wake.tv_nsec >= 1'000'000'000) {
            wake.tv_sec++;
            wake.tv_nsec -= 1'000'000'000;
        }
        // A signal handled meanwhile wakes the sleep early; the wake-up time
        // stays where it was.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
        }
    }
    // Whoever waited polls next: that poll must not lag.
    key_poll_soon();
}

int64_t clock_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}
