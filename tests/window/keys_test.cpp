#include <varn/console/console.h>
#include <varn/testing/window_fixture.h>
#include <varn/window/keys.h>
#include <varn/window/window.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace varn;

static void reset()
{
    windows_reset();
}

// Also builds expected attribute rows, which have two hex digits to the cell: repeat("4F", 30) is
// 60 characters for 30 cells.
static std::string repeat(const char* text, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += text;
    return s;
}

// ---------------------------------------------------------------------------
// Console services

TEST(Console, PollLeavesTheKeyThatReadRemoves)
{
    reset();
    // A key word has the scan code in its high byte and the character in its low byte: 0x1E61 is
    // scan code 1E with 'a' (61).
    script_keys({0x1E61, KW_UP});

    EXPECT_EQ(poll_key(), 0x1E61);
    EXPECT_EQ(poll_key(), 0x1E61);
    EXPECT_EQ(read_key(), 0x1E61);
    EXPECT_EQ(poll_key(), KW_UP);
    EXPECT_EQ(read_key(), KW_UP);
    // With the script used up a poll answers 0, the same answer as during a pause.
    EXPECT_EQ(poll_key(), 0);
}

TEST(Console, PollNeverWaitsAndReadWaitsForTheNextKey)
{
    // A screen that polls between computations, with nothing drawn: never
    // held up, however often it asks.
    reset();
    // The pause stands before Enter, so the polls below must find nothing although a key is
    // scripted behind it.
    script_keys({SCRIPT_WAIT, KW_ENTER});
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(poll_key(), 0) << "poll " << i;
    EXPECT_EQ(scripted.waits, 0);
    // read-key is the wait: the key after the pause arrives through it.
    EXPECT_EQ(read_key(), KW_ENTER);
    EXPECT_EQ(scripted.waits, 1);
    // Nothing is scripted any more, so this read can only wait, and run_until_wait reports that
    // with true.
    EXPECT_TRUE(run_until_wait([] { read_key(); }));
}

TEST(Console, ReadKeyTakesTheKeyAPollLookedAtWithoutWaiting)
{
    reset();
    script_keys({KW_ESC});
    EXPECT_EQ(poll_key(), KW_ESC);
    EXPECT_EQ(read_key(), KW_ESC);
    // A key that a poll has already seen is at hand, so the read has no reason to wait for it.
    EXPECT_EQ(scripted.waits, 0);
}

TEST(Console, MouseReportsAreNeverKeysAndWaitInOrder)
{
    reset();
    script_keys({click_press(3, 4), 0x1E61, mouse_word(MouseAction::press, 70, 20, MOUSE_RIGHT), click_release(3, 5),
                 mouse_word(MouseAction::wheel_down, 0, 24), KW_UP});
    // The keys come through the reports, which wait meanwhile.
    EXPECT_EQ(read_key(), 0x1E61);
    EXPECT_EQ(poll_key(), KW_UP);
    EXPECT_EQ(read_key(), KW_UP);
    MouseState state = mouse_state();
    EXPECT_EQ(state.buttons, 1 << MOUSE_RIGHT);
    EXPECT_EQ(state.column, 0);
    EXPECT_EQ(state.row, 24);
    struct {
        MouseAction action;
        int button, column, row;
    } expected[] = {{MouseAction::press, MOUSE_LEFT, 3, 4},
                    {MouseAction::press, MOUSE_RIGHT, 70, 20},
                    {MouseAction::release, MOUSE_LEFT, 3, 5},
                    {MouseAction::wheel_down, 0, 0, 24}};
    for (const auto& want : expected) {
        MouseEvent event;
        ASSERT_TRUE(take_mouse_event(&event));
        EXPECT_EQ(event.action, want.action);
        EXPECT_EQ(event.button, want.button);
        EXPECT_EQ(event.column, want.column);
        EXPECT_EQ(event.row, want.row);
    }
    MouseEvent none;
    EXPECT_FALSE(take_mouse_event(&none));
    // Taking a report looks past no key: the key stays for the next read.
    script_keys({'q', click_press(1, 1)});
    EXPECT_FALSE(take_mouse_event(&none));
    EXPECT_EQ(read_key_or_mouse(), 'q');
    EXPECT_EQ(read_key_or_mouse(), 0);
    EXPECT_TRUE(take_mouse_event(&none));
    EXPECT_EQ(scripted.waits, 0);
}

