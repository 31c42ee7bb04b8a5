// The Windows build of the launcher and the demo package on a real Windows
// console: Wine's, drawn into tmux. Each test starts the launcher under the
// console witness (console_witness.cpp), which says once it has ended
// whether the console came back as it was given: its modes, its cursor,
// and the witness's own screen buffer the active one.
#define STAND_IN ""
#define MISBEHAVING_CHILD ""
#include "tests/terminal/launcher_session.h"

#include <cstdlib>

#ifndef WINDOWS_BUILD
#error "WINDOWS_BUILD names the Windows build's folder"
#endif
#ifndef TERMINAL_LAUNCHER
#error "TERMINAL_LAUNCHER names the launcher built for the terminal"
#endif

static const std::string WINDOWS = WINDOWS_BUILD;
// Wine as the tests run it: the Windows build's own prefix, quiet, with no
// Mono or Gecko installer.
static const std::string WINE = "WINEPREFIX=" + WINDOWS +
                                "/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= wine";

// Wine's server outlives its programs for a moment: ended at a test's end,
// so that it leaves nothing running.
static void end_wine()
{
    shell_output("WINEPREFIX=" + WINDOWS + "/wine-prefix wineserver -k 2>/dev/null");
}

struct WindowsConsole : LauncherSession {
    WindowsConsole() { black_is_default = true; }

    // A copy of the Windows demo package, with the launcher and the witness
    // beside its programs; the programs in missing left out.
    void make_windows_package(const std::vector<std::string>& missing = {})
    {
        dir = temporary_folder();
        ASSERT_FALSE(dir.empty());
        shell_output("cp -R " + WINDOWS + "/demo-package/. " + dir + " && cp " + WINDOWS + "/varn-launcher.exe " +
                     WINDOWS + "/tests/terminal/console_witness.exe " + WINDOWS +
                     "/tests/terminal/console_probe.exe " + dir);
        for (const std::string& program : missing)
            shell_output("rm " + dir + "/" + program);
    }

    // A program run under Wine in a shell that says its exit status.
    static std::string wine_command(const std::string& program)
    {
        // The shell outlives an interrupt, as a player's does.
        return "trap true INT; " + WINE + " " + program + "; echo LAUNCHER-EXIT $?; sleep 60";
    }

    // The witness on the launcher, in the Windows build's own Wine prefix.
    // With queued, the witness's --queue events wait in the console's
    // input when the launcher starts.
    static std::string windows_command(const std::string& queued = "")
    {
        std::string queue = queued.empty() ? "" : " --queue " + queued;
        return wine_command("console_witness.exe" + queue + " varn-launcher.exe");
    }

    // Starts the witness on the launcher in a pane of columns x rows.
    void start_windows(int columns = 80, int rows = 25, const std::string& queued = "")
    {
        ASSERT_TRUE(tmux_start(&session, columns, rows, windows_command(queued), dir));
        // Wine's first start in a prefix makes it: slow.
        ASSERT_TRUE(tmux_wait_for(&session, "BEGIN NEW GAME", 60000)) << tmux_capture(&session);
        ASSERT_TRUE(tmux_wait_for(&session, "Written and designed"));
        title_screen = settled_screen();
    }

    // The witness's verdict once the launcher has ended with status.
    void expect_console_given_back(const std::string& status)
    {
        // The witness ends with 0 whatever the launcher's status.
        ASSERT_TRUE(tmux_wait_for(&session, "LAUNCHER-EXIT 0", 20000)) << tmux_capture(&session);
        EXPECT_NE(tmux_capture(&session).find("WITNESS status " + status + " modes same buffer own"), std::string::npos)
            << tmux_capture(&session);
    }

    // Waits for the menu after a game: the picker gone, the bar on its
    // first entry.
    bool menu_back()
    {
        return poll_until([&] { return tmux_capture(&session).find("SELECT SCENARIO") == std::string::npos; },
                          20000) &&
               wait_bar_on(0);
    }

    void TearDown() override
    {
        end_session();
        end_wine();
    }
};

