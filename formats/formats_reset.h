// The formats layer's state (the last archive error, the pictures bound to
// their blocks) as at program start. The codecs' tables are made once and
// never change, so they stay.
#pragma once

void formats_reset();
