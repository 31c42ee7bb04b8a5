// The launcher under faults, in a real terminal emulator: garbage and floods
// of keys, resizes, signals, suspends, children that misbehave, folders and
// PATHs that fail, and file names at the edges of the short form. After
// each the launcher is alive and its screen whole, or it has ended and given
// the terminal back as it found it.
#include "tests/terminal/launcher_session.h"

#include <cstdlib>
#include <fcntl.h>
#include <iterator>
#include <random>
#include <sstream>

struct FaultSession : LauncherSession {};

// Bytes that would end or stop the launcher through the terminal's line
// discipline (Ctrl-C, Ctrl-Z, Ctrl-\) rather than reach it as keys.
static bool is_signal_byte(unsigned char byte)
{
    return byte == 0x03 || byte == 0x1A || byte == 0x1C;
}

// count pseudo-random bytes from a fixed seed, none of them in excluded.
static std::string random_bytes(uint32_t seed, int count, const std::string& excluded)
{
    std::mt19937 generator(seed);
    std::string bytes;
    while (static_cast<int>(bytes.size()) < count) {
        unsigned char byte = static_cast<unsigned char>(generator() & 0xFF);
        if (is_signal_byte(byte) || excluded.find(static_cast<char>(byte)) != std::string::npos)
            continue;
        bytes += static_cast<char>(byte);
    }
    return bytes;
}


// ------------------------------------------------------------ garbage keys

TEST_F(FaultSession, RandomBytesAtTheMenuAreIgnored)
{
    make_package();
    start();
    // Without Enter and Esc no byte can choose an entry; all the rest, every
    // control and invalid UTF-8 included, must change nothing.
    for (uint32_t seed : {1u, 2u, 3u}) {
        paste(random_bytes(seed, 3000, "\r\n\x1b"));
        // A Down after the garbage shows it was all read and nothing stuck.
        tmux_send_bytes(&session, DOWN);
        ASSERT_TRUE(wait_bar_on(1)) << "seed " << seed << "\n" << tmux_capture(&session);
        tmux_send_bytes(&session, UP);
        EXPECT_TRUE(wait_screen(title_screen)) << "seed " << seed << "\n" << tmux_capture(&session);
        ASSERT_TRUE(launcher_running());
    }
    quit_and_check("after random bytes");
}

TEST_F(FaultSession, BrokenEscapeSequencesAtTheMenu)
{
    // Each is sent in one piece followed by a Down; the bar must end on
    // entry, the Down taken (1) or eaten as part of a sequence (0).
    struct Case {
        const char* name;
        std::string bytes;
        int entry;
    };
    const Case cases[] = {
        {"CSI cut off before a key", "\x1b[" + DOWN, 1},
        {"CSI with parameters cut off", "\x1b[1;" + DOWN, 1},
        {"SS3 cut off", "\x1bO" + DOWN, 1},
        {"CSI with an invalid byte", "\x1b[1\x01" + DOWN, 1},
        {"CSI broken by UTF-8", "\x1b[2\xc3\xa9" + DOWN, 1},
        {"parameters beyond the bound", "\x1b[" + std::string(200, '9') + "B" + DOWN, 1},
        {"a huge number", "\x1b[99999999999999999999B" + DOWN, 1},
        {"too many parameters", "\x1b[1;2;3;4;5;6;7;8;9A" + DOWN, 1},
        {"private parameters", "\x1b[?1;2B\x1b[<0;10;10M\x1b[>0c" + DOWN, 1},
        {"intermediate bytes", "\x1b[1 q\x1b[!p\x1b[ B" + DOWN, 1},
        {"unterminated OSC", "\x1b]0;title without end" + DOWN, 1},
        {"OSC ended by BEL and by ST", "\x1b]52;c;aGVsbG8=\x07\x1b]0;x\x1b\\" + DOWN, 1},
        {"very long OSC", "\x1b]0;" + std::string(2000, 'x') + "\x07" + DOWN, 1},
        {"unterminated DCS", "\x1bP1$r" + std::string(700, 'q') + DOWN, 1},
        {"linux console F key cut off", "\x1b[[" + DOWN, 1},
        {"Alt with letters and UTF-8", "\x1b" "a\x1b\xc3\xa9\x1b\xff" + DOWN, 1},
        {"invalid UTF-8", "\xff\xfe\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\xc3" + DOWN, 1},
        {"UTF-8 cut off", "\xe2\x95" + DOWN, 1},
        {"unknown keys", "\x1b[99~\x1b[200~\x1b[201~\x1b[Z\x1b[5C" + DOWN, 1},
        {"modified arrows", "\x1b[1;5B\x1b[1;2A" + DOWN, 1},
        {"mouse report eats its three bytes", "\x1b[M" + DOWN, 0},
        {"a flood of ESC [", repeat("\x1b[", 800) + DOWN, 1},
        {"NUL bytes", std::string(50, '\0') + DOWN, 1},
    };
    make_package();
    start();
    for (const Case& c : cases) {
        paste(c.bytes);
        ASSERT_TRUE(wait_bar_on(c.entry)) << c.name << "\n" << tmux_capture(&session);
        if (c.entry > 0)
            tmux_send_bytes(&session, UP);
        EXPECT_TRUE(wait_screen(title_screen)) << c.name << "\n" << tmux_capture(&session);
        ASSERT_TRUE(launcher_running()) << c.name;
    }
    quit_and_check("after broken sequences");
}

