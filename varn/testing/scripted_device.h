// The scripted console device linked into the cell-level tests in place of
// the terminal: a queue of key words to deliver and counters of what the
// program asked of the device. The system's code cannot tell the difference.
//
// It keeps the device's key contract to the letter: a poll (the check-key
// service) never waits and takes the next scripted key only when one is
// waiting; a wait (the read-key service) takes the next scripted key, passing
// any pause marks, and throws ScriptEnd when the script has none left.
#pragma once

#include <varn/console/console.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace varn {

// In a script: a pause, as a person who presses the next key only once the
// screen is up. Polls find nothing waiting here; a wait goes past it.
constexpr int SCRIPT_WAIT = 0;

// Thrown when the program waits for a key and the script has none left.
struct ScriptEnd {};

// In a script: a mouse report (mouse_word), told from a key word by this bit.
constexpr int SCRIPT_MOUSE = 0x40000000;

// The script word of a mouse report on screen cell (column, row).
constexpr int mouse_word(MouseAction action, int column, int row, int button = MOUSE_LEFT)
{
    return SCRIPT_MOUSE | static_cast<int>(action) << 20 | button << 16 | (row & 0xFF) << 8 | (column & 0xFF);
}

// A left click on the cell: press and release there, as two words.
constexpr int click_press(int column, int row)
{
    return mouse_word(MouseAction::press, column, row);
}
constexpr int click_release(int column, int row)
{
    return mouse_word(MouseAction::release, column, row);
}

struct ScriptedDevice {
    int script[20000];   // key words and mouse words to deliver, SCRIPT_WAIT marks a pause
    int length;          // words in script
    int next;            // index of the next word to deliver
    bool open;           // between device_open and device_close
    int opens;           // device_open calls
    int closes;          // device_close calls
    int presents;        // device_present calls that found a change
    int waits;           // waits for a key that found none waiting (the device slept)
    int releases;        // device_release calls
    int reclaims;        // device_reclaim calls
    int stops;           // device_stop_with_child calls
    bool no_mouse;       // the console reports no mouse (set by a test)
    bool pointer_shown;  // as show_mouse and hide_mouse last left it
    MouseEvent mouse;    // the mouse report delivered last
    unsigned char shown[4000];  // ScreenBuffer as last presented
    CursorPosition cursor;      // cursor_position at the last present: where the cursor stood
};

extern ScriptedDevice scripted;

// Clears the device, the keyboard and the screen; the cursor's position
// becomes (-1, -1), a place no control puts it, until one places it.
void script_reset();

// Appends key words (and mouse words) to the script, said in the key codes the controls
// return (<varn/window/keys.h>: KEY_ENTER, KEY_DOWN, 'A'): each code is a key
// word that get_key gives back as itself. The console's BIOS words (KW_ENTER)
// serve as well.
void script_keys(std::initializer_list<int> words);
void script_key_array(const int* words, int count);

// How a run of the program's code ended: it waited for a key with the
// script used up (true, the usual end of a test), or it returned (false).
// The report says which, the scripted keys left unread, and the screen as
// the code left it; a GoogleTest assertion on the run
// (ASSERT_TRUE(run_until_wait(...))) shows it when it fails.
struct ScriptRun {
    bool waited;         // the code waited with the script used up
    int unread;          // scripted keys it left unread (pauses not counted)
    std::string report;  // how it ended, those keys by name, and the screen

    operator bool() const { return waited; }
    // An assertion's result (GoogleTest's AssertionResult) carrying the report.
    template <typename Result, typename = decltype(std::declval<Result&>() << std::string())>
    operator Result() const
    {
        Result result(waited);
        result << report;
        return result;
    }
};

// The run's record as it ends now: waited or not, and the script's state.
ScriptRun script_run(bool waited);

// Runs the program's code until it waits with the script used up.
template <typename Code>
ScriptRun run_until_wait(Code code)
{
    try {
        code();
    } catch (const ScriptEnd&) {
        return script_run(true);
    }
    return script_run(false);
}

// Reading a screen back (ScreenBuffer, or cells laid out as it is): the
// character and the attribute of a cell, by column and row.
unsigned char char_at(int column, int row);
unsigned char attr_at(int column, int row);
// Where the cursor stood at the last present, as (column, row).
std::pair<int, int> cursor_cell();
// width glyphs of a row from column, as UTF-8 text.
std::string row_text(int row, int column = 0, int width = 80, const unsigned char* cells = ScreenBuffer);
// width attributes of a row from column, two hex digits a cell.
std::string row_attrs(int row, int column = 0, int width = 80, const unsigned char* cells = ScreenBuffer);

}  // namespace varn
