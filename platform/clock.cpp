// The clock: waits measured by the system's monotonic clock, so that a change
// of the time of day does not stretch or cut a replay's steps, and resumed
// after a signal so that a handled signal does not shorten them.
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