TEST_F(FaultSession, RandomBytesAndSequencesInThePicker)
{
    make_package();
    start();
    tmux_send_bytes(&session, DOWN + "\r");
    ASSERT_TRUE(tmux_wait_for(&session, "siege.sce"));
    std::string picker = settled_screen();
    // The picker ignores Esc, so sequences may be cut anywhere here; only
    // Enter ends it, and no bytes without CR, LF and 'M' (the application
    // keypad's Enter is ESC O M) can make one.
    std::mt19937 generator(7);
    const char* pieces[] = {"\x1b", "\x1b[", "\x1bO", "\x1b]", "\x1bP", "1", ";", "~", "A", "B", "C", "D", "\x07"};
    std::string bytes = random_bytes(11, 3000, "\r\nM");
    for (int i = 0; i < 3000; ++i)
        bytes.insert(generator() % bytes.size(), pieces[generator() % std::size(pieces)]);
    paste(bytes);
    // Back to the first name from wherever the garbage left the highlight.
    paste(repeat(UP, 40));
    EXPECT_TRUE(wait_screen(picker)) << tmux_capture(&session);
    tmux_send_bytes(&session, DOWN + "\r");
    EXPECT_TRUE(tmux_wait_for(&session, "Started as: varn.exe [s] [siege.sce]")) << tmux_capture(&session);
    tmux_send_keys(&session, "x");
    EXPECT_TRUE(wait_screen(title_screen)) << tmux_capture(&session);
    quit_and_check("after garbage in the picker");
}

// ------------------------------------------------------------ floods

TEST_F(FaultSession, TenThousandKeysAtTheMenu)
{
    make_package();
    start();
    paste(repeat(DOWN, 10000));
    EXPECT_TRUE(wait_bar_on(4, 30000)) << tmux_capture(&session);
    // Letters and Backspaces the menu has no use for, then back up.
    paste(repeat("q\x7f", 5000));
    paste(repeat(UP, 10000));
    EXPECT_TRUE(wait_screen(title_screen, 30000)) << tmux_capture(&session);
    ASSERT_TRUE(launcher_running());
    quit_and_check("after ten thousand keys");
}

TEST_F(FaultSession, TenThousandKeysThenEnterInThePicker)
{
    std::vector<std::string> files;
    for (int i = 0; i < 20; ++i)
        files.push_back("FILE" + std::to_string(10 + i) + ".SCE");
    make_package("", false, files);
    start();
    tmux_send_bytes(&session, DOWN + "\r");
    ASSERT_TRUE(tmux_wait_for(&session, "FILE29.SCE"));
    // Every key in order, none lost: the highlight ends on the last name.
    paste(repeat(DOWN, 10000) + "\r");
    EXPECT_TRUE(tmux_wait_for(&session, "Started as: varn.exe [s] [FILE29.SCE]", 30000)) << tmux_capture(&session);
    tmux_send_keys(&session, "x");
    EXPECT_TRUE(wait_screen(title_screen)) << tmux_capture(&session);
}

// ------------------------------------------------------------ resizing