TEST(Console, MouseReportsQueuedBeforeAChildStartsAreDropped)
{
    reset();
    script_keys({click_press(3, 4), click_release(3, 4), 'a'});
    EXPECT_EQ(poll_key(), 'a');
    console_release();
    console_reclaim();
    MouseEvent event;
    EXPECT_FALSE(take_mouse_event(&event));
    EXPECT_EQ(mouse_state().buttons, 0);
}

TEST(Console, MousePresentAndItsPointer)
{
    reset();
    EXPECT_TRUE(mouse_present());
    show_mouse();
    EXPECT_TRUE(scripted.pointer_shown);
    hide_mouse();
    EXPECT_FALSE(scripted.pointer_shown);
    scripted.no_mouse = true;
    EXPECT_FALSE(mouse_present());
}

TEST(Console, AKeyLookedAtBeforeAChildStartsGoesBackToTheInputForIt)
{
    // It was typed ahead, with what follows it: both wait in the input, in
    // their order, for whoever reads next (here nobody took them meanwhile).
    reset();
    script_keys({KW_ENTER, 0x1E61});
    EXPECT_EQ(poll_key(), KW_ENTER);
    console_release();
    EXPECT_EQ(scripted.script[scripted.next], KW_ENTER);
    console_reclaim();
    EXPECT_EQ(read_key(), KW_ENTER);
    EXPECT_EQ(read_key(), 0x1E61);
    // A key read is gone: nothing goes back.
    script_keys({KW_ESC});
    EXPECT_EQ(read_key(), KW_ESC);
    console_release();
    console_reclaim();
    EXPECT_EQ(poll_key(), 0);
}

TEST(Console, VideoModeThreeBlanksInGreyAndOpensTheDeviceOnce)
{
    console_end();  // an earlier test may have opened it
    // The counters start again only after the console_end above. The other way round, a close made
    // there would count, and the single close expected at the end would be two.
    reset();
    // Fills the screen with something other than grey blanks, so that a mode which clears when it
    // should not, or leaves cells behind, is noticed.
    for (int i = 0; i < SCREEN_BYTES; ++i)
        ScreenBuffer[i] = static_cast<unsigned char>(i * 13 + 1);
    std::vector<unsigned char> before(ScreenBuffer, ScreenBuffer + SCREEN_BYTES);

    // A mode other than 3, here 1, must neither touch the cells nor open the device.
    set_video_mode(1);
    EXPECT_EQ(std::vector<unsigned char>(ScreenBuffer, ScreenBuffer + SCREEN_BYTES), before);
    EXPECT_EQ(scripted.opens, 0);

    set_video_mode(3);
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        EXPECT_EQ(row_text(r), repeat(" ", 80)) << r;
        EXPECT_EQ(row_attrs(r), repeat("07", 80)) << r;
    }
    EXPECT_EQ(scripted.opens, 1);
    EXPECT_TRUE(scripted.open);

    // Puts a character on the blank screen so that the second mode 3 has something to clear. That
    // call blanks again but finds the device open, and the count of opens stays at 1.
    print_text(&full_screen, "x");
    set_video_mode(3);
    EXPECT_EQ(char_at(0, 0), ' ');
    EXPECT_EQ(scripted.opens, 1);

    console_end();
    EXPECT_EQ(scripted.closes, 1);
    EXPECT_FALSE(scripted.open);
}

// A program that forgot set_video_mode(3): its first key or hand-over of
// the terminal takes the terminal, once, and leaves the screen as drawn.
TEST(Console, EveryCallThatNeedsTheTerminalTakesItFirst)
{
    struct Case {
        const char* call;
        void (*run)();
    };
    const Case cases[] = {
        {"poll_key", [] { EXPECT_EQ(poll_key(), KW_ENTER); }},
        {"read_key", [] { EXPECT_EQ(read_key(), KW_ENTER); }},
        {"drop_partial_key", [] { drop_partial_key(); }},
        {"console_release", [] { console_release(); }},
        {"console_reclaim", [] { console_reclaim(); }},
    };
    for (const Case& c : cases) {
        reset();
        EXPECT_FALSE(scripted.open) << c.call;
        script_keys({KW_ENTER});
        print_text(&full_screen, "DRAWN");
        c.run();
        EXPECT_TRUE(scripted.open) << c.call;
        EXPECT_EQ(scripted.opens, 1) << c.call;
        EXPECT_EQ(row_text(0, 0, 5), "DRAWN") << c.call;
        console_end();
        EXPECT_EQ(scripted.closes, 1) << c.call;
    }
}