TEST_F(WindowsConsole, TitleScreenPickerGameAndBack)
{
    // The title screen as the launcher shows it in a terminal, the same
    // tmux, cell by cell (Wine's console shows black and light grey as the
    // terminal's own colours).
    TmuxSession terminal;
    ASSERT_TRUE(tmux_start(&terminal, 80, 25, TERMINAL_LAUNCHER "; sleep 60", WINDOWS + "/demo-package"));
    ASSERT_TRUE(tmux_wait_for(&terminal, "Written and designed")) << tmux_capture(&terminal);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::string terminal_title = tmux_capture(&terminal, true);
    tmux_stop(&terminal);

    make_windows_package();
    start_windows();
    check_title_screen();
    EXPECT_EQ(visible_screen(title_screen, 80, true), visible_screen(terminal_title, 80, true));

    tmux_send_keys(&session, "Down");
    ASSERT_TRUE(wait_bar_on(1)) << tmux_capture(&session);
    tmux_send_keys(&session, "Enter");
    ASSERT_TRUE(tmux_wait_for(&session, "SELECT SCENARIO")) << tmux_capture(&session);
    // The names as the folder has them, in order regardless of case.
    std::string picker = tmux_capture(&session);
    size_t march = picker.find("March.Sce");
    size_t river = picker.find("RIVER.SCE");
    size_t siege = picker.find("siege.sce");
    ASSERT_NE(march, std::string::npos) << picker;
    EXPECT_LT(march, river);
    EXPECT_LT(river, siege);
    EXPECT_EQ(picker.find("plains.map"), std::string::npos);

    tmux_send_keys(&session, "Down Enter");
    ASSERT_TRUE(tmux_wait_for(&session, "STARTED WITH 2 ARGUMENTS: s RIVER.SCE")) << tmux_capture(&session);
    tmux_send_keys(&session, "Escape");
    ASSERT_TRUE(tmux_wait_for(&session, "BEGIN NEW GAME")) << tmux_capture(&session);
    // Every cell painted again after the game, the bar on the first entry.
    ASSERT_TRUE(wait_bar_on(0)) << tmux_capture(&session);
    EXPECT_EQ(visible_screen(settled_screen()), visible_screen(title_screen));

    tmux_send_keys(&session, "Down Down Down Down Enter");
    expect_console_given_back("0");
}

// The rows and columns of a captured screen from (column, row), 80 x 25.
static std::vector<std::vector<ShownCell>> screen_at(const std::string& captured, int column, int row)
{
    std::vector<std::vector<ShownCell>> rows;
    auto all = parse_screen(captured);
    for (int r = row; r < row + 25 && r < static_cast<int>(all.size()); ++r) {
        all[r].resize(column + 80, ShownCell{" ", -1, -1, false, false});
        rows.emplace_back(all[r].begin() + column, all[r].begin() + column + 80);
    }
    return rows;
}

// Wine's console drawn over a terminal does not pass on a resize of the
// terminal under it: the size is the one the console starts with.
TEST_F(WindowsConsole, CentredInALargerConsole)
{
    make_windows_package();
    start_windows(100, 31);
    auto rows = screen_at(title_screen, 10, 3);
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0][5].glyph, "║");
    EXPECT_EQ(rows[8][24].glyph, "┌");
    EXPECT_TRUE(bar_on_entry(rows, 0));
    tmux_send_keys(&session, "Down");
    EXPECT_TRUE(poll_until([&] { return bar_on_entry(screen_at(tmux_capture(&session, true), 10, 3), 1); }, 5000));

    tmux_send_keys(&session, "Down Down Down Enter");
    expect_console_given_back("0");
}

// Too small a console shows the notice alone; an interrupt still ends the
// launcher, the console given back.
TEST_F(WindowsConsole, NoticeInTooSmallAConsole)
{
    make_windows_package();
    ASSERT_TRUE(tmux_start(&session, 70, 20, windows_command(), dir));
    ASSERT_TRUE(tmux_wait_for(&session, "varn-launcher needs at least 80", 60000)) << tmux_capture(&session);
    EXPECT_EQ(tmux_capture(&session).find("BEGIN NEW GAME"), std::string::npos);
    tmux_send_keys(&session, "C-c");
    expect_console_given_back("130");
}

TEST_F(WindowsConsole, MissingProgramScreenThenTheMenu)
{
    make_windows_package({"varn.exe"});
    start_windows();
    tmux_send_keys(&session, "Down Enter");
    ASSERT_TRUE(tmux_wait_for(&session, "SELECT SCENARIO")) << tmux_capture(&session);
    tmux_send_keys(&session, "Enter");
    ASSERT_TRUE(tmux_wait_for(&session, "UNABLE TO FIND OR LOAD PROGRAM")) << tmux_capture(&session);
    tmux_send_keys(&session, "x");
    ASSERT_TRUE(wait_bar_on(0)) << tmux_capture(&session);
    tmux_send_keys(&session, "Down Down Down Down Enter");
    expect_console_given_back("0");
}

