#include "platform/platform.h"

#include <cstdlib>

int key_pending() { return 0; }

void exit_on_key() { std::exit(255); }
