// The cell array and the cursor shape: what the video services and the
// windows write, and what the device shows.
#include <varn/console/console.h>

namespace varn {

unsigned char ScreenBuffer[SCREEN_BYTES];
CursorShape cursor_shape = {6, 7};
CursorPosition cursor_position = {0, 0};

void put_cell(unsigned offset, unsigned char character, unsigned char attribute)
{
    if (offset + 1 < static_cast<unsigned>(SCREEN_BYTES)) {
        ScreenBuffer[offset] = character;
        ScreenBuffer[offset + 1] = attribute;
    }
}

}  // namespace varn
