#include "platform/platform.h"

#include <ctime>

ClockReading read_clock() {
    // Whoever reads the clock is waiting: the next key poll asks the system.
    key_poll_soon();
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm local;
    localtime_r(&now.tv_sec, &local);
    return ClockReading{static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
                        static_cast<uint8_t>(local.tm_sec),
                        static_cast<uint8_t>(now.tv_nsec / 10000000)};
}
