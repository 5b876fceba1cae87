// Program entry of the intro: the console, the machine switched on, the show.
#include "driver/intro.h"
#include "platform/console.h"
#include "platform/machine.h"

int main(int argc, char** argv) {
    console_init();
    machine_power_on();
    return intro_main(argc, argv);
}
