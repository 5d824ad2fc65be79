// The settings of a run from the environment, read once before the first
// file through the table of settings (solve/solve.h): a value that does not
// read is named, escaped and cut short, and its default applies.
#include "cli/cli.h"

#include <cstdio>
#include <cstdlib>

Settings settings_of_environment(bool say) {
    SettingsRead read = read_settings(std::getenv);
    if (say)
        for (const SettingRefusal& refusal : read.refusals)
            std::fprintf(stderr, "trazor: %s\n", refusal_text(refusal).c_str());
    return read.settings;
}