TEST_F(FaultSession, EveryScreenIsWholeAfterShrinkingAndGrowing)
{
    struct Case {
        const char* name;
        const char* missing;        // programs left out of the package
        bool no_files;              // no scenario or map files
        std::string keys;           // from the title screen to the screen
        const char* shows;          // text of that screen
        const char* leave;          // the key that leaves it
        const char* then;           // what shows after it
    };
    const Case cases[] = {
        {"title screen", "", false, "", "BEGIN NEW GAME", "\r", "Started as: select.exe"},
        {"file picker", "", false, DOWN + "\r", "siege.sce", "\r", "Started as: varn.exe [s] [RIVER.SCE]"},
        {"insert-disk prompt", "", true, DOWN + "\r", "PLEASE INSERT DISK WITH SCENARIOS", "x",
         "PLEASE INSERT DISK WITH SCENARIOS"},
        {"missing-program screen", "mapgen.exe", false, repeat(DOWN, 3) + "\r", "UNABLE TO FIND", "x",
         "BEGIN NEW GAME"},
    };
    for (const Case& c : cases) {
        if (c.no_files)
            make_package(c.missing, false, {});
        else
            make_package(c.missing);
        start();
        tmux_send_bytes(&session, c.keys);
        ASSERT_TRUE(tmux_wait_for(&session, c.shows)) << c.name;
        std::string whole = settled_screen();
        tmux_resize(&session, 40, 10);
        EXPECT_TRUE(tmux_wait_for(&session, "Enlarge the")) << c.name << "\n" << tmux_capture(&session);
        tmux_resize(&session, 80, 25);
        EXPECT_TRUE(wait_screen(whole)) << c.name << "\n" << tmux_capture(&session);
        // And it still answers to keys.
        tmux_send_bytes(&session, c.leave);
        EXPECT_TRUE(tmux_wait_for(&session, c.then)) << c.name << "\n" << tmux_capture(&session);
        end_session();
    }
}

TEST_F(FaultSession, ResizedWhileAChildRuns)
{
    // The child ends at full size, or while the window is still small.
    for (bool end_small : {false, true}) {
        make_package();
        start();
        tmux_send_bytes(&session, repeat(DOWN, 3) + "\r");
        ASSERT_TRUE(tmux_wait_for(&session, "Started as: mapgen.exe"));
        tmux_resize(&session, 40, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!end_small)
            tmux_resize(&session, 80, 25);
        tmux_send_keys(&session, "x");
        if (end_small) {
            EXPECT_TRUE(tmux_wait_for(&session, "Enlarge the")) << tmux_capture(&session);
            tmux_resize(&session, 80, 25);
        }
        EXPECT_TRUE(wait_screen(title_screen)) << "end small " << end_small << "\n" << tmux_capture(&session);
        tmux_send_bytes(&session, DOWN);
        EXPECT_TRUE(wait_bar_on(1));
        tmux_send_bytes(&session, UP);
        quit_and_check(end_small ? "child ended small" : "child ended at full size");
        end_session();
    }
}

// ------------------------------------------------------------ signals

TEST_F(FaultSession, EndingSignalsOnEveryScreenGiveTheTerminalBack)
{
    struct Screen {
        const char* name;
        bool no_files;
        std::string keys;
        const char* shows;
    };
    const Screen screens[] = {
        {"title screen", false, "", "BEGIN NEW GAME"},
        {"file picker", false, DOWN + "\r", "siege.sce"},
        {"insert-disk prompt", true, DOWN + "\r", "PLEASE INSERT DISK WITH SCENARIOS"},
    };
    struct Ending {
        const char* name;
        const char* signal;  // sent with kill, or nullptr for Ctrl-C typed
        const char* status;
    };
    const Ending endings[] = {
        {"SIGTERM", "TERM", "143"},
        {"SIGHUP", "HUP", "129"},
        {"Ctrl-C", nullptr, "130"},
    };
    for (const Screen& s : screens) {
        for (const Ending& e : endings) {
            std::string what = std::string(e.name) + " at the " + s.name;
            if (s.no_files)
                make_package("", false, {});
            else
                make_package();
            start();
            tmux_send_bytes(&session, s.keys);
            ASSERT_TRUE(tmux_wait_for(&session, s.shows)) << what;
            if (e.signal)
                shell_output(std::string("kill -") + e.signal + " " + launcher_pid());
            else
                tmux_send_keys(&session, "C-c");
            expect_terminal_given_back(e.status, what);
            end_session();
        }
    }
}

