// Program entry of the intro.
#include "driver/intro.h"
#include "platform/console.h"

int main(int argc, char** argv) {
    console_init();
    return intro_main(argc, argv);
}