// A key looked at and left when the console ends is not read after it.
TEST(Console, AKeyLookedAtGoesWithTheEnd)
{
    reset();
    script_keys({KW_ENTER, KW_ESC});
    EXPECT_EQ(poll_key(), KW_ENTER);
    console_end();
    EXPECT_EQ(read_key(), KW_ESC);
}

// The program's name: as the system started it until the program gives
// its argv[0], then that, without its folder (nor ".exe" on Windows).
TEST(Console, ProgramName)
{
    EXPECT_STREQ(program_name(), "window_tests");
    struct Case {
        const char* argv0;
        const char* name;
    };
    const Case cases[] = {
        {"/usr/games/varn-launcher", "varn-launcher"},
        {"./select.exe.d/mapgen", "mapgen"},
        {"scores", "scores"},
#ifdef _WIN32
        {"C:\\GAMES\\VARN\\SELECT.EXE", "SELECT"},
        {"D:varn.exe", "varn"},
#else
        {"dir\\name.exe", "dir\\name.exe"},
#endif
    };
    for (const Case& c : cases) {
        set_program_name(c.argv0);
        EXPECT_STREQ(program_name(), c.name) << c.argv0;
    }
}

// A run that ends otherwise than a test expected says how it ended, which
// scripted keys went unread, by name, and the screen, in the assertion's
// own failure message.
TEST(Console, ARunReportsItsUnreadKeysAndTheScreen)
{
    struct Case {
        std::vector<int> script;
        int reads;
        bool waited;
        const char* report;
    };
    const Case cases[] = {
        {{KEY_DOWN, SCRIPT_WAIT, 'A', KW_F1, 0x1E61}, 1, false,
         "the code returned without waiting for a key, 3 scripted keys unread: 'A', 0x3B00, 0x1E61; the screen:\n"
         "|SHOWN\n"},
        {{KEY_ENTER, KEY_ESC}, 3, true, "the code waited for a key with the script used up, no scripted key unread"},
    };
    for (const Case& c : cases) {
        reset();
        script_key_array(c.script.data(), static_cast<int>(c.script.size()));
        print_text(&full_screen, "SHOWN");
        ScriptRun run = run_until_wait([&] {
            for (int i = 0; i < c.reads; ++i)
                wait_key();
        });
        EXPECT_EQ(run.waited, c.waited) << c.report;
        EXPECT_EQ(run.report.rfind(c.report, 0), 0u) << run.report;
        EXPECT_NE(run.report.find("\n|SHOWN\n|\n"), std::string::npos) << run.report;
        ::testing::AssertionResult result = run;
        EXPECT_EQ(static_cast<bool>(result), c.waited);
        EXPECT_EQ(result.message(), run.report);
    }
}

TEST(Console, CursorShapes)
{
    hide_cursor();
    EXPECT_EQ(cursor_shape.start, 0x1F);
    EXPECT_EQ(cursor_shape.end, 0x1F);
    restore_cursor();
    EXPECT_EQ(cursor_shape.start, 0);
    EXPECT_EQ(cursor_shape.end, 7);
}

TEST(Console, CursorPositionStaysOnTheScreenAndShowsAtEveryPresent)
{
    // Column and row are limited separately, to 0-79 and 0-24: (-1, 3) becomes (0, 3) with the row
    // kept, and (5, 25) becomes (5, 24) with the column kept.
    struct {
        int column, row;              // asked for
        int shown_column, shown_row;  // where it stands
    } cases[] = {
        {10, 5, 10, 5},   {0, 0, 0, 0},   {79, 24, 79, 24}, {-1, 3, 0, 3},
        {80, 24, 79, 24}, {5, 25, 5, 24}, {-100, -7, 0, 0},
    };
    reset();
    // One poll before the count is taken, so that cells still to be sent after the reset are not
    // counted against the cursor moves.
    poll_key();
    int presents = scripted.presents;
    for (const auto& test : cases) {
        set_cursor_position(test.column, test.row);
        poll_key();
        EXPECT_EQ(cursor_cell(), (std::pair{test.shown_column, test.shown_row})) << test.column << ", " << test.row;
    }
    // Only the cursor moved: no cell was sent.
    EXPECT_EQ(scripted.presents, presents);
}

