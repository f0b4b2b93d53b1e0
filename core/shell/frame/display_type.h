// The display type chosen at start-up from the screen's size: it selects the font set and the
// transport bar's height. 0 when the screen fits no type.
#pragma once
#include <string_view>

namespace virella {

struct DisplayType {
    int type = 0;
    std::string_view font_set; // "EGA", "VGA" or "600"
    int transport_height = 0;
};

DisplayType classify_screen(int width, int height);
// The type a test forces through VIRELLA_DISPLAY_TYPE (1..5), else classify_screen.
DisplayType display_type_for(int width, int height, const char* forced);

} // namespace virella
