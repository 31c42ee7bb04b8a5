// A program with a function of its own under a toolkit name, varn::wait_key,
// on the scripted console: scroll_list must still wait through the
// toolkit's own, taking the scripted Down and Enter, and still draw in the
// colour the program wrote into file_window, the one copy of the record.
// Linked against the shared toolkit it prints the key, the entry chosen and
// the colour of a row under the bar; against the static one its link fails
// as a multiple definition of varn::wait_key().
#include <varn/controls/list.h>
#include <varn/testing/window_fixture.h>
#include <varn/window/keys.h>

#include <cstdio>

namespace varn {

int wait_key()
{
    std::puts("the program's own wait_key");
    return KEY_ESC;
}

}  // namespace varn

using namespace varn;

int main()
{
    windows_reset();
    script_keys({KEY_DOWN, KEY_ENTER});
    static const char* const names[] = {"ANNA", "BORIS", "CLARA"};
    file_window.attr = 0x1E;  // yellow on blue, written by the program
    int selection = -1;
    int key = scroll_list(&file_window, names, 3, &selection, 0x4F);
    std::printf("key %d, entry %d, colour %02X\n", key, selection, attr_at(file_window.left, file_window.top + 2));
    return 0;
}
