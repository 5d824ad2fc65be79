#include "platform/platform.h"

FILE* open_file(const char* path, const char* mode) { return std::fopen(path, mode); }