TEST_F(FaultSession, SuspendAndResumeAtTheMenu)
{
    make_package();
    start("", true);
    tmux_send_bytes(&session, DOWN);
    ASSERT_TRUE(wait_bar_on(1));
    std::string moved = settled_screen();
    tmux_send_keys(&session, "C-z");
    ASSERT_TRUE(tmux_wait_for(&session, "STOPPED")) << tmux_capture(&session);
    // The shell has its own screen and modes back while the launcher stops.
    EXPECT_TRUE(tmux_wait_for(&session, "SHELL-BEFORE"));
    EXPECT_EQ(tmux_format(&session, "#{alternate_on}#{cursor_flag}"), "01");
    EXPECT_EQ(read_file(dir + "/.stopped"), read_file(dir + "/.before"));
    tmux_send_keys(&session, "Enter");
    EXPECT_TRUE(wait_screen(moved)) << tmux_capture(&session);
    EXPECT_EQ(tmux_format(&session, "#{alternate_on}#{cursor_flag}"), "10");
    tmux_send_bytes(&session, UP);
    EXPECT_TRUE(wait_screen(title_screen));
    quit_and_check("after a suspend at the menu");
}

TEST_F(FaultSession, SuspendAndResumeWhileAChildRuns)
{
    make_package();
    start("", true);
    tmux_send_bytes(&session, repeat(DOWN, 3) + "\r");
    ASSERT_TRUE(tmux_wait_for(&session, "Started as: mapgen.exe"));
    // Ctrl-Z stops the child and the launcher together, as one job: the
    // shell has its screen, cursor and modes back meanwhile, as after a
    // stop at the menu.
    tmux_send_keys(&session, "C-z");
    ASSERT_TRUE(tmux_wait_for(&session, "STOPPED")) << tmux_capture(&session);
    EXPECT_EQ(read_file(dir + "/.stopped"), read_file(dir + "/.before"));
    EXPECT_EQ(tmux_format(&session, "#{alternate_on}#{cursor_flag}"), "01");
    EXPECT_NE(tmux_capture(&session).find("SHELL-BEFORE"), std::string::npos) << tmux_capture(&session);
    tmux_send_keys(&session, "Enter");
    // Both go on: the child on the alternate screen where it ran, with the
    // terminal (and its own modes) again, and takes the next key, the
    // launcher none of it.
    EXPECT_TRUE(poll_until([&] { return tmux_format(&session, "#{alternate_on}") == "1"; }, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    tmux_send_keys(&session, "x");
    EXPECT_TRUE(wait_screen(title_screen)) << tmux_capture(&session);
    EXPECT_EQ(tmux_format(&session, "#{alternate_on}#{cursor_flag}"), "10");
    quit_and_check("after a suspend while a child ran");
}

// ------------------------------------------------------------ children

// Whether process pid's descriptor 0, the terminal, is non-blocking (the
// octal flags of /proc/pid/fdinfo/0); the launcher and its shell share it.
static bool input_nonblocking(const std::string& pid)
{
    std::string info = read_file("/proc/" + pid + "/fdinfo/0");
    size_t at = info.find("flags:");
    return at == std::string::npos || (std::strtoul(info.c_str() + at + 6, nullptr, 8) & O_NONBLOCK) != 0;
}

TEST_F(FaultSession, TheScreenIsWholeAfterEveryMisbehavingChild)
{
    const char* behaviours[] = {"exit",   "status", "kill",    "raw",          "main-screen", "alt-screen",
                                "colours", "charset", "region", "origin",      "insert",      "no-wrap",
                                "keypad",  "title",   "reverse-keys", "stop-output", "non-blocking"};
    for (const char* behaviour : behaviours) {
        make_package("", true);
        start(std::string("MISBEHAVE=") + behaviour + " ");
        std::string title = tmux_format(&session, "#{pane_title}");
        tmux_send_bytes(&session, repeat(DOWN, 3) + "\r");
        ASSERT_TRUE(child_ran()) << behaviour;
        EXPECT_TRUE(wait_screen(title_screen)) << behaviour << "\n" << tmux_capture(&session);
        EXPECT_EQ(tmux_format(&session, "#{alternate_on}#{cursor_flag}"), "10") << behaviour;
        // The window title as the launcher found it; the terminal blocking.
        EXPECT_EQ(tmux_format(&session, "#{pane_title}"), title) << behaviour;
        EXPECT_FALSE(input_nonblocking(launcher_pid())) << behaviour;
        // Keys still arrive as keys, and the bar still moves cleanly.
        tmux_send_keys(&session, "Down Down");
        EXPECT_TRUE(wait_bar_on(2)) << behaviour << "\n" << tmux_capture(&session);
        tmux_send_keys(&session, "Up Up");
        EXPECT_TRUE(wait_screen(title_screen)) << behaviour << "\n" << tmux_capture(&session);
        quit_and_check(std::string("after the child that did ") + behaviour);
        EXPECT_EQ(tmux_format(&session, "#{pane_title}"), title) << behaviour << ": the title after QUIT";
        EXPECT_FALSE(input_nonblocking(tmux_format(&session, "#{pane_pid}"))) << behaviour << ": after QUIT";
        end_session();
    }
}

TEST_F(FaultSession, UpdatesLostToAStalledNonBlockingTerminalAreRepaintedWhole)
{
    // A leftover of the game leaves the terminal non-blocking and takes no
    // output for longer than the launcher waits: two bar moves cannot be
    // written. Once the terminal takes output again, the next update
    // cancels whatever escape sequence was cut (CAN) and repaints
    // everything: the bar on exactly one entry, nothing left over.
    make_package("", true);
    start("MISBEHAVE=stall ");
    tmux_send_bytes(&session, repeat(DOWN, 3) + "\r");
    ASSERT_TRUE(child_ran());
    ASSERT_TRUE(wait_screen(title_screen)) << tmux_capture(&session);
    ASSERT_TRUE(poll_until([&] { return static_cast<bool>(std::ifstream(dir + "/.stalled")); }, 5000));
    tmux_send_bytes(&session, DOWN);
    tmux_send_bytes(&session, DOWN);
    ASSERT_TRUE(poll_until([&] { return static_cast<bool>(std::ifstream(dir + "/.resumed")); }, 10000));
    tmux_send_bytes(&session, UP);
    EXPECT_TRUE(wait_bar_on(1)) << tmux_capture(&session, true);
    tmux_send_bytes(&session, UP);
    EXPECT_TRUE(wait_screen(title_screen)) << tmux_capture(&session, true);
    quit_and_check("after a stalled terminal");
}

// ------------------------------------------------------------ folders and names

TEST_F(FaultSession, AFolderThatCannotBeListedAsksForTheDisk)
{
    make_package();
    // Searchable but not readable for anyone but its owner, and the launcher
    // runs as nobody.
    shell_output("chmod 711 " + dir);
    start("setpriv --reuid=65534 --regid=65534 --clear-groups ");
    tmux_send_bytes(&session, DOWN + "\r");
    ASSERT_TRUE(tmux_wait_for(&session, "PLEASE INSERT DISK WITH SCENARIOS")) << tmux_capture(&session);
    tmux_send_keys(&session, "x");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(tmux_wait_for(&session, "PLEASE INSERT DISK WITH SCENARIOS"));
    // Readable again: the next key finds the files.
    shell_output("chmod 755 " + dir);
    tmux_send_keys(&session, "x");
    ASSERT_TRUE(tmux_wait_for(&session, "siege.sce")) << tmux_capture(&session);
    tmux_send_bytes(&session, "\r");
    EXPECT_TRUE(tmux_wait_for(&session, "Started as: varn.exe [s] [RIVER.SCE]")) << tmux_capture(&session);
    tmux_send_keys(&session, "x");
    EXPECT_TRUE(wait_screen(title_screen)) << tmux_capture(&session);
    quit_and_check("unreadable folder");
}

TEST_F(FaultSession, PathEntriesThatAreEmptyRelativeMissingOrLong)
{
    // varn.exe is not in the package folder itself; the cases put it in
    // "progs" under it, or nowhere, and give PATH.
    struct Case {
        const char* name;
        std::string path;     // "@" stands for the package folder
        const char* setup;    // shell commands run in the package folder
        bool found;
    };
    const std::string long_entry = "/" + std::string(5000, 'x');
    const std::string very_long_entry = "/" + std::string(100000, 'y');
    const Case cases[] = {
        {"relative entry", "progs", "", true},
        {"empty and missing entries first", "::/no/such/dir:nothing-here::progs:", "", true},
        {"an entry longer than any path", long_entry + ":@/progs", "", true},
        {"an entry of 100,000 bytes", very_long_entry + ":" + long_entry + "/:progs", "", true},
        {"a thousand missing entries", repeat("/missing:", 1000) + "@/progs", "", true},
        {"a directory of the program's name first", "dir:progs", "mkdir -p dir/varn.exe", true},
        {"entries ending in a slash", "/no/:progs/", "", true},
        {"only bad entries", "::/no/such:" + long_entry + ":rel/none", "", false},
        {"empty PATH", "", "", false},
        {"found but not runnable is not looked for further", "bad:progs",
         "mkdir bad && touch bad/varn.exe && chmod 644 bad/varn.exe", false},
    };
    for (const Case& c : cases) {
        make_package("varn.exe");
        shell_output("cd " + dir + " && mkdir progs && cp " STAND_IN " progs/varn.exe");
        if (*c.setup)
            shell_output("cd " + dir + " && " + c.setup);
        std::string path = c.path;
        for (size_t at; (at = path.find('@')) != std::string::npos;)
            path.replace(at, 1, dir);
        // The launcher alone gets this PATH; the shell keeps its own. It
        // goes through a file, being longer than a command line may be.
        write_file(dir + "/.path", path);
        start("PATH=\"$(cat .path)\" ");
        tmux_send_bytes(&session, repeat(DOWN, 2) + "\r");
        if (c.found) {
            EXPECT_TRUE(tmux_wait_for(&session, "Started as: varn.exe [g] [oldgame.gme]")) << c.name << "\n"
                                                                                           << tmux_capture(&session);
        } else {
            EXPECT_TRUE(tmux_wait_for(&session, "UNABLE TO FIND OR LOAD PROGRAM")) << c.name << "\n"
                                                                                   << tmux_capture(&session);
        }
        tmux_send_keys(&session, "x");
        EXPECT_TRUE(wait_screen(title_screen)) << c.name << "\n" << tmux_capture(&session);
        quit_and_check(c.name);
        end_session();
    }
    // No PATH at all.
    make_package("varn.exe");
    start("env -u PATH ");
    tmux_send_bytes(&session, repeat(DOWN, 2) + "\r");
    EXPECT_TRUE(tmux_wait_for(&session, "UNABLE TO FIND OR LOAD PROGRAM")) << tmux_capture(&session);
    tmux_send_keys(&session, "x");
    EXPECT_TRUE(wait_screen(title_screen)) << tmux_capture(&session);
}

TEST_F(FaultSession, NamesAtTheEdgesOfTheShortFormAndInvalidUtf8)
{
    // Shown: 12 bytes, the most the short form holds; 13 bytes of UTF-8 that
    // are 12 characters. Skipped: 13 characters, and every name whose bytes
    // are no UTF-8 or have no character of the code page.
    const std::vector<std::string> shown = {"ABCDEFGH.SCE", "\xc3\x89" "BCDEFGH.SCE", "\xc3\x89T\xc3\x89.sce"};
    const std::vector<std::string> skipped = {
        "ABCDEFGHI.SCE", "ABCDEFGH.SCEX.sce", "\xff\xfe.sce", "AB\xc3.sce", "\xc0\xaf.sce",
        "\xed\xa0\x80.sce", "\xf4\x90\x80\x80.sce", "\xe6\x97\xa5\xe6\x9c\xac.sce", "A\x01" "B.sce",
        "A\nB.sce", "A\x1b[31mB.sce",
    };
    std::vector<std::string> files = shown;
    files.insert(files.end(), skipped.begin(), skipped.end());
    make_package("", false, files);
    start();
    tmux_send_bytes(&session, DOWN + "\r");
    ASSERT_TRUE(tmux_wait_for(&session, "SELECT SCENARIO"));
    ASSERT_TRUE(tmux_wait_for(&session, "ABCDEFGH.SCE"));
    auto rows = screen();
    ASSERT_GE(rows.size(), 25u);
    // Down the first column in order, case aside; nothing else in the window.
    for (size_t i = 0; i < 11; ++i) {
        std::string text;
        for (size_t column = FILE_COLUMN; column < FILE_COLUMN + 60; ++column)
            text += column < rows[FILE_ROW + i].size() ? rows[FILE_ROW + i][column].glyph : "?";
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        EXPECT_EQ(text, i < shown.size() ? shown[i] : "") << "row " << i;
    }
    // The highlight on the first name, white on red, only over its characters.
    EXPECT_EQ(rows[FILE_ROW][FILE_COLUMN].background, RED);
    EXPECT_EQ(rows[FILE_ROW][FILE_COLUMN + 11].background, RED);
    EXPECT_EQ(rows[FILE_ROW][FILE_COLUMN + 12].background, BLUE);
    // The name of 13 bytes reaches the game as it stands on disk.
    tmux_send_bytes(&session, DOWN + "\r");
    EXPECT_TRUE(tmux_wait_for(&session, "Started as: varn.exe [s] [\xc3\x89" "BCDEFGH.SCE]")) << tmux_capture(&session);
    tmux_send_keys(&session, "x");
    EXPECT_TRUE(wait_screen(title_screen)) << tmux_capture(&session);
}