// Ctrl-C and Ctrl-Break end the launcher as an interrupt does on POSIX,
// the console given back; during a game they are the game's.
TEST_F(WindowsConsole, InterruptEndsTheLauncherWithTheConsoleBack)
{
    make_windows_package();
    start_windows();
    tmux_send_keys(&session, "C-c");
    expect_console_given_back("130");
}

// During a game an interrupt is the game's: it ends the game, and the
// launcher paints its menu back and goes on.
TEST_F(WindowsConsole, InterruptDuringAGameEndsTheGameOnly)
{
    make_windows_package();
    start_windows();
    tmux_send_keys(&session, "Down Enter Enter");
    ASSERT_TRUE(tmux_wait_for(&session, "VARN - DEMO GAME")) << tmux_capture(&session);
    tmux_send_keys(&session, "C-c");
    ASSERT_TRUE(wait_bar_on(0)) << tmux_capture(&session);
    EXPECT_EQ(visible_screen(settled_screen()), visible_screen(title_screen));
    tmux_send_keys(&session, "Down Down Down Down Enter");
    expect_console_given_back("0");
}

// Keys typed ahead stay in the console's queue for the program they were
// meant for: the choice, the scenario and a dozen turns of the game, typed
// at once, reach the launcher and then the game in their order.
TEST_F(WindowsConsole, KeysTypedAheadReachTheGame)
{
    make_windows_package();
    start_windows();
    tmux_send_keys(&session, "Down Enter Down Enter" + repeat(" Down", 12));
    ASSERT_TRUE(tmux_wait_for(&session, "TURN 13", 10000)) << tmux_capture(&session);
    EXPECT_NE(tmux_capture(&session).find("STARTED WITH 2 ARGUMENTS: s RIVER.SCE"), std::string::npos)
        << tmux_capture(&session);
    tmux_send_keys(&session, "Escape");
    ASSERT_TRUE(wait_bar_on(0)) << tmux_capture(&session);
    tmux_send_keys(&session, "Down Down Down Down Enter");
    expect_console_given_back("0");
}

// Two games that print lines, then QUIT: each game's lines follow the
// last's, and what the shell (here the witness) prints comes after them:
// the console's cursor is taken from where each game left it.
TEST_F(WindowsConsole, EachGameAndTheShellWriteAfterTheLastGame)
{
    make_windows_package();
    shell_output("cp " + dir + "/console_probe.exe " + dir + "/varn.exe");
    start_windows();
    for (const char* pick : {"Enter", "Down Enter"}) {
        tmux_send_keys(&session, "Down Enter");
        ASSERT_TRUE(tmux_wait_for(&session, "SELECT SCENARIO")) << tmux_capture(&session);
        tmux_send_keys(&session, pick);
        ASSERT_TRUE(menu_back()) << tmux_capture(&session);
    }
    tmux_send_keys(&session, "Down Down Down Down Enter");
    ASSERT_TRUE(tmux_wait_for(&session, "LAUNCHER-EXIT 0", 20000)) << tmux_capture(&session);
    std::string shown = tmux_capture(&session);
    size_t at = 0;
    for (const char* line : {"WITNESS-MARK", "GAME ARGUMENT March.Sce OPENS", "GAME ENDS",
                             "GAME ARGUMENT RIVER.SCE OPENS", "GAME ENDS", "WITNESS status 0"}) {
        size_t found = shown.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " after " << at << "\n" << shown;
        at = found + 1;
    }
}

// A picked name with letters beyond ASCII reaches a game as picked: the
// demo's game, on the toolkit, shows it and opens its file; a game not on
// the toolkit, reading the ANSI code page, gets a name of the same file it
// opens.
TEST_F(WindowsConsole, APickedNameReachesTheGameAsPicked)
{
    for (const char* name : {"Café.sce", "naïve.sce", "Ωmega.sce"}) {
        for (bool toolkit : {true, false}) {
            SCOPED_TRACE(std::string(name) + (toolkit ? " toolkit" : " narrow"));
            make_windows_package();
            shell_output("cd " + dir + " && rm -f *.sce *.Sce *.SCE && : > '" + name + "'" +
                         (toolkit ? "" : " && cp console_probe.exe varn.exe"));
            start_windows();
            tmux_send_keys(&session, "Down Enter");
            ASSERT_TRUE(tmux_wait_for(&session, name)) << tmux_capture(&session);
            tmux_send_keys(&session, "Enter");
            if (toolkit) {
                ASSERT_TRUE(tmux_wait_for(&session, std::string("STARTED WITH 2 ARGUMENTS: s ") + name))
                    << tmux_capture(&session);
                EXPECT_TRUE(tmux_wait_for(&session, "THE FILE OPENS.")) << tmux_capture(&session);
                tmux_send_keys(&session, "Escape");
            }
            ASSERT_TRUE(menu_back()) << tmux_capture(&session);
            tmux_send_keys(&session, "Down Down Down Down Enter");
            ASSERT_TRUE(tmux_wait_for(&session, "LAUNCHER-EXIT 0", 20000)) << tmux_capture(&session);
            if (!toolkit) {
                std::string shown = tmux_capture(&session);
                EXPECT_NE(shown.find(" OPENS\n"), std::string::npos) << shown;
            }
            end_session();
            end_wine();
        }
    }
}

