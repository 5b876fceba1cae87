#pragma once

// The processors this process may run on (its affinity mask, which taskset
// and container limits narrow), at least 1: what worker and encoder threads
// are counted from, not the machine's processor count.
int usable_processors();