// ---------------------------------------------------------------------------
// get_key, flush_keys, wait_key

struct KeyCase {
    const char* name;
    int word;  // BIOS key word delivered
    // The low byte when it is not 0, otherwise the word as it is, which equals the scan code times
    // 256: 0x1E61 gives 0x61, while Home has no character and gives 0x4700.
    int code;  // what get_key returns
};

// The three words with scan code 1E differ in the low byte alone and must give three codes. 0x0082
// and 0x00FF have no scan code and a character above 127: read as a signed char, 255 would come
// out as -1.
static const KeyCase key_cases[] = {
    {"up", KW_UP, KEY_UP},
    {"down", KW_DOWN, KEY_DOWN},
    {"left", KW_LEFT, KEY_LEFT},
    {"right", KW_RIGHT, KEY_RIGHT},
    {"enter", KW_ENTER, KEY_ENTER},
    {"esc", KW_ESC, KEY_ESC},
    {"backspace", KW_BACKSPACE, KEY_BACKSPACE},
    {"tab", KW_TAB, 9},
    {"letter a", 0x1E61, 'a'},
    {"capital A", 0x1E41, 'A'},
    {"ctrl-a", 0x1E01, 1},
    {"code page 437 e acute", 0x0082, 0x82},
    {"byte 255", 0x00FF, 255},
    {"home", KW_HOME, 0x4700},
    {"f1", KW_F1, 0x3B00},
    {"delete", KW_DELETE, 0x5300},
};

TEST(GetKey, CharacterCodeOrScanCodeTimes256)
{
    for (const KeyCase& test : key_cases) {
        reset();
        script_keys({test.word});
        EXPECT_EQ(get_key(), test.code) << test.name;
        EXPECT_EQ(get_key(), NO_KEY) << test.name << ": the key was removed";
    }
}

TEST(GetKey, NoKeyAtOnceWhenNothingIsWaiting)
{
    reset();
    EXPECT_EQ(get_key(), NO_KEY);
    EXPECT_EQ(scripted.waits, 0);
}

TEST(FlushKeys, DiscardsWaitingKeysOnlyAndReturnsAtOnce)
{
    reset();
    // A bare 'a' is a key word too, with scan code 0, and get_key would return it unchanged. The
    // first three keys are waiting when the flush begins; 'z' comes after the pause.
    script_keys({'a', KEY_UP, KEY_ENTER, SCRIPT_WAIT, 'z'});

    flush_keys();

    EXPECT_EQ(scripted.waits, 0);
    // The key typed after the screen was up is still to come.
    EXPECT_EQ(wait_key(), 'z');
    EXPECT_EQ(scripted.waits, 1);
}

TEST(FlushKeys, DiscardsWaitingClicksAndAPressWaitingForItsRelease)
{
    // A click made before the screen was up does not act on it; nor does
    // the release of a press made then.
    reset();
    script_keys({click_press(5, 5), click_release(5, 5), click_press(6, 6)});
    flush_keys();
    script_keys({click_release(6, 6), 'z'});
    EXPECT_EQ(wait_key_or_click(), 'z');
}

TEST(WaitKeyOrClick, AClickCountsAsEnterAndTheWheelAsNothing)
{
    reset();
    script_keys({mouse_word(MouseAction::wheel_up, 5, 5), click_press(5, 5), click_release(5, 5)});
    EXPECT_EQ(wait_key_or_click(), KEY_ENTER);
    EXPECT_EQ(scripted.next, scripted.length) << "the click's release is taken";
    script_keys({'x'});
    EXPECT_EQ(wait_key_or_click(), 'x');
}

