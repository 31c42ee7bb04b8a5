// A small program of the test suite that runs on the real terminal device.
//   terminal_probe glyphs   every code page 437 glyph (columns 0-15) and every
//                           attribute (columns 20-35), row r holding r*16...r*16+15
//   terminal_probe keys     shows each key word it reads, in hex, from row 2
//   terminal_probe poll     a screen that computes: polls get_key a thousand
//                           times with nothing drawn in between, then shows
//                           POLLED; flushes after an empty poll and shows
//                           FLUSHED; then goes on as keys
//   terminal_probe animate  a screen that animates while it polls: a frame
//                           count on row 1, one frame every 10 ms, and each
//                           key's code as get_key gives it, from row 2
//   terminal_probe flush    shows WORKING for half a second (keys may be
//                           pressed meanwhile), flushes the keys, shows
//                           FLUSHED, then goes on as keys
//   terminal_probe cursor   places the cursor at (5, 7), then each Right key
//                           9 columns on and each Down key 3 rows down,
//                           shown as CURSOR column,row (no key words shown)
//   terminal_probe run CMD  a screen that shows the cursor at (5, 7) and polls
//                           until a key is waiting (not read), then hands
//                           the terminal to sh -c CMD, takes it back, shows
//                           RAN, then goes on as keys
//   terminal_probe unopened a screen that forgot set_video_mode(3): draws
//                           UNOPENED, then goes on as keys (its first key
//                           takes the terminal)
// All end on F10 with the display restored, as the launcher does on QUIT.
#include <varn/console/console.h>
#include <varn/window/keys.h>
#include <varn/window/window.h>

#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

using namespace varn;

static void draw_glyphs()
{
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 16; ++column) {
            int value = row * 16 + column;
            put_cell(cell_offset(column, row), static_cast<unsigned char>(value), 0x07);
            put_cell(cell_offset(20 + column, row), 'X', static_cast<unsigned char>(value));
        }
    }
    print_text_at(&full_screen, "GLYPHS", 40, 0);
}

// Polls get_key between computations, as a screen of the package may, and
// flushes after an empty poll; neither may wait for a key.
static void poll_while_computing()
{
    print_text_at(&full_screen, "POLL", 0, 0);
    volatile unsigned sum = 0;
    int keys = 0;
    for (int i = 0; i < 1000; ++i) {
        for (unsigned j = 0; j < 10000; ++j)
            sum = sum + j;
        keys += get_key() != NO_KEY;
    }
    char text[32];
    std::snprintf(text, sizeof text, "POLLED %d KEYS", keys);
    print_text_at(&full_screen, text, 0, 0);
    if (get_key() == NO_KEY) {
        flush_keys();
        print_text_at(&full_screen, "FLUSHED", 0, 1);
    }
}

// A screen that discards what was pressed while it worked, as a notice does.
static void flush_after_work()
{
    print_text_at(&full_screen, "WORKING", 0, 0);
    poll_key();  // shows the screen
    usleep(500 * 1000);
    flush_keys();
    print_text_at(&full_screen, "FLUSHED", 0, 0);
}

// The count-th key shown, in hex, ten to a row from row 2.
static void show_key(int count, int key)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", key & 0xFFFF);
    print_text_at(&full_screen, hex, (count % 10) * 6, 2 + (count / 10) % 20);
}

// Polls get_key once a frame, drawing the frame count, until F10: a key
// still being decided (a lone Esc) must not hold a frame up.
static void animate()
{
    print_text_at(&full_screen, "ANIMATE", 0, 0);
    int count = 0;
    for (int frame = 0;; ++frame) {
        char text[32];
        std::snprintf(text, sizeof text, "FRAME %d", frame);
        print_text_at(&full_screen, text, 0, 1);
        int key = get_key();
        if (key == KW_F10)
            return;
        if (key != NO_KEY)
            show_key(count++, key);
        usleep(10 * 1000);
    }
}

// Waits for each key and shows its word, until F10.
static void show_keys()
{
    for (int count = 0;; ++count) {
        int word = read_key();
        if (word == KW_F10)
            return;
        show_key(count, word);
    }
}

// Moves the cursor as the keys say, showing where it stands; ends on F10.
static void follow_cursor()
{
    set_cursor_position(5, 7);
    for (;;) {
        char text[32];
        std::snprintf(text, sizeof text, "CURSOR %d,%d ", cursor_position.column, cursor_position.row);
        print_text_at(&full_screen, text, 0, 0);
        int word = read_key();
        if (word == KW_F10)
            return;
        if (word == KW_RIGHT)
            set_cursor_position(cursor_position.column + 9, cursor_position.row);
        if (word == KW_DOWN)
            set_cursor_position(cursor_position.column, cursor_position.row + 3);
    }
}

// Polls until a key waits, then runs command with the terminal, the key
// unread: a screen that starts a program on a key it has only looked at.
static void run_on_key(const char* command)
{
    restore_cursor();
    set_cursor_position(5, 7);
    print_text_at(&full_screen, "RUN", 0, 0);
    while (poll_key() == 0)
        usleep(10 * 1000);
    console_release();
    pid_t child = fork();
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    while (child > 0 && waitpid(child, &status, 0) < 0) {
    }
    console_reclaim();
    print_text_at(&full_screen, "RAN", 0, 0);
}

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "unopened") != 0)
        set_video_mode(3);
    hide_cursor();
    if (std::strcmp(mode, "animate") == 0) {
        animate();
    } else if (std::strcmp(mode, "cursor") == 0) {
        follow_cursor();
    } else if (std::strcmp(mode, "run") == 0 && argc > 2) {
        run_on_key(argv[2]);
        show_keys();
    } else {
        if (std::strcmp(mode, "keys") == 0)
            print_text_at(&full_screen, "KEYS", 0, 0);
        else if (std::strcmp(mode, "unopened") == 0)
            print_text_at(&full_screen, "UNOPENED", 0, 0);
        else if (std::strcmp(mode, "poll") == 0)
            poll_while_computing();
        else if (std::strcmp(mode, "flush") == 0)
            flush_after_work();
        else
            draw_glyphs();
        show_keys();
    }
    set_video_mode(3);
    restore_cursor();
    console_end();
    return 0;
}
