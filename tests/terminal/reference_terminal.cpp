// The reference terminal (reference_terminal.h): libvterm behind a small
// model of what it cannot stand for.
#include "tests/terminal/reference_terminal.h"

#include <varn/console/colours.h>
#include <varn/console/console.h>
#include <varn/console/cp437.h>

#include <vterm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Last: its capability macros would shadow ordinary names (the two this
// file uses as words taken back).
#include <term.h>

#include <cerrno>
#include <poll.h>
#include <unistd.h>
#undef columns
#undef lines

namespace varn {

// ---------------------------------------------------------------- the entries

const TableEntry ENTRY_TABLE[22] = {
    // bce and ech, 256 colours (16 used); at the screen's size and larger.
    {"xterm_256color_utf8", "xterm-256color", true, 25, 80},
    {"xterm_256color_c", "xterm-256color", false, 25, 80},
    {"xterm_256color_utf8_margins", "xterm-256color", true, 29, 86},
    {"xterm_256color_c_margins", "xterm-256color", false, 28, 83},
    // ech without bce: an erase only in the terminal's own background.
    {"screen_xterm_256color_utf8", "screen.xterm-256color", true, 25, 80},
    {"screen_xterm_256color_c_margins", "screen.xterm-256color", false, 27, 84},
    // Neither bce nor ech.
    {"tmux_256color_utf8", "tmux-256color", true, 25, 80},
    {"tmux_256color_c_margins", "tmux-256color", false, 29, 86},
    // 8 colours, bright ones as bold; the line-drawing set by designation
    // and by shift.
    {"xterm_utf8_margins", "xterm", true, 27, 84},
    {"xterm_c", "xterm", false, 25, 80},
    {"linux_c", "linux", false, 25, 80},
    // No colours; padded attribute strings.
    {"vt100_utf8", "vt100", true, 25, 80},
    {"vt100_c_margins", "vt100", false, 27, 84},
    // Wraps at once at the last column (every row's last cell wraps where
    // the screen is as wide as the terminal).
    {"wraps_at_once_utf8", "varn-wraps", true, 25, 80},
    {"wraps_at_once_c_rows_apart", "varn-wraps", false, 27, 80},
    {"sixteen_colours_utf8", "varn-16", true, 25, 80},
    {"sixteen_colours_c_margins", "varn-16", false, 27, 84},
    {"no_blink_utf8", "varn-noblink", true, 25, 80},
    // The line-drawing set as SGR 11; wraps at once.
    {"ansi_c", "ansi", false, 25, 80},
    {"ansi_c_margins", "ansi", false, 27, 84},
    {"ansi_utf8_margins", "ansi", true, 27, 84},
    {"direct_colour_utf8", "varn-direct", true, 25, 80},
};

// The entries no system ships, as tic sources.
struct BuiltEntry {
    // Also the stem of the .src file that use_test_entries writes, so it must suit both a path and
    // a shell command line.
    const char* name;
    // The first word, up to the bar, is the name that setupterm looks up; it has to match name
    // above and the term in ENTRY_TABLE.
    const char* source;
};

// Each entry changes a few capabilities and takes the rest through use=, so the system must have
// xterm and xterm-256color for tic to resolve them. In varn-direct, setaf sends numbers below 8 as
// plain ANSI colours and splits larger ones into bytes: 0 gives ESC[30m, 0xAA5500 gives
// ESC[38:2::170:85:0m.
static const BuiltEntry BUILT_ENTRIES[] = {
    {"varn-wraps", "varn-wraps|xterm-256color that wraps at once at the last column,\n\txenl@, use=xterm-256color,\n"},
    {"varn-16", "varn-16|xterm-256color with exactly 16 colours,\n\tcolors#16, pairs#256, use=xterm-256color,\n"},
    {"varn-noblink", "varn-noblink|xterm without blink,\n\tblink@, use=xterm,\n"},
    {"varn-direct",
     "varn-direct|xterm-256color with direct colours,\n\tcolors#0x1000000, pairs#0x10000, RGB,\n"
     "\tsetaf=\\E[%?%p1%{8}%<%t3%p1%d%e38:2::%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:%p1%{255}%&%d%;m,\n"
     "\tsetab=\\E[%?%p1%{8}%<%t4%p1%d%e48:2::%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:%p1%{255}%&%d%;m,\n"
     "\tuse=xterm-256color,\n"},
};

// Where the compiled entries lie; empty means that no folder has been made yet.
static std::string entries_folder;

// Compiles the built entries with tic into a fresh folder and puts that folder ahead of the
// system's in TERMINFO_DIRS. This must come before read_traits is asked for a varn- entry;
// programs started afterwards inherit the variable.
bool use_test_entries()
{
    if (entries_folder.empty()) {
        char name[] = "/tmp/varn-entries.XXXXXX";
        // mkdtemp writes the name it chose over the X's, so name must be a writable array and is
        // copied only after the call.
        if (mkdtemp(name) == nullptr)
            return false;
        entries_folder = name;
        for (const BuiltEntry& entry : BUILT_ENTRIES) {
            std::string source = entries_folder + "/" + entry.name + ".src";
            FILE* file = std::fopen(source.c_str(), "w");
            if (file == nullptr)
                return false;
            std::fputs(entry.source, file);
            // Closed before tic runs, as the text may still be in stdio's buffer until then.
            std::fclose(file);
            // Without -x, tic would not keep RGB, which is not among the standard capabilities and
            // which read_traits asks for.
            std::string command = "tic -x -o " + entries_folder + " " + source + " 2>/dev/null";
            if (std::system(command.c_str()) != 0)
                return false;
        }
    }
    // The empty name after the colon is the system's own folders.
    setenv("TERMINFO_DIRS", (entries_folder + ":").c_str(), 1);
    return true;
}

void remove_test_entries()
{
    if (!entries_folder.empty())
        std::system(("rm -rf " + entries_folder).c_str());
    // Forgetting the name makes a second call do nothing and lets use_test_entries build a new
    // folder.
    entries_folder.clear();
}

// ---------------------------------------------------------------- an entry's traits

static const char* entry_string(const char* name)
{
    // tigetstr has two answers for no string: null when the entry lacks it, and -1 when the name
    // is no string capability. Both become null here, so callers need one test.
    char* value = tigetstr(name);
    return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

// Fills traits with what the entry can do, as meant_cell and the model need it. When the entry
// can't be loaded it returns false and leaves traits as they were.
bool read_traits(const std::string& term, EntryTraits* traits)
{
    // Given somewhere to put the error, setupterm returns a failure; with a null pointer it would
    // print a message and end the program.
    int error = 0;
    if (setupterm(term.c_str(), -1, &error) != 0)
        return false;
    *traits = {};
    traits->term = term;
    int colours = tigetnum("colors");
    bool settable = entry_string("setaf") != nullptr && entry_string("setab") != nullptr;
    // Rounded down to the palettes told apart here: 256 colours count as 16, 8 stay 8, and fewer
    // than 8 count as none. An entry that can't set both foreground and background has none,
    // whatever number it gives.
    traits->colours = !settable ? 0 : colours >= 16 ? 16 : colours >= 8 ? 8 : 0;
    // tigetflag gives -1 for a name that is no boolean capability, hence the test for more than 0
    // here and below.
    traits->direct_colour = tigetflag("RGB") > 0 || colours >= (1 << 24);
    traits->erase_paints = tigetflag("bce") > 0;
    traits->has_ech = entry_string("ech") != nullptr;
    // An entry with am and xenl holds the cursor at the last column until the next character; am
    // alone moves it on at once.
    traits->wraps_at_once = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
    traits->bold = entry_string("bold") != nullptr;
    traits->blink = entry_string("blink") != nullptr;
    traits->reverse = entry_string("rev") != nullptr;
    traits->can_hide_cursor = entry_string("civis") != nullptr;
    const char* map = entry_string("acsc");
    if (map != nullptr && entry_string("smacs") != nullptr && entry_string("rmacs") != nullptr) {
        // acsc is a list of pairs, the VT100 name first and the terminal's own character second.
        // Only the names are kept; an odd character at the end is ignored.
        for (const char* c = map; c[0] != 0 && c[1] != 0; c += 2) {
            if (static_cast<unsigned char>(c[0]) < 128)
                traits->line_names[static_cast<unsigned char>(c[0])] = true;
        }
    }
    // The strings tigetstr returned belong to this terminal, so it is freed only after map has
    // been read. It also keeps one entry's data from piling up on the next.
    del_curterm(cur_term);
    return true;
}

// ---------------------------------------------------------------- glyphs

// What the VT100 line-drawing set shows for each of its characters (the
// names acsc maps); 0 for a character it leaves as it is.
static char32_t line_set_glyph(unsigned char name)
{
    switch (name) {
    case '`': return 0x25C6;
    case 'a': return 0x2592;
    case 'f': return 0x00B0;
    case 'g': return 0x00B1;
    case 'j': return 0x2518;
    case 'k': return 0x2510;
    case 'l': return 0x250C;
    case 'm': return 0x2514;
    case 'n': return 0x253C;
    case 'o': return 0x23BA;
    case 'p': return 0x23BB;
    case 'q': return 0x2500;
    case 'r': return 0x23BC;
    case 's': return 0x23BD;
    case 't': return 0x251C;
    case 'u': return 0x2524;
    case 'v': return 0x2534;
    case 'w': return 0x252C;
    case 'x': return 0x2502;
    case 'y': return 0x2264;
    case 'z': return 0x2265;
    case '{': return 0x03C0;
    case '|': return 0x2260;
    case '}': return 0x00A3;
    case '~': return 0x00B7;
    case '0': return 0x2588;
    default: return 0;
    }
}

// The line-drawing name a terminal without the glyph draws it with: each
// line glyph by where its strokes go (double and mixed lines as single
// ones), the solid block, the shades as the one shade the set has.
static unsigned char line_name_of(char32_t glyph)
{
    struct Group {
        unsigned char name;
        char32_t glyphs[5];
    };
    // Slots not filled in are zero, and the loop skips them so that a glyph of 0 finds no group. A
    // glyph in no group gives 0, which meant_cell takes as no line-drawing name.
    static const Group groups[] = {
        {'q', {0x2500, 0x2550}},
        {'x', {0x2502, 0x2551}},
        {'l', {0x250C, 0x2552, 0x2553, 0x2554}},
        {'k', {0x2510, 0x2555, 0x2556, 0x2557}},
        {'m', {0x2514, 0x2558, 0x2559, 0x255A}},
        {'j', {0x2518, 0x255B, 0x255C, 0x255D}},
        {'t', {0x251C, 0x255E, 0x255F, 0x2560}},
        {'u', {0x2524, 0x2561, 0x2562, 0x2563}},
        {'w', {0x252C, 0x2564, 0x2565, 0x2566}},
        {'v', {0x2534, 0x2567, 0x2568, 0x2569}},
        {'n', {0x253C, 0x256A, 0x256B, 0x256C}},
        {'0', {0x2588}},
        {'a', {0x2591, 0x2592, 0x2593}},
    };
    for (const Group& group : groups) {
        for (char32_t member : group.glyphs) {
            if (member != 0 && member == glyph)
                return group.name;
        }
    }
    return 0;
}

// Works out what one cell of the PC screen, a character byte and an attribute byte, should look
// like on this entry. It goes by the traits alone and not by what was sent, so compare_screen can
// hold it against what libvterm shows.
ShownCell meant_cell(const EntryTraits& traits, bool utf8, const unsigned char* cell)
{
    CellColours look = cell_colours(cell[1], traits.colours);
    unsigned char byte = look.invisible ? ' ' : cell[0];
    char32_t glyph = CP437_GLYPHS[byte];
    if (!utf8 && !(glyph >= 0x20 && glyph < 0x7F)) {
        unsigned char name = line_name_of(glyph);
        glyph = name != 0 && traits.line_names[name] ? line_set_glyph(name)
                                                     : static_cast<char32_t>(CP437_STAND_INS[byte]);
    }
    ShownCell shown;
    shown.character = glyph;
    // Without colours both numbers are -1, the value colour_number gives for the terminal's own
    // colours.
    shown.foreground = traits.colours > 0 ? look.foreground : -1;
    shown.background = traits.colours > 0 ? look.background : -1;
    // An invisible cell has become a space, so bold and blink are dropped with its glyph.
    shown.bold = look.bold && traits.bold && !look.invisible;
    shown.blink = look.blink && traits.blink && !look.invisible;
    shown.reverse = look.reverse && traits.reverse;
    return shown;
}

// ---------------------------------------------------------------- libvterm

static int on_property(VTermProp property, VTermValue* value, void* user)
{
    auto* terminal = static_cast<ReferenceTerminal*>(user);
    // libvterm reports other properties here too; only the cursor's visibility has to be
    // remembered, for compare_screen.
    if (property == VTERM_PROP_CURSORVISIBLE)
        terminal->cursor_shows = value->boolean != 0;
    return 1;
}

static const VTermScreenCallbacks screen_callbacks = {
    nullptr, nullptr, nullptr, on_property, nullptr, nullptr, nullptr, nullptr,
};

static void on_output(const char* bytes, size_t length, void* user)
{
    static_cast<std::string*>(user)->append(bytes, length);
}

// The model takes both markers out of the stream in take_token, so libvterm never sees them. The
// closing BEL is what lets token_length find their end.
static const char MARKER_START[] = "\033]7727;sync;";
static const char SIZE_MARKER_START[] = "\033]7727;size;";

// The number tells one marker from another in the stream, but the model only counts markers and
// does not read it.
std::string sync_marker(int number)
{
    return MARKER_START + std::to_string(number) + "\007";
}

// Carries a resize inside the output, so that what was written before it is drawn at the old size
// and what follows at the new one.
std::string size_marker(int rows, int columns)
{
    return SIZE_MARKER_START + std::to_string(rows) + ";" + std::to_string(columns) + "\007";
}

// Starts a new libvterm and resets the whole model. libvterm keeps the address of terminal and of
// its answers, so the struct must stay where it is until reference_close. A vt still open is not
// freed here.
void reference_open(ReferenceTerminal* terminal, const EntryTraits& traits, int rows, int columns, bool utf8)
{
    terminal->vt = vterm_new(rows, columns);
    // Every character reaches libvterm as UTF-8: the model below decodes
    // the locale's bytes and the line-drawing set itself.
    vterm_set_utf8(terminal->vt, 1);
    terminal->screen = vterm_obtain_screen(terminal->vt);
    vterm_screen_set_callbacks(terminal->screen, &screen_callbacks, terminal);
    terminal->answers.clear();
    vterm_output_set_callback(terminal->vt, on_output, &terminal->answers);
    vterm_screen_enable_altscreen(terminal->screen, 1);
    // The screen layer has to be reset before its first use. It comes before the fields below are
    // set, since a reset may itself report the cursor through on_property.
    vterm_screen_reset(terminal->screen, 1);
    terminal->rows = rows;
    terminal->columns = columns;
    terminal->utf8 = utf8;
    terminal->traits = traits;
    terminal->pending.clear();
    terminal->g0_lines = terminal->g1_lines = terminal->shifted = terminal->font_lines = false;
    terminal->cursor_shows = true;
    terminal->markers = 0;
    terminal->faults.clear();
    terminal->inserted_fault.clear();
}

void reference_close(ReferenceTerminal* terminal)
{
    if (terminal->vt != nullptr)
        vterm_free(terminal->vt);
    // Null makes a second close harmless. The screen belongs to the vt and has gone with it.
    terminal->vt = nullptr;
}

void reference_resize(ReferenceTerminal* terminal, int rows, int columns)
{
    // rows and columns repeat libvterm's size for write_character and compare_screen, so the three
    // must change together.
    vterm_set_size(terminal->vt, rows, columns);
    terminal->rows = rows;
    terminal->columns = columns;
}

static void to_vterm(ReferenceTerminal* terminal, const std::string& bytes)
{
    vterm_input_write(terminal->vt, bytes.data(), bytes.size());
}

// Returns the bytes the terminal would send for the key. libvterm encodes them by the modes the
// program has set, so an arrow may come out in its application form, and they arrive through
// on_output.
std::string reference_key(ReferenceTerminal* terminal, TypedKey key)
{
    // Indexed by the value of TypedKey, so the order here must follow that enum.
    static const VTermKey keys[] = {VTERM_KEY_DOWN, VTERM_KEY_UP, VTERM_KEY_ENTER, VTERM_KEY_ESCAPE};
    vterm_keyboard_key(terminal->vt, keys[static_cast<int>(key)], VTERM_MOD_NONE);
    std::string typed = terminal->answers;
    terminal->answers.clear();
    return typed;
}

void reference_cursor(const ReferenceTerminal& terminal, int* row, int* column)
{
    VTermPos position;
    vterm_state_get_cursorpos(vterm_obtain_state(terminal.vt), &position);
    *row = position.row;
    *column = position.col;
}

static void note_fault(ReferenceTerminal* terminal, const std::string& what)
{
    // The length is tested before adding, so the last fault is kept whole and the text may run
    // past 600 by one line.
    if (terminal->faults.size() < 600)
        terminal->faults += what + "\n";
}

// A blank inserted and never covered: its fault stands.
static void take_inserted_fault(ReferenceTerminal* terminal)
{
    if (!terminal->inserted_fault.empty())
        note_fault(terminal, terminal->inserted_fault);
    terminal->inserted_fault.clear();
}

// An SGR: the line-drawing font (10, 11, and a reset), and the colon form
// of a colour read as its semicolon form.
static std::string read_sgr(ReferenceTerminal* terminal, std::string body)
{
    size_t at;
    // Doubled colons go first, or the empty field would become a parameter of its own and shift
    // the colours: 38:2::170:85:0 turns into 38:2:170:85:0 and then 38;2;170;85;0.
    while ((at = body.find("::")) != std::string::npos)
        body.erase(at, 1);
    for (char& c : body) {
        if (c == ':')
            c = ';';
    }
    std::string parameter;
    // The loop runs one step past the end to handle the last parameter. This also gives an empty
    // body, as in ESC[m, its one empty parameter, which means a reset.
    for (size_t i = 0; i <= body.size(); ++i) {
        if (i < body.size() && body[i] != ';') {
            parameter += body[i];
            continue;
        }
        if (parameter.empty() || parameter == "0" || parameter == "10")
            terminal->font_lines = false;
        else if (parameter == "11")
            terminal->font_lines = true;
        parameter.clear();
    }
    return body;
}

// An erase: libvterm paints it in the current background and attributes,
// as only a terminal with bce does, and no terminal agrees on reverse.
static void check_erase(ReferenceTerminal* terminal, const std::string& sequence)
{
    VTermState* state = vterm_obtain_state(terminal->vt);
    VTermValue reverse, background;
    vterm_state_get_penattr(state, VTERM_ATTR_REVERSE, &reverse);
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &background);
    int row, column;
    reference_cursor(*terminal, &row, &column);
    std::string where = " at row " + std::to_string(row) + " column " + std::to_string(column);
    // The ESC byte is spelled out so that printing a fault does not send the sequence to the
    // tester's own terminal.
    std::string printable = "ESC" + sequence.substr(1);
    std::string fault;
    if (reverse.boolean)
        fault = "erase " + printable + " in reverse" + where;
    else if (!terminal->traits.erase_paints && !VTERM_COLOR_IS_DEFAULT_BG(&background.color))
        fault = "erase " + printable + " under a background on an entry without bce" + where;
    if (fault.empty())
        return;
    // A blank inserted to place a cell (the bottom-right one of an entry
    // that wraps at once) is covered by the character written next.
    if (sequence.back() == '@') {
        take_inserted_fault(terminal);
        terminal->inserted_fault = fault;
        terminal->inserted_row = row;
        terminal->inserted_column = column;
    } else {
        note_fault(terminal, fault);
    }
}

static std::string utf8_of(char32_t code_point)
{
    char bytes[4];
    int length = utf8_encode(code_point, bytes);
    return std::string(bytes, static_cast<size_t>(length));
}

// A character written: as the line-drawing set in use shows it, and on an
// entry that wraps at once, the move to the next line its last column makes.
static void write_character(ReferenceTerminal* terminal, char32_t code_point)
{
    // Shift out selects G1 and shift in G0; each counts only if it was designated as the
    // line-drawing set. The SGR 11 font is tested first and wins over both.
    bool lines = terminal->shifted ? terminal->g1_lines : terminal->g0_lines;
    if (terminal->font_lines && code_point >= 0x20 && code_point < 0x100)
        code_point = CP437_GLYPHS[code_point];
    else if (lines && code_point < 0x80 && line_set_glyph(static_cast<unsigned char>(code_point)) != 0)
        code_point = line_set_glyph(static_cast<unsigned char>(code_point));
    int row, column;
    // Read before the character is written, because writing moves the cursor and both tests below
    // need the cell it went to.
    reference_cursor(*terminal, &row, &column);
    if (row == terminal->inserted_row && column == terminal->inserted_column)
        terminal->inserted_fault.clear();
    // If the fault is still there, the character went to some other cell and the blank was left
    // showing.
    take_inserted_fault(terminal);
    to_vterm(terminal, utf8_of(code_point));
    // libvterm itself waits at the last column as an xenl terminal does, so the move is made for
    // it. At 80 columns a character at column 79 leaves the cursor at column 0 of the next row,
    // and on the bottom row the screen scrolls.
    if (terminal->traits.wraps_at_once && column == terminal->columns - 1)
        to_vterm(terminal, "\r\n");
}

// The length of the sequence or character at the start of bytes (size of
// them), 0 when it is not complete yet.
static size_t token_length(const char* bytes, size_t size, bool utf8)
{
    unsigned char first = static_cast<unsigned char>(bytes[0]);
    if (first == 0x1B) {
        if (size < 2)
            return 0;
        if (bytes[1] == '[') {
            // A CSI sequence ends at its first byte from 0x40 to 0x7E: ESC[1;31m ends at the m and
            // has length 7.
            for (size_t i = 2; i < size; ++i) {
                if (bytes[i] >= 0x40 && bytes[i] <= 0x7E)
                    return i + 1;
            }
            return 0;
        }
        if (bytes[1] == ']') {
            for (size_t i = 2; i < size; ++i) {
                if (bytes[i] == '\007')
                    return i + 1;
                // An ESC that is the last byte so far may be half of the closing ESC backslash, so
                // the sequence counts as incomplete and waits.
                if (bytes[i] == '\033' && i + 1 < size && bytes[i + 1] == '\\')
                    return i + 2;
            }
            return 0;
        }
        // Intermediate bytes and then one final byte: ESC ( 0 has one intermediate and gives 3,
        // ESC c has none and gives 2.
        size_t i = 1;
        while (i < size && bytes[i] >= 0x20 && bytes[i] <= 0x2F)
            ++i;
        return i < size ? i + 1 : 0;
    }
    if (first < 0x80 || !utf8)
        return 1;
    // The lead byte alone decides the length. A stray continuation byte counts as one character,
    // and take_token shows what does not decode as 0xFFFD.
    size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    return size >= length ? length : 0;
}

// Carries out one whole token from token_length. Font, character set and marker tokens change the
// model, and the rest goes on to libvterm. The order of the branches matters, as the plain ESC
// case would also catch the CSI, OSC and designation cases above it.
static void take_token(ReferenceTerminal* terminal, const std::string& token)
{
    unsigned char first = static_cast<unsigned char>(token[0]);
    if (first == 0x1B && token.size() >= 2 && token[1] == '[') {
        char final = token.back();
        bool private_mode = token.size() > 2 && (token[2] == '?' || token[2] == '>');
        if (final == 'm' && !private_mode) {
            to_vterm(terminal, "\033[" + read_sgr(terminal, token.substr(2, token.size() - 3)) + "m");
            return;
        }
        // The sequences that leave blanks behind, by erasing, inserting or deleting. They are
        // checked before libvterm gets them, while the cursor and the colours are still those the
        // sequence acts on.
        if (!private_mode && std::strchr("KXJ@LMP", final) != nullptr)
            check_erase(terminal, token);
        to_vterm(terminal, token);
    } else if (first == 0x1B && token.size() >= 2 && token[1] == ']') {
        int rows = 0, columns = 0;
        if (token.compare(0, sizeof MARKER_START - 1, MARKER_START) == 0) {
            // At a marker the screen is about to be compared, so a blank not covered by now counts
            // as a fault.
            take_inserted_fault(terminal);
            ++terminal->markers;
        }
        else if (token.compare(0, sizeof SIZE_MARKER_START - 1, SIZE_MARKER_START) == 0 &&
                 std::sscanf(token.c_str() + sizeof SIZE_MARKER_START - 1, "%d;%d", &rows, &columns) == 2)
            reference_resize(terminal, rows, columns);
        else
            to_vterm(terminal, token);
    } else if (first == 0x1B && token.size() == 3 && (token[1] == '(' || token[1] == ')')) {
        (token[1] == '(' ? terminal->g0_lines : terminal->g1_lines) = token[2] == '0';
    } else if (first == 0x1B) {
        // A full reset puts libvterm's own state back, and the character sets and font kept here
        // must follow.
        if (token == "\033c")
            terminal->g0_lines = terminal->g1_lines = terminal->shifted = terminal->font_lines = false;
        to_vterm(terminal, token);
    } else if (first == 0x0E || first == 0x0F) {
        terminal->shifted = first == 0x0E;
    } else if (first < 0x20 || first == 0x7F) {
        to_vterm(terminal, token);
    } else if (terminal->utf8) {
        char32_t code_point = 0xFFFD;
        if (utf8_decode(reinterpret_cast<const unsigned char*>(token.data()), static_cast<int>(token.size()),
                        &code_point) <= 0)
            code_point = 0xFFFD;
        write_character(terminal, code_point);
    } else {
        write_character(terminal, first);
    }
}

// Takes output cut at any point: a sequence split between two reads stays in pending until its
// rest arrives. It stops right after one marker and returns true, so the screen can be compared as
// it stood there; bytes after the marker wait for the next call.
bool reference_feed(ReferenceTerminal* terminal, const char* bytes, size_t length)
{
    terminal->pending.append(bytes, length);
    size_t at = 0;
    int markers = terminal->markers;
    while (at < terminal->pending.size() && terminal->markers == markers) {
        size_t size = token_length(terminal->pending.data() + at, terminal->pending.size() - at, terminal->utf8);
        if (size == 0)
            break;
        take_token(terminal, terminal->pending.substr(at, size));
        at += size;
    }
    terminal->pending.erase(0, at);
    return terminal->markers != markers;
}

// ---------------------------------------------------------------- cells

// The sixteen colours of the PC's colour text mode, in ANSI order, as a
// direct-colour terminal is given them.
static const unsigned int PC_RGB[16] = {0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA,
                                        0x00AAAA, 0xAAAAAA, 0x555555, 0xFF5555, 0x55FF55, 0xFFFF55,
                                        0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};

// A colour as an ANSI number, -1 the terminal's own; an RGB colour not of
// the sixteen as 0x1000000 and its value.
static int colour_number(const VTermColor& colour, bool foreground)
{
    // Tested first because libvterm's default colours also hold a value, which would otherwise be
    // taken for a colour the program had set.
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour))
        return -1;
    if (VTERM_COLOR_IS_INDEXED(&colour))
        return colour.indexed.idx;
    unsigned int rgb = (unsigned int)colour.rgb.red << 16 | (unsigned int)colour.rgb.green << 8 | colour.rgb.blue;
    for (int i = 0; i < 16; ++i) {
        // An RGB colour of the sixteen gets its ANSI number, so direct-colour entries compare like
        // the others: 0xAA5500 gives 3.
        if (PC_RGB[i] == rgb)
            return i;
    }
    // The added bit keeps these apart from palette numbers: 0x000005 becomes 0x1000005 and not
    // colour 5. describe takes it off again.
    return static_cast<int>(0x1000000 | rgb);
}