TEST(FlushKeys, AfterAnEmptyPollReturnsAtOnceAndKeepsTheNextKey)
{
    reset();
    script_keys({SCRIPT_WAIT, 'z'});
    // The poll has met the pause and found nothing. The flush after it must not take that as leave
    // to go past the pause, or 'z' would be lost.
    EXPECT_EQ(get_key(), NO_KEY);
    flush_keys();
    EXPECT_EQ(scripted.waits, 0);
    EXPECT_EQ(wait_key(), 'z');
}

TEST(WaitKey, TakesTheMouseReportsOnTheWayAndDropsThem)
{
    // get_key leaves them for a screen that polls the mouse itself.
    reset();
    script_keys({click_press(3, 3), 'a', click_release(3, 3), mouse_word(MouseAction::wheel_up, 3, 3), 'b'});
    EXPECT_EQ(get_key(), 'a');
    EXPECT_EQ(wait_key(), 'b');
    MouseEvent event;
    EXPECT_FALSE(take_mouse_event(&event));
}

TEST(WaitKey, TakesTheFirstKeyAfterAWait)
{
    reset();
    // Two pauses in a row: a wait that ends without a key must lead to another wait, not to a
    // return with NO_KEY.
    script_keys({SCRIPT_WAIT, SCRIPT_WAIT, KEY_DOWN, 'q'});
    EXPECT_EQ(wait_key(), KEY_DOWN);
    EXPECT_EQ(get_key(), 'q');
}

// ---------------------------------------------------------------------------
// choose_from_menu

static const char* const menu_entries[] = {"BEGIN NEW GAME", "PLAY SCENARIO", "CONTINUE SAVED GAME",
                                           "DESIGN MAP", "QUIT"};

// The main menu's layout: menu_window framed, five entries on rows 1, 3, 5,
// 7 and 9.
static void draw_menu()
{
    reset();
    frame_window(&menu_window);
    for (int i = 0; i < 5; ++i)
        print_text_at(&menu_window, menu_entries[i], 8, 1 + 2 * i);
}

// Checks the attributes of menu_window and its frame (screen rows 8-20,
// columns 24-55): the bar in 4F over the interior row bar_row (window row;
// -1 for none), 1F everywhere else; and that the text is as drawn.
static testing::AssertionResult menu_shows(int bar_row, const std::vector<std::string>& text)
{
    // The frame is part of the 13 rows, so window row 0 is screen row 9 and text[0] is screen row
    // 8. With bar_row 3 the bar is on screen row 12: one frame cell in 1F, 30 cells in 4F, one
    // frame cell in 1F.
    for (int r = 8; r <= 20; ++r) {
        std::string expected = bar_row >= 0 && r - 9 == bar_row ? "1F" + repeat("4F", 30) + "1F" : repeat("1F", 32);
        if (row_attrs(r, 24, 32) != expected)
            return testing::AssertionFailure() << "screen row " << r << " attributes " << row_attrs(r, 24, 32);
        if (row_text(r, 24, 32) != text[static_cast<size_t>(r - 8)])
            return testing::AssertionFailure() << "screen row " << r << " text changed";
    }
    return testing::AssertionSuccess();
}

// Taken before the menu runs and compared afterwards, so that a bar which overwrites characters
// instead of only colouring them is found.
static std::vector<std::string> menu_text()
{
    std::vector<std::string> rows;
    for (int r = 8; r <= 20; ++r)
        rows.push_back(row_text(r, 24, 32));
    return rows;
}

// Mouse words on screen cells: the menu's interior starts at (25, 9), its
// entries on screen rows 10, 12, 14, 16 and 18.
constexpr int WHEEL_UP = mouse_word(MouseAction::wheel_up, 30, 10);
constexpr int WHEEL_DOWN = mouse_word(MouseAction::wheel_down, 30, 10);

struct MenuCase {
    const char* name;
    int start;                // *selection on entry
    // A SCRIPT_WAIT among them is a pause that the menu waits through; the test stops it only when
    // the keys are used up.
    std::vector<int> keys;    // delivered before the menu waits
    int selection;            // *selection while it waits
};

