// The signals that end a server: held back from every thread, so that a
// worker answering a request is never cut short, and waited for by one
// thread, which then stops the server in order.
#include "platform/platform.h"

#include <pthread.h>
#include <signal.h>

static sigset_t end_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

void hold_end_signals() {
    sigset_t set = end_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int wait_end_signal() {
    sigset_t set = end_signals();
    int number = 0;
    while (sigwait(&set, &number) != 0) {
    }
    return number;
}
