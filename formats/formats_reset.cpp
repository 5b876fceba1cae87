/*
 * Clears the last archive error and all picture bindings.
 */
#include "formats/formats_reset.h"

#include "formats/archive.h"
#include "formats/image.h"

void formats_reset() {
    archive_errno = 0;
    // Pointers from image_bind dangle after this.
    image_release_all();
}