// On a notice that waits for a key, a dead key's press (no character yet)
// and Shift alone are no key: the notice stays until x. The keys come as
// the console records them, from console_probe on the same console.
TEST_F(WindowsConsole, ADeadKeyOrShiftAloneIsNoKey)
{
    make_windows_package({"varn.exe"});
    ASSERT_TRUE(tmux_start(&session, 80, 25, wine_command("console_probe.exe keys varn-launcher.exe"), dir));
    ASSERT_TRUE(tmux_wait_for(&session, "LAUNCHER-EXIT 0", 120000)) << tmux_capture(&session);
    EXPECT_NE(tmux_capture(&session).find("PROBE notice kept status 0"), std::string::npos)
        << tmux_capture(&session);
}

#ifdef WINDOWS_ZIP
// The player's zip as a player unpacks it: the launcher and the demo package
// in one folder, the launcher static, stripped and with its version and
// manifest, README.txt for Windows (CRLF); started there, it shows the
// title screen, plays a scenario and ends.
TEST_F(WindowsConsole, ThePlayersZipUnpackedAndPlayed)
{
    std::string unpacked = temporary_folder();
    ASSERT_FALSE(unpacked.empty());
    shell_output("cd " + unpacked + " && cmake -E tar xf " WINDOWS_ZIP);
    dir = shell_output("ls -d " + unpacked + "/varn-launcher-*-windows-x86_64 | tr -d '\\n'");
    for (const char* file : {"varn-launcher.exe", "varn.exe", "select.exe", "mapgen.exe", "RIVER.SCE", "README.txt",
                             "COPYRIGHT.txt"})
        EXPECT_EQ(shell_output("test -f " + dir + "/" + file + " && echo yes"), "yes\n") << file;
    std::string exe = dir + "/varn-launcher.exe";
    EXPECT_EQ(shell_output("x86_64-w64-mingw32-objdump -p " + exe + " | grep 'DLL Name' | grep -icv " +
                           "'kernel32\\|msvcrt\\|user32'"),
              "0\n");
    EXPECT_EQ(shell_output("x86_64-w64-mingw32-nm " + exe + " 2>&1"), "x86_64-w64-mingw32-nm: " + exe + ": no symbols\n");
    EXPECT_EQ(shell_output("LC_ALL=C grep -caP 'V\\x00S\\x00_\\x00V\\x00E\\x00R\\x00S\\x00I\\x00O\\x00N' " + exe +
                           " | tr -d '\\n' | sed 's/[1-9][0-9]*/found/'"),
              "found");
    EXPECT_EQ(shell_output("grep -c requestedExecutionLevel " + exe + " | sed 's/[1-9][0-9]*/found/'"), "found\n");
    EXPECT_EQ(shell_output("grep -vc \"$(printf '\\r')\\$\" " + dir + "/README.txt"), "0\n");

    ASSERT_TRUE(tmux_start(&session, 80, 25, wine_command("varn-launcher.exe"), dir));
    ASSERT_TRUE(tmux_wait_for(&session, "Written and designed", 60000)) << tmux_capture(&session);
    title_screen = settled_screen();
    check_title_screen();
    tmux_send_keys(&session, "Down Enter");
    ASSERT_TRUE(tmux_wait_for(&session, "SELECT SCENARIO")) << tmux_capture(&session);
    tmux_send_keys(&session, "Down Enter");
    ASSERT_TRUE(tmux_wait_for(&session, "STARTED WITH 2 ARGUMENTS: s RIVER.SCE")) << tmux_capture(&session);
    EXPECT_TRUE(tmux_wait_for(&session, "THE FILE OPENS.")) << tmux_capture(&session);
    tmux_send_keys(&session, "Escape");
    ASSERT_TRUE(menu_back()) << tmux_capture(&session);
    tmux_send_keys(&session, "Down Down Down Down Enter");
    EXPECT_TRUE(tmux_wait_for(&session, "LAUNCHER-EXIT 0", 20000)) << tmux_capture(&session);
    shell_output("rm -rf " + unpacked);
}
#endif

