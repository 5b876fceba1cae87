// Puts everything a run of the show leaves behind back to power-on, so that
// the next run is the show from its beginning again.
#pragma once

void preview_reset_show();