static const MenuCase moving_cases[] = {
    {"no key", 0, {}, 0},
    {"start elsewhere", 3, {}, 3},
    {"one down", 0, {KEY_DOWN}, 1},
    {"four downs", 0, {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN}, 4},
    {"five downs stop on the last", 0, {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN}, 4},
    {"down on the last", 4, {KEY_DOWN}, 4},
    {"up on the first", 0, {KEY_UP}, 0},
    {"down down up", 0, {KEY_DOWN, KEY_DOWN, KEY_UP}, 1},
    {"up from the middle", 2, {KEY_UP, KEY_UP, KEY_UP}, 0},
    {"unknown keys ignored", 1, {'x', KEY_LEFT, KEY_RIGHT, KEY_TAB, KEY_BACKSPACE, KEY_F1, KEY_DOWN}, 2},
    {"keys one at a time", 0, {KEY_DOWN, SCRIPT_WAIT, KEY_DOWN, SCRIPT_WAIT, KEY_DOWN}, 3},
    {"the wheel moves one entry a step", 0, {WHEEL_DOWN, WHEEL_DOWN, WHEEL_UP}, 1},
    {"the wheel stops at both ends", 3, {WHEEL_DOWN, WHEEL_DOWN, WHEEL_DOWN, WHEEL_UP}, 3},
    {"the wheel up on the first", 0, {WHEEL_UP}, 0},
    {"a click between two entries", 0, {click_press(30, 11), click_release(30, 11)}, 0},
    {"a click on the frame", 0, {click_press(24, 12), click_release(24, 12)}, 0},
    {"a click outside the window", 0, {click_press(10, 12), click_release(10, 12)}, 0},
    {"a click below the last entry", 0, {click_press(30, 19), click_release(30, 19)}, 0},
    {"a press alone", 0, {click_press(30, 14)}, 0},
    {"released on another cell", 0, {click_press(30, 14), click_release(31, 14)}, 0},
    {"a release alone", 0, {click_release(30, 14)}, 0},
    {"a key between press and release", 0, {click_press(30, 14), KEY_DOWN, click_release(30, 14)}, 1},
    {"a wheel step between press and release", 0, {click_press(30, 14), WHEEL_DOWN, click_release(30, 14)}, 1},
    {"the right button",
     0,
     {mouse_word(MouseAction::press, 30, 14, MOUSE_RIGHT), mouse_word(MouseAction::release, 30, 14, MOUSE_RIGHT)},
     0},
};

TEST(ChooseFromMenu, BarFollowsTheArrowsWithoutWrapping)
{
    for (const MenuCase& test : moving_cases) {
        draw_menu();
        std::vector<std::string> text = menu_text();
        script_key_array(test.keys.data(), static_cast<int>(test.keys.size()));
        int selection = test.start;

        // True means the menu was still waiting for a key. It never returned, so the selection
        // checked below was written while the menu ran, not on its way out.
        EXPECT_TRUE(run_until_wait([&] { choose_from_menu(&menu_window, 5, 2, 1, &selection); }))
            << test.name;

        EXPECT_EQ(selection, test.selection) << test.name;
        // Entries are 2 rows apart from row 1: selection 3 puts the bar on window row 7, which is
        // screen row 16.
        EXPECT_TRUE(menu_shows(test.selection * 2 + 1, text)) << test.name;
        // The cursor on the bar's first cell, where a screen reader reads.
        EXPECT_EQ(cursor_cell(), (std::pair{25, 9 + test.selection * 2 + 1})) << test.name;
    }
}

TEST(ChooseFromMenu, BarVisitsRowsOneThreeFiveSevenNine)
{
    // The menu is stopped at each wait and the rows in the highlight noted;
    // then one more down arrow is typed and the menu taken up again.
    draw_menu();
    std::vector<std::string> text = menu_text();
    int selection = 0;
    std::vector<int> bar_rows;
    for (int step = 0; step < 5; ++step) {
        // Each pass enters the menu anew with the selection the last one left, while the old bar
        // is still on the screen. The first pass has no key and shows the bar on row 1.
        EXPECT_TRUE(run_until_wait([&] { choose_from_menu(&menu_window, 5, 2, 1, &selection); }));
        for (int r = 0; r < 11; ++r)
            if (attr_at(40, 9 + r) == HIGHLIGHT_ATTR)
                bar_rows.push_back(r);
        EXPECT_TRUE(menu_shows(selection * 2 + 1, text)) << "step " << step;
        script_keys({KEY_DOWN});
    }
    EXPECT_EQ(bar_rows, (std::vector<int>{1, 3, 5, 7, 9}));
}