// Wine's window console (under Xvfb) passes a resize of its window on: the
// launcher lays itself out again, the screen centred in the larger console.
// console_probe reads the launcher's screen buffer before and after the
// window grows from 80 x 25 cells to 120 x 35.
TEST_F(WindowsConsole, AResizedWindowConsoleCentresTheScreenAgain)
{
    make_windows_package();
    const std::string script =
        "cd " + dir + " && export WINEPREFIX=" + WINDOWS +
        "/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=; "
        "wine wineconsole console_probe.exe resize varn-launcher.exe probe.txt & "
        "for i in $(seq 600); do grep -q before probe.txt 2>/dev/null && break; sleep 0.1; done; "
        "w=$(xdotool search --name console_probe | head -1); "
        "width=$(xwininfo -id $w | sed -n 's/^ *Width: //p'); height=$(xwininfo -id $w | sed -n 's/^ *Height: //p'); "
        "xdotool windowsize $w $((width / 80 * 120)) $((height / 25 * 35)); "
        "wait; wineserver -k";
    write_file(dir + "/resize.sh", script + "\n");
    shell_output("timeout 120 xvfb-run -a -s '-screen 0 1600x1000x24' sh " + dir + "/resize.sh >/dev/null 2>&1");
    std::ifstream report(dir + "/probe.txt");
    std::string word, size_before, size_after, status;
    int column_before = -1, row_before = -1, column_after = -1, row_after = -1;
    report >> word >> column_before >> row_before >> size_before >> word >> column_after >> row_after >> size_after >>
        word >> status;
    EXPECT_EQ(size_before, "80x25");
    EXPECT_EQ(size_after, "120x35");
    EXPECT_EQ(column_after - column_before, 20);
    EXPECT_EQ(row_after - row_before, 5);
    EXPECT_EQ(status, "0");
}

// The console's mouse: wheel steps move the bar, a click between two
// entries does nothing; the console given back with its modes as found.
TEST_F(WindowsConsole, TheWheelMovesTheBar)
{
    make_windows_package();
    start_windows(80, 25, "down,down,down,up,click:40:11,up,down");
    ASSERT_TRUE(wait_bar_on(2)) << tmux_capture(&session);
    tmux_send_keys(&session, "Down Down Enter");
    expect_console_given_back("0");
}

// A click on QUIT ends the launcher; the mouse events behind it are taken
// out of the console's input, the key behind them stays for the shell.
TEST_F(WindowsConsole, AClickChoosesAndNoMouseEventIsLeftBehind)
{
    make_windows_package();
    ASSERT_TRUE(tmux_start(&session, 80, 25, windows_command("click:40:18,move:3:3,click:5:5,key:x"), dir));
    expect_console_given_back("0");
    EXPECT_NE(tmux_capture(&session).find("WITNESS left keys 2 mouse 0"), std::string::npos)
        << tmux_capture(&session);
}

// Without a console on its standard streams the launcher refuses in one
// line and status 1, touching nothing; --version answers without one. (The
// C runtime writes its lines in text mode: CR LF.)
TEST(WindowsStreams, RefusedWithoutAConsoleAnswersVersion)
{
    std::string wine = "cd " + WINDOWS + " && " + WINE + " varn-launcher.exe";
    EXPECT_EQ(shell_output(wine + " < /dev/null 2>&1; echo status $?"),
              "varn-launcher: standard input is not a console\r\nstatus 1\n");
    std::string version = shell_output(wine + " --version < /dev/null 2>&1; echo status $?");
    EXPECT_EQ(version.rfind("varn-launcher ", 0), 0u) << version;
    EXPECT_NE(version.find("\r\nstatus 0\n"), std::string::npos) << version;
    // /? is the help, as Windows programs take it, and it speaks of the
    // console.
    std::string help = shell_output(wine + " /? < /dev/null 2>&1; echo status $?");
    EXPECT_EQ(help.rfind("Usage: varn-launcher [--help | /? | --version]\r\n", 0), 0u) << help;
    EXPECT_NE(help.find("console window"), std::string::npos) << help;
    EXPECT_NE(help.find("\r\nstatus 0\n"), std::string::npos) << help;
    end_wine();
}