ShownCell reference_cell(const ReferenceTerminal& terminal, int row, int column)
{
    VTermScreenCell cell;
    VTermPos position = {row, column};
    vterm_screen_get_cell(terminal.screen, position, &cell);
    ShownCell shown;
    // libvterm gives 0 for a cell nothing was written to; it looks like a space, so both compare
    // as one.
    shown.character = cell.chars[0] == 0 ? U' ' : cell.chars[0];
    shown.foreground = colour_number(cell.fg, true);
    shown.background = colour_number(cell.bg, false);
    shown.bold = cell.attrs.bold;
    shown.blink = cell.attrs.blink;
    shown.reverse = cell.attrs.reverse;
    return shown;
}

std::string reference_row_text(const ReferenceTerminal& terminal, int row)
{
    std::string text;
    for (int column = 0; column < terminal.columns; ++column)
        text += utf8_of(reference_cell(terminal, row, column).character);
    return text;
}

static std::string describe(const ShownCell& cell)
{
    auto colour = [](int number) {
        char name[16];
        std::snprintf(name, sizeof name, number >= 0x1000000 ? "#%06x" : "%d",
                      number >= 0x1000000 ? number & 0xFFFFFF : number);
        return std::string(name);
    };
    char text[96];
    std::snprintf(text, sizeof text, "U+%04X fg %s bg %s%s%s%s", static_cast<unsigned>(cell.character),
                  colour(cell.foreground).c_str(), colour(cell.background).c_str(), cell.bold ? " bold" : "", cell.blink ? " blink" : "",
                  cell.reverse ? " reverse" : "");
    return text;
}

