// Program entry of the intro. The show reads its two data files from the
// current directory; when they are not there, the program enters the first
// place that holds both (beside the program, or an installed data directory),
// while screenshots still go where it was started.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "driver/intro.h"
#include "driver/intro_load.h"
#include "driver/intro_options.h"
#include "host/host.h"
#include "host/screenshot.h"
#include "machine/console.h"
#include "machine/data_search.h"
#include "machine/machine.h"

#ifndef ZL_INSTALLED_DATA_DIR
#define ZL_INSTALLED_DATA_DIR ""
#endif

namespace {

void find_data(int argc, char** argv) {
    const std::vector<std::string> names = {intro_module_name, intro_archive_name};
    const std::vector<DataPlace> places = data_places("zorbalux", ZL_INSTALLED_DATA_DIR);
    const int found = data_enter_first_holding(places, names);
    if (found > 0) screenshot_set_directory(places[0].directory);   // where the program was started
    // Not found: the show reports the missing file itself, after the command
    // line (a bad one prints the help block and looks for nothing).
    if (found < 0 && intro_read_options(argc, argv).good)
        std::fprintf(stderr, "zorbalux: the show's data (%s and %s) was looked for in:\n%s", names[0].c_str(),
                     names[1].c_str(), data_search_report(places, names).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    console_init();
    host_open();
    machine_power_on();
    find_data(argc, argv);
    return intro_main(argc, argv);
}
