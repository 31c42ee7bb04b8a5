// The terminal device's own state, shared by its files (tty_*.cpp) and by
// nothing else: the one record of what the device knows about the terminal,
// what the signal handlers recorded, and the calls the files make of each
// other. Only the device's files include it.
#pragma once

#include <varn/console/console.h>

#include <csignal>
#include <termios.h>

namespace varn {

constexpr int PENDING_SIZE = 1024;
// Room for every string of the largest entry the terminfo format holds
// (32,768 bytes), so that no string of the restore is ever cut.
constexpr int RESTORE_SIZE = 33000;

// Everything the device knows about the terminal.
struct TtyState {
    bool open;                        // between device_open and device_close
    bool released;                    // a child has the terminal (release to reclaim)
    bool dec_modes;                   // the terminal speaks the DEC private modes (mouse, paste...)
    bool have_found_modes;            // found_modes is valid (input is a terminal)
    bool have_child_modes;            // child_modes holds a stopped child's modes, for fg
    struct termios child_modes;       // the terminal's modes as a stopped child left them
    struct termios found_modes;       // the terminal's modes when we took it
    bool have_own_modes;              // own_modes is valid
    struct termios own_modes;         // the program's modes: keys one at a time, output untranslated
    bool screen_handed_back;          // a stop (or the parent's end) gave the shell its screen and cursor back
    bool entered_keeping;             // the screen was entered keeping its content (xterm's 1048 and 1047)
    int child_row, child_column;      // a stopped child's cursor as the terminal reported it; -1 unknown
    int shell_row, shell_column;      // the shell's cursor when the screen was entered keeping; -1 unknown
    int child;                        // the running child's process and group id, 0 for none
    int term_rows, term_columns;      // the terminal's size
    int origin_row, origin_column;    // where cell (0, 0) of the screen stands
    bool too_small;                   // smaller than 80 x 25: only a notice shows
    bool notice_shown;                // the too-small notice has been sent
    bool exact_fit;                   // the screen fills the terminal: no margins
    int colours;                      // 16, 8, or 0 for a monochrome terminal
    bool utf8;                        // the locale's character set is UTF-8
    bool alternate_screen;            // the terminal keeps the shell's screen apart
    int escape_delay_ms;              // how long an Esc waits for the rest of a sequence
    unsigned char pending[PENDING_SIZE];  // input bytes read but not yet decoded
    int pending_length;
    int wake_pipe[2];                 // written by signal handlers to end a sleep
    char restore[RESTORE_SIZE];       // sent on the fatal path: normal screen, cursor, colours
    int restore_length;
};

extern TtyState tty;

// What the signal handlers recorded, acted on by the input loop.
extern volatile sig_atomic_t resize_seen;
extern volatile sig_atomic_t resize_count;  // SIGWINCHs seen, for telling when a burst has ended
extern volatile sig_atomic_t stop_seen;
extern volatile sig_atomic_t continue_seen;
extern volatile sig_atomic_t ending_signal;

// tty_signals.cpp: the handlers, installed on open and put back on close.
void install_handlers();
void restore_handlers();
// Lets a signal take its default action (end or stop) on the process now.
void raise_default(int signal_number);
// Stops the program's whole process group (a script that started it
// stops too), as Ctrl-Z at the terminal stops it; returns once continued.
void stop_own_group();
// Acts on what the handlers recorded: ends, suspends, or lays out anew.
void handle_signals();
// A descriptor that turns readable when the program's parent ends, for the
// waits to watch beside the wake pipe (a kqueue on macOS and the BSDs); -1
// where a signal tells of it instead (Linux's parent-death signal).
int parent_watch_descriptor();
// How long the input loop may sleep before a resize it has seen is due to
// be laid out: -1 for none waiting, 0 for now.
int resize_due_ms();
// The monotonic clock, in milliseconds.
long long monotonic_ms();

// tty_device.cpp: a terminfo string capability of the terminal, or null
// when it has none.
const char* capability(const char* name);
// Takes the terminal again after a child or a stop: our
// modes, whatever modes the other left put back, everything repainted.
void retake_terminal();
// Gives the terminal's screen back: cleared in its own colours, the cursor
// shown, the shell's screen back where the terminal keeps one; sent at once.
void leave_screen();
// Whether the program is in the background of its terminal (another group
// holds the foreground), where a change of the terminal's modes would stop
// it. Safe in a signal handler.
bool in_background();

// tty_output.cpp: the terminal's output. Output is gathered in one buffer
// and goes out at flush_output (or when full).
// Appends a terminfo string without parameters, its padding applied by the
// device itself (capped, and cut short by an ending signal).
void send(const char* terminfo_string);
// Appends bytes as they stand, then waits delay_ms for the terminal (the
// output gathered so far written first).
void put_padded(const char* bytes, int length, int delay_ms);
// The padding a terminfo string asks of a terminal like this one (none but
// the mandatory where it has flow control), in milliseconds, capped.
int padding_ms(const char* value);
// Whether a parameterised string may be expanded with numbers: it never
// takes a parameter as a text (%s, %l).
bool parameters_safe(const char* value);
// The expansion of a parameterised string for a and b, its padding taken
// out before expanding (a parameter's byte never reads as padding); null
// for null.
const char* expand(const char* value, int a, int b = 0);
// Appends a parameterised string's expansion, then waits its padding.
void send_expanded(const char* value, int a, int b = 0);
// The bytes an expansion puts on the line; a large number for null.
int expanded_length(const char* value, int a);
// The number setaf and setab are given for an ANSI colour: the colour, or
// its RGB value on a direct-colour terminal.
int colour_value(int colour);
void send_capability(const char* name);
// Appends bytes as they stand.
void put_bytes(const char* bytes, int length);
// Writes what was gathered, all of it, in one write where the terminal takes
// it; what the terminal does not take within a while is dropped, and the
// output counts as cut (terminal.output_cut).
void flush_output();
// After output was cut: gathers a CAN and forgets what the terminal shows;
// returns whether it did, and then the next update must repaint in full.
bool recover_cut_output();
// The bytes gathered and not yet written.
int output_length();
// Takes back what was gathered after the first length bytes (not yet written).
void drop_output_after(int length);
// Copies a terminfo string without its padding ("$<5>"; keep_mandatory
// keeps "$<5/>") into to (capacity bytes, NUL included; null only counts);
// returns its length, -1 when it does not fit.
int without_padding(const char* value, char* to, int capacity, bool keep_mandatory);
// The bytes a terminfo string puts on the line, padding aside; a large
// number for a string the terminal lacks (null).
int sent_length(const char* value);

// A string of SGR parameters ("1", "38;5;9", "38:2::255:85:85"), the part a plain ANSI string
// puts between "ESC [" and "m".
constexpr int PARAMETER_SIZE = 24;
struct Parameters {
    char text[PARAMETER_SIZE];
};

// The terminal's strings the device uses, looked up once (null: lacking).
struct TerminalStrings {
    const char* cup;
    const char* cuf;
    const char* cuf1;
    const char* cub;
    const char* cub1;
    const char* cud;
    const char* cud1;
    const char* cuu;
    const char* cuu1;
    const char* cr;
    const char* home;
    const char* hpa;
    const char* vpa;
    const char* ech;
    const char* el;
    const char* clear;
    const char* sgr0;
    const char* op;
    const char* setaf;
    const char* setab;
    const char* bold;
    const char* blink;
    const char* rev;
    const char* smacs;
    const char* rmacs;
    const char* civis;
    const char* cnorm;
    const char* ich;              // insert characters (parameterised)
    const char* ich1;             // insert one character
    const char* smir;             // insert mode on
    const char* rmir;             // and off
    const char* ip;               // after each inserted character
    bool erase_paints;            // bce: an erase paints the current background
    bool wraps_at_once;           // am without xenl: the last column moves the cursor on
    bool sgr0_ends_line_set;      // the terminal's sgr0 also leaves the line-drawing set
    bool plain_sgr;               // setaf, setab, bold, blink, rev, sgr0 are plain ANSI SGR
    bool plain_default_colours;   // op is plain ANSI ("39;49"): each colour to its default alone
    bool direct_colour;           // setaf and setab take RGB values (RGB, or colors of 2^24)
    Parameters foreground[16];    // the plain parameters of each foreground colour
    Parameters background[8];     // and of each background colour
};
extern TerminalStrings caps;
// Reads them, for tty.colours colours (decided first).
void look_up_capabilities();

// The terminal's attributes: colours as ANSI numbers (-1 the terminal's own),
// bold, blink and reverse.
struct Pen {
    int foreground;
    int background;
    bool bold;
    bool blink;
    bool reverse;
};

constexpr Pen TERMINAL_PEN = {-1, -1, false, false, false};

inline bool same_pen(const Pen& a, const Pen& b)
{
    return a.foreground == b.foreground && a.background == b.background && a.bold == b.bold && a.blink == b.blink &&
           a.reverse == b.reverse;
}

// What the terminal is known to be showing and doing, kept between updates:
// the one record of it. Whoever else had the terminal (a child, the shell
// during a stop, a write cut short) may have changed any of it.
struct TerminalState {
    bool pen_known;       // pen is the terminal's current attributes
    Pen pen;
    bool line_set_known;
    bool line_set;        // the line-drawing set is selected
    int row;              // the cursor, in terminal rows and columns; -1 unknown
    int column;           // -1 also after the last column, where the next cell wraps
    bool cursor_known;    // cursor_shown is the cursor's visibility
    bool cursor_shown;
    bool shown_valid;     // shown[] matches what the terminal displays
    unsigned char shown[SCREEN_BYTES];  // cells as last sent
    bool blank_shown;     // the screen shows as the terminal's own clear
    // The last write stopped short, perhaps inside an escape sequence: the
    // next update cancels it (CAN), forgets the rest and repaints in full.
    bool output_cut;
};
extern TerminalState terminal;

// Everything the device knows of the terminal forgotten (after a child, a
// stop, a write cut short, a resize, a reset): its attributes, character
// set, cursor place and visibility, and what the screen shows. The next
// update sets them all.
void forget_terminal_state();
// Sets the terminal's attributes the shortest way it allows.
void set_pen(const Pen& pen);
// Selects the line-drawing set (on) or the normal one.
void set_line_set(bool on);
// The terminal's own attributes and character set, for what comes after the
// screen.
void set_terminal_pen();
// Moves the cursor to (row, column) the cheapest way the terminal has;
// rewrite, when not null, is the bytes of the cells from the cursor to there
// on that row, which show right when written again as they stand.
void move_to(int row, int column, const char* rewrite = nullptr);
// Counts a character written at the cursor: after the terminal's last
// column the cursor is at the margin (the next character wraps) or already
// on the next line.
void advance_cursor();

// tty_screen.cpp: ScreenBuffer shown on the terminal.
// Decides the number of colours (16, 8, 0; NO_COLOR asks for 0) and reads
// the strings the encoder uses.
void set_up_colours();
// Chooses how each code page 437 byte is drawn, for the locale's character
// set and the terminal's line-drawing set (after set_up_colours).
void set_up_glyphs();
// Learns whether the terminal draws the line glyphs (the line-drawing set
// outside UTF-8) two cells wide, by asking where the cursor stands after
// one, within a bounded wait (no answer: narrow); drawn wide, they and the
// other glyphs of ambiguous width are drawn as stand-ins. Keys typed
// meanwhile stay pending. The cursor is left anywhere.
void measure_glyph_width();
// Blanks the whole terminal in its own colours, the cursor at its top left.
void clear_to_terminal_colours();
// Leaves the screen for another program: the cursor at the screen's top
// left (at the terminal's where the screen is its own clear), the
// terminal's own attributes, the cursor shown; sent at once.
void hand_over_screen();
void read_size();
void lay_out();
// Sends what changed (everything when force); returns whether anything did.
bool present(bool force);

// tty_input.cpp: the input path.
// Sleeps until the terminal or a signal has something; timeout_ms -1 is no
// limit. Returns true when terminal input is waiting.
bool wait_input(int timeout_ms);
// Before the terminal passes to another program (a child, the shell at
// exit), under the program's own modes: the bytes read beyond the last key
// go back at the head of the terminal's input, ahead of what is queued,
// where the kernel lets a program put bytes there (TIOCSTI); else they are
// dropped. Nothing is pending afterwards.
void give_back_input();

// tty_mouse.cpp: the mouse.
// Decides whether the terminal takes mouse reporting and how it is turned
// on and off (after the restore string is built, which it extends).
void set_up_mouse();
// Gathers what turns reporting on or off (off only when it is on).
void mouse_reporting(bool on);
// Whether reporting was turned off since last asked: a round trip to the
// terminal then shows that no report is still on its way.
bool take_round_trip();
// Whether the length bytes the key decoder took as no key are a mouse
// report on the screen, kept then for device_mouse.
bool mouse_report(const unsigned char* bytes, int length);

}  // namespace varn
