/*
 * Ties each archive member name to the show-state pointer that receives its content. A row fills
 * one of the three address columns, in the order image, font, bytes; the words row leaves them
 * null and sets the flag instead.
 */
#include "scenes/show_members.h"

#include "scenes/show_state.h"
#include "scenes/show_words.h"

const ShowMember show_members[] = {
    {"mago5.dif", &mago5_image, nullptr, nullptr},
    {"novela.dfn", nullptr, &novela_font, nullptr},
    {"font22.dfn", nullptr, &font22_font, nullptr},
    {"tv.pal", nullptr, nullptr, &palette_member},
    {"misojos3.dif", &misojos3_image, nullptr, nullptr},
    {"logo5.dif", &logo5_image, nullptr, nullptr},
    {"iwant1.dif", &iwant_images[0], nullptr, nullptr},
    {"iwant2.dif", &iwant_images[1], nullptr, nullptr},
    {"iwant3.dif", &iwant_images[2], nullptr, nullptr},
    {"iwant4.dif", &iwant_images[3], nullptr, nullptr},
    {"what1.dif", &what_images[0], nullptr, nullptr},
    {"what2.dif", &what_images[1], nullptr, nullptr},
    {"what3.dif", &what_images[2], nullptr, nullptr},
    {"what4.dif", &what_images[3], nullptr, nullptr},
    {"delfin1.dif", &delfin1_image, nullptr, nullptr},
    {"delfin2.dif", &delfin2_image, nullptr, nullptr},
    {words_member_name, nullptr, nullptr, nullptr, true},
};
// Counted here because sizeof needs the complete array, and the header declares it without a size.
const int show_member_count = static_cast<int>(sizeof show_members / sizeof show_members[0]);