struct EndCase {
    const char* name;
    int start;
    std::vector<int> keys;
    int result;
    int selection;
};

static const EndCase end_cases[] = {
    {"enter at once", 0, {KEY_ENTER}, KEY_ENTER, 0},
    {"enter on the third", 0, {KEY_DOWN, KEY_DOWN, KEY_ENTER}, KEY_ENTER, 2},
    {"esc keeps the moved selection", 3, {KEY_DOWN, KEY_ESC}, KEY_ESC, 4},
    {"enter after a pause", 1, {KEY_UP, SCRIPT_WAIT, KEY_ENTER}, KEY_ENTER, 0},
    {"a click on the third", 0, {click_press(30, 14), click_release(30, 14)}, KEY_ENTER, 2},
    {"a click on the bar's own entry", 3, {click_press(25, 16), click_release(25, 16)}, KEY_ENTER, 3},
    {"a click at the end of the last row", 0, {click_press(54, 18), click_release(54, 18)}, KEY_ENTER, 4},
    {"a click after the wheel", 0, {WHEEL_DOWN, click_press(40, 10), SCRIPT_WAIT, click_release(40, 10)},
     KEY_ENTER, 0},
    {"released elsewhere, then a click", 0,
     {click_press(30, 12), click_release(30, 14), click_press(30, 16), click_release(30, 16)}, KEY_ENTER, 3},
};

TEST(ChooseFromMenu, EnterOrEscReturnsWithTheBarPaintedBack)
{
    for (const EndCase& test : end_cases) {
        draw_menu();
        std::vector<std::string> text = menu_text();
        script_key_array(test.keys.data(), static_cast<int>(test.keys.size()));
        script_keys({KEY_DOWN});  // left waiting for whoever reads next
        int selection = test.start;
        int result = 0;

        EXPECT_FALSE(run_until_wait([&] { result = choose_from_menu(&menu_window, 5, 2, 1, &selection); }))
            << test.name;

        EXPECT_EQ(result, test.result) << test.name;
        EXPECT_EQ(selection, test.selection) << test.name;
        EXPECT_TRUE(menu_shows(-1, text)) << test.name;
        EXPECT_EQ(get_key(), KEY_DOWN) << test.name << ": the menu read past its last key";
        // The cursor on the entry chosen, where the bar last stood.
        EXPECT_EQ(cursor_cell(), (std::pair{25, 10 + test.selection * 2})) << test.name;
    }
}

TEST(ChooseFromMenu, PaintsBackInTheWindowsOwnColour)
{
    // Another window, spacing and first row: the bar is the window's width
    // and goes back to its attr.
    reset();
    frame_window(&notice_window);
    // Three downs for three entries: the last one has nowhere to go. Selection 2 with spacing 1
    // and first row 0 is window row 2, screen row 13.
    script_keys({KEY_DOWN, KEY_DOWN, KEY_DOWN});
    int selection = 0;
    EXPECT_TRUE(run_until_wait([&] { choose_from_menu(&notice_window, 3, 1, 0, &selection); }));
    EXPECT_EQ(selection, 2);
    EXPECT_EQ(row_attrs(13, 24, 32), "2F" + repeat("4F", 30) + "2F");
    EXPECT_EQ(cursor_cell(), (std::pair{25, 13}));
    // Rows 11 and 12 are those the bar has passed over; they must be in the window's 2F again.
    EXPECT_EQ(row_attrs(11, 24, 32), repeat("2F", 32));
    EXPECT_EQ(row_attrs(12, 24, 32), repeat("2F", 32));

    // The bar is still on row 13 from the stopped call. The new call starts at selection 2 and has
    // to remove the bar as it returns.
    script_keys({KEY_ENTER});
    int result = 0;
    EXPECT_FALSE(run_until_wait([&] { result = choose_from_menu(&notice_window, 3, 1, 0, &selection); }));
    EXPECT_EQ(result, KEY_ENTER);
    for (int r = 10; r <= 14; ++r)
        EXPECT_EQ(row_attrs(r, 24, 32), repeat("2F", 32)) << r;
}
