// A program with a function of its own under a toolkit name, varn::wait_key,
// on the scripted console: scroll_list must still wait through the
// toolkit's own, taking the scripted Down and Enter. Linked against the
// shared toolkit it prints the key and the entry chosen; against the static
// one its link fails as a multiple definition of varn::wait_key().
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
    int selection = 0;
    int key = scroll_list(&file_window, names, 3, &selection, 0x4F);
    std::printf("key %d, entry %d\n", key, selection);
    return 0;
}
