/*
 * Defines the constant table of caption text, stored as pointers to string literals.
 */
#include "scenes/captions.h"

const char* const caption_table[caption_count] = {
    "NEON WALRUS & CRT KIDS",
    "INVITE YOU",
    "TO DA WILDEST",
    "A ZORIDERE PARTY",
    "FEATURING RONDEL",
    "CODING NIGHTMARE",
    "FEATURING QUILLON",
    "SATAN LIVING AGAIN",
};