// Whether a player sees the same: a blank (a space, not in reverse) shows
// only its background.
static bool looks_same(const ShownCell& shown, const ShownCell& meant)
{
    // Decided by the meant cell, so the device may leave any foreground, bold or blink on a blank.
    // A space in reverse shows its foreground and is compared in full.
    bool blank = meant.character == U' ' && !meant.reverse;
    if (blank)
        return shown.character == U' ' && !shown.reverse && shown.background == meant.background;
    return shown.character == meant.character && shown.foreground == meant.foreground &&
           shown.background == meant.background && shown.bold == meant.bold && shown.blink == meant.blink &&
           shown.reverse == meant.reverse;
}

static bool screen_is_blank(const unsigned char* cells)
{
    for (int offset = 0; offset < SCREEN_BYTES; offset += 2) {
        // Characters 0 and space both count as blank, but a single attribute other than 0x07 makes
        // the screen one that has to be drawn.
        if ((cells[offset] != ' ' && cells[offset] != 0) || cells[offset + 1] != 0x07)
            return false;
    }
    return true;
}

// Compares every cell of the terminal, margins included, then the cursor's place and visibility.
// An empty result means that all of it matches.
std::string compare_screen(const ReferenceTerminal& terminal, const MeantScreen& meant)
{
    // The screen is centred, and an odd row or column left over goes to the bottom or right: 28
    // rows for a 25-row screen give 1 above and 2 below.
    int top = (terminal.rows - SCREEN_ROWS) / 2;
    int left = (terminal.columns - SCREEN_COLUMNS) / 2;
    // A screen wholly blank in 0x07 (a game's first) is the terminal's own
    // clear, the cursor at its top left.
    bool own_clear = screen_is_blank(meant.cells);
    const ShownCell margin = {U' ', -1, -1, false, false, false};
    std::string report;
    int differing = 0;
    for (int row = 0; row < terminal.rows; ++row) {
        for (int column = 0; column < terminal.columns; ++column) {
            int y = row - top, x = column - left;
            bool inside = !own_clear && y >= 0 && y < SCREEN_ROWS && x >= 0 && x < SCREEN_COLUMNS;
            ShownCell want =
                inside ? meant_cell(terminal.traits, terminal.utf8, meant.cells + (y * SCREEN_COLUMNS + x) * 2) : margin;
            ShownCell shown = reference_cell(terminal, row, column);
            if (looks_same(shown, want))
                continue;
            // Six cells are described, but all are counted, so a wholly wrong screen gives six
            // lines and a total.
            if (++differing <= 6) {
                report += "terminal row " + std::to_string(row) + " column " + std::to_string(column) +
                          (inside ? "" : " (margin)") + ": shows " + describe(shown) + ", meant " + describe(want) +
                          "\n";
            }
        }
    }
    if (differing > 6)
        report += std::to_string(differing) + " cells differ in all\n";
    int row, column;
    reference_cursor(terminal, &row, &column);
    int want_row = own_clear ? 0 : top + meant.cursor_row;
    int want_column = own_clear ? 0 : left + meant.cursor_column;
    if (row != want_row || column != want_column) {
        report += "cursor at row " + std::to_string(row) + " column " + std::to_string(column) + ", meant row " +
                  std::to_string(want_row) + " column " + std::to_string(want_column) + "\n";
    }
    // An entry without civis cannot hide its cursor, so there it is expected to show even when the
    // game wants none.
    bool want_visible = meant.cursor_wanted || !terminal.traits.can_hide_cursor;
    if (terminal.cursor_shows != want_visible)
        report += std::string("cursor ") + (terminal.cursor_shows ? "shown" : "hidden") + ", meant " +
                  (want_visible ? "shown" : "hidden") + "\n";
    return report;
}

// Feeds the model with one read from the pty's master side. Returns 1 when a marker was reached, 0
// when there was output without one, and -1 on a timeout, an error or the end of the output.
int reference_read(ReferenceTerminal* terminal, int master, int timeout_ms)
{
    for (;;) {
        struct pollfd ready = {master, POLLIN, 0};
        if (poll(&ready, 1, timeout_ms) <= 0)
            return -1;
        char bytes[4096];
        ssize_t got = read(master, bytes, sizeof bytes);
        // A read broken off by a signal is tried again from the poll, with the full timeout.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return -1;
        bool marked = reference_feed(terminal, bytes, static_cast<size_t>(got));
        // The answers to what the device asks the terminal.
        if (!terminal->answers.empty() && write(master, terminal->answers.data(), terminal->answers.size()) > 0)
            terminal->answers.clear();
        return marked ? 1 : 0;
    }
}

}  // namespace varn
