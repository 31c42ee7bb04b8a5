// The terminal device's screen: ScreenBuffer encoded into the terminal's own
// bytes over its terminfo description, cell by cell, in its colours and
// character set, centred in a larger terminal and replaced by a notice in a
// smaller one.
//
// The device keeps what the terminal shows (shown[]) and the terminal's
// state between updates: where its cursor stands, its current attributes,
// whether its line-drawing set is in use. An update sends only the cells that
// changed, in screen order, each run of them reached by the cheapest cursor
// move the terminal has, each change of attributes as one SGR carrying only
// what changed; it goes out as one write from one buffer.
#include <varn/console/colours.h>
#include <varn/console/cp437.h>
#include <varn/console/device.h>
#include <varn/console/tty.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Last: its capability macros (restore_cursor among them) would shadow the
// console's names.
#include <term.h>

// ---------------------------------------------------------------- output

// Everything an update sends, gathered for one write. A full screen with an
// attribute change at every cell stays well inside it; only the too-small
// notice of a terminal of absurd size could fill it, and then it is written
// out in parts.
constexpr int OUTPUT_SIZE = 65536;

static struct {
    char bytes[OUTPUT_SIZE];
    int length;
} output;

void flush_output()
{
    int done = 0;
    while (done < output.length) {
        ssize_t wrote = write(STDOUT_FILENO, output.bytes + done, static_cast<size_t>(output.length - done));
        if (wrote > 0) {
            done += static_cast<int>(wrote);
            continue;
        }
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0 && errno == EAGAIN) {
            // Left non-blocking by another program: wait for room.
            struct pollfd out = {STDOUT_FILENO, POLLOUT, 0};
            if (poll(&out, 1, 1000) > 0)
                continue;
        }
        // The terminal has gone (the wait for input learns of it) or takes
        // nothing: what is left cannot be delivered.
        break;
    }
    output.length = 0;
}

static void put_bytes(const char* bytes, int length)
{
    if (output.length + length > OUTPUT_SIZE)
        flush_output();
    std::memcpy(output.bytes + output.length, bytes, static_cast<size_t>(length));
    output.length += length;
}

// tputs' output routine, the one function the terminfo library calls back:
// it is how padding reaches the terminals that need it.
static int put_byte(int byte)
{
    char c = static_cast<char>(byte);
    put_bytes(&c, 1);
    return byte;
}

// Whether the terminal has flow control (xon), which makes padding other
// than the mandatory ("$<5/>") needless: the terminal holds the line while
// it is busy.
static bool flow_control;

void send(const char* terminfo_string)
{
    if (terminfo_string == nullptr)
        return;
    char unpadded[256];
    if (flow_control && std::strstr(terminfo_string, "$<") != nullptr &&
        without_padding(terminfo_string, unpadded, sizeof unpadded, true) >= 0)
        terminfo_string = unpadded;
    tputs(terminfo_string, 1, put_byte);
}

void send_capability(const char* name)
{
    send(capability(name));
}

int without_padding(const char* value, char* to, int capacity, bool keep_mandatory)
{
    int length = 0;
    for (const char* c = value; *c != 0; ++c) {
        if (c[0] == '$' && c[1] == '<') {
            const char* end = std::strchr(c, '>');
            bool mandatory = end != nullptr && std::memchr(c, '/', static_cast<size_t>(end - c)) != nullptr;
            if (end != nullptr && !(keep_mandatory && mandatory)) {
                c = end;
                continue;
            }
        }
        if (to != nullptr) {
            if (length + 1 >= capacity)
                return -1;
            to[length] = *c;
        }
        ++length;
    }
    if (to != nullptr)
        to[length] = 0;
    return length;
}

// The bytes a terminfo string puts on the line: its length without padding,
// which the library turns into delays or filler of its own.
static int sent_length(const char* value)
{
    return value == nullptr ? INT_MAX / 4 : without_padding(value, nullptr, 0, false);
}

// ---------------------------------------------------------------- capabilities

// A string of SGR parameters ("1", "38;5;9"), the part a plain ANSI string
// puts between "ESC [" and "m".
constexpr int PARAMETER_SIZE = 16;
struct Parameters {
    char text[PARAMETER_SIZE];
};

// The terminal's strings the encoder uses, looked up once.
static struct {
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
    bool erase_paints;            // bce: an erase paints the current background
    bool wraps_at_once;           // am without xenl: the last column moves the cursor on
    bool sgr0_ends_line_set;      // the terminal's sgr0 also leaves the line-drawing set
    bool plain_sgr;               // setaf, setab, bold, blink, rev, sgr0 are plain ANSI SGR
    bool plain_default_colours;   // op is plain ANSI ("39;49"): each colour to its default alone
    Parameters foreground[16];    // the plain parameters of each foreground colour
    Parameters background[8];     // and of each background colour
} caps;

// The parameters of a string of the form ESC [ digits-and-semicolons m, with
// padding and character-set selections (SI, ESC ( B) around it ignored:
// false for anything else.
static bool plain_parameters(const char* value, Parameters* parameters)
{
    if (value == nullptr)
        return false;
    bool found = false;
    int length = 0;
    for (const char* c = value; *c != 0;) {
        if (c[0] == '$' && c[1] == '<' && std::strchr(c, '>') != nullptr) {
            c = std::strchr(c, '>') + 1;
        } else if (c[0] == '\017') {
            ++c;
        } else if (c[0] == '\033' && c[1] == '(' && c[2] == 'B') {
            c += 3;
        } else if (c[0] == '\033' && c[1] == '[' && !found) {
            c += 2;
            while ((*c >= '0' && *c <= '9') || *c == ';') {
                if (length + 1 >= PARAMETER_SIZE)
                    return false;
                parameters->text[length++] = *c++;
            }
            if (*c != 'm')
                return false;
            ++c;
            found = true;
        } else {
            return false;
        }
    }
    parameters->text[length] = 0;
    return found;
}

static bool plain_colour(const char* value, int colour, Parameters* parameters)
{
    return value != nullptr && plain_parameters(tiparm(value, colour), parameters);
}

// Whether padding in the terminal's strings may be left out: it has
// flow control (xon), or the strings carry none.
static bool padding_free(const char* value)
{
    return value == nullptr || std::strstr(value, "$<") == nullptr || tigetflag("xon") > 0;
}

// Whether an attribute's string is absent or the plain SGR of parameter.
static bool plain_switch(const char* value, const char* parameter)
{
    Parameters on;
    return value == nullptr || (plain_parameters(value, &on) && padding_free(value) && std::strcmp(on.text, parameter) == 0);
}

static void look_up_capabilities()
{
    caps.cup = capability("cup");
    caps.cuf = capability("cuf");
    caps.cuf1 = capability("cuf1");
    caps.cub = capability("cub");
    caps.cub1 = capability("cub1");
    caps.cud = capability("cud");
    caps.cud1 = capability("cud1");
    caps.cuu = capability("cuu");
    caps.cuu1 = capability("cuu1");
    caps.cr = capability("cr");
    caps.hpa = capability("hpa");
    caps.vpa = capability("vpa");
    caps.ech = capability("ech");
    caps.el = capability("el");
    caps.clear = capability("clear");
    caps.sgr0 = capability("sgr0");
    caps.op = capability("op");
    caps.setaf = capability("setaf");
    caps.setab = capability("setab");
    caps.bold = capability("bold");
    caps.blink = capability("blink");
    caps.rev = capability("rev");
    caps.smacs = capability("smacs");
    caps.rmacs = capability("rmacs");
    caps.civis = capability("civis");
    caps.cnorm = capability("cnorm");
    caps.home = capability("home");
    caps.erase_paints = tigetflag("bce") > 0;
    flow_control = tigetflag("xon") > 0;
    caps.wraps_at_once = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
    caps.sgr0_ends_line_set =
        caps.sgr0 != nullptr && (std::strchr(caps.sgr0, '\017') != nullptr || std::strstr(caps.sgr0, "\033(B"));
    Parameters reset;
    caps.plain_sgr = plain_parameters(caps.sgr0, &reset) && (reset.text[0] == 0 || std::strcmp(reset.text, "0") == 0) &&
                     padding_free(caps.sgr0) && plain_switch(caps.bold, "1") && plain_switch(caps.blink, "5") &&
                     plain_switch(caps.rev, "7");
    for (int colour = 0; colour < 16 && caps.plain_sgr && tty.colours > 0; ++colour) {
        if (colour < tty.colours)
            caps.plain_sgr = plain_colour(caps.setaf, colour, &caps.foreground[colour]);
        if (colour < 8 && caps.plain_sgr)
            caps.plain_sgr = plain_colour(caps.setab, colour, &caps.background[colour]);
    }
    Parameters defaults;
    caps.plain_default_colours = plain_parameters(caps.op, &defaults) && std::strcmp(defaults.text, "39;49") == 0;
}

// ---------------------------------------------------------------- colours

void set_up_colours()
{
    // NO_COLOR set and not empty: the screen as on a monochrome terminal,
    // the convention terminal programs follow.
    const char* no_colour = std::getenv("NO_COLOR");
    int colours = tigetnum("colors");
    bool settable = capability("setaf") != nullptr && capability("setab") != nullptr;
    if ((no_colour != nullptr && *no_colour != 0) || !settable)
        tty.colours = 0;
    else
        tty.colours = colours >= 16 ? 16 : colours >= 8 ? 8 : 0;
    look_up_capabilities();
}

// The terminal's attributes: colours as ANSI numbers (-1 the terminal's own),
// bold, blink and reverse.
struct Pen {
    int foreground;
    int background;
    bool bold;
    bool blink;
    bool reverse;
};

static const Pen TERMINAL_PEN = {-1, -1, false, false, false};

static bool same_pen(const Pen& a, const Pen& b)
{
    return a.foreground == b.foreground && a.background == b.background && a.bold == b.bold && a.blink == b.blink &&
           a.reverse == b.reverse;
}

// The pen of an attribute byte, and whether its text shows at all.
static Pen cell_pen(unsigned char attribute, bool* invisible)
{
    CellColours look = cell_colours(attribute, tty.colours);
    Pen pen = {look.foreground, look.background, look.bold, look.blink, look.reverse};
    if (tty.colours == 0)
        pen.foreground = pen.background = -1;
    *invisible = look.invisible;
    if (look.invisible) {
        // Only the background shows (without colours, only reverse video).
        pen.bold = pen.blink = false;
        if (tty.colours > 0)
            pen.foreground = (look.background + 7) % 8;
    }
    return pen;
}

// ---------------------------------------------------------------- glyphs

// How each code page 437 byte is drawn: its bytes in the locale's character
// set, or a character of the terminal's line-drawing set.
static struct {
    char bytes[256][MB_LEN_MAX];
    unsigned char length[256];
    bool line_set[256];  // bytes[] is a character of the line-drawing set
} glyphs;

// Whether the locale's character set has the character.
static bool locale_has(wchar_t character)
{
    if (tty.utf8)
        return true;
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    return std::wcrtomb(bytes, character, &state) != static_cast<size_t>(-1);
}

// The VT100 line-drawing character of a line or block glyph (the name
// terminfo's acsc maps to the terminal's own), or 0; double and mixed lines
// take the single ones.
static char line_drawing(char16_t glyph)
{
    switch (glyph) {
    case 0x2500: case 0x2550:
        return 'q';
    case 0x2502: case 0x2551:
        return 'x';
    case 0x250C: case 0x2552: case 0x2553: case 0x2554:
        return 'l';
    case 0x2510: case 0x2555: case 0x2556: case 0x2557:
        return 'k';
    case 0x2514: case 0x2558: case 0x2559: case 0x255A:
        return 'm';
    case 0x2518: case 0x255B: case 0x255C: case 0x255D:
        return 'j';
    case 0x251C: case 0x255E: case 0x255F: case 0x2560:
        return 't';
    case 0x2524: case 0x2561: case 0x2562: case 0x2563:
        return 'u';
    case 0x252C: case 0x2564: case 0x2565: case 0x2566:
        return 'w';
    case 0x2534: case 0x2567: case 0x2568: case 0x2569:
        return 'v';
    case 0x253C: case 0x256A: case 0x256B: case 0x256C:
        return 'n';
    case 0x2588:
        return '0';
    case 0x2591: case 0x2592: case 0x2593:
        return 'a';
    default:
        return 0;
    }
}

// The terminal's character for a VT100 line-drawing one, from acsc, or 0.
static char terminal_line_character(char vt100)
{
    const char* map = capability("acsc");
    if (map == nullptr || caps.smacs == nullptr || caps.rmacs == nullptr)
        return 0;
    for (const char* c = map; c[0] != 0 && c[1] != 0; c += 2) {
        if (c[0] == vt100)
            return c[1];
    }
    return 0;
}

void set_up_glyphs()
{
    // The locale decides: UTF-8 gets the glyphs; any other character set
    // gets lines and blocks from the terminal's own line-drawing set, the
    // characters it has, and stand-ins for the rest.
    const char* codeset = nl_langinfo(CODESET);
    tty.utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
    for (int byte = 0; byte < 256; ++byte) {
        char16_t glyph = CP437_GLYPHS[byte];
        char line = tty.utf8 ? 0 : terminal_line_character(line_drawing(glyph));
        glyphs.line_set[byte] = line != 0;
        if (line != 0) {
            glyphs.bytes[byte][0] = line;
            glyphs.length[byte] = 1;
        } else if (tty.utf8) {
            glyphs.length[byte] = static_cast<unsigned char>(utf8_encode(glyph, glyphs.bytes[byte]));
        } else {
            std::mbstate_t state{};
            size_t length = locale_has(glyph) ? std::wcrtomb(glyphs.bytes[byte], glyph, &state) : 0;
            if (length == 0 || length == static_cast<size_t>(-1)) {
                glyphs.bytes[byte][0] = CP437_STAND_INS[byte];
                length = 1;
            }
            glyphs.length[byte] = static_cast<unsigned char>(length);
        }
    }
}

// ---------------------------------------------------------------- the terminal's state

// What the terminal is known to be showing and doing, kept between updates.
static struct {
    bool pen_known;   // pen is the terminal's current attributes
    Pen pen;
    bool line_set_known;
    bool line_set;    // the line-drawing set is selected
    int row;          // the cursor, in terminal rows and columns; -1 unknown
    int column;       // -1 also after the last column, where the next cell wraps
    bool blank_shown; // the screen shows as the terminal's own clear
} term;

void forget_terminal_state()
{
    term.pen_known = false;
    term.line_set_known = false;
    term.row = term.column = -1;
}

static void append(char* to, int* length, int capacity, const char* value)
{
    if (value == nullptr)
        return;
    int size = static_cast<int>(std::strlen(value));
    if (*length + size >= capacity)
        return;
    std::memcpy(to + *length, value, static_cast<size_t>(size));
    *length += size;
    to[*length] = 0;
}

// Adds one parameter to an SGR being built in text (64 bytes).
static void add_parameter(char* text, int* length, const char* value)
{
    if (*length > 2)
        append(text, length, 64, ";");
    append(text, length, 64, value);
}

// Sets the terminal's attributes to pen, the shortest way the terminal
// allows: one SGR of only what changed where its strings are plain ANSI.
static void set_pen(const Pen& pen)
{
    if (term.pen_known && same_pen(term.pen, pen))
        return;
    const Pen& now = term.pen;
    bool reset = !term.pen_known || (now.bold && !pen.bold) || (now.blink && !pen.blink) ||
                 (now.reverse && !pen.reverse);
    bool fore_default = pen.foreground < 0 && (reset || now.foreground >= 0);
    bool back_default = pen.background < 0 && (reset || now.background >= 0);
    if (caps.plain_sgr) {
        // A colour to the terminal's own alone where op is plain, else all
        // from a reset.
        if ((fore_default || back_default) && !caps.plain_default_colours)
            reset = true;
        char text[64] = "\033[";
        int length = 2;
        if (reset)
            add_parameter(text, &length, "0");
        // Only what the terminal has: an attribute its entry lacks is left out.
        if (pen.bold && caps.bold != nullptr && (reset || !now.bold))
            add_parameter(text, &length, "1");
        if (pen.blink && caps.blink != nullptr && (reset || !now.blink))
            add_parameter(text, &length, "5");
        if (pen.reverse && caps.rev != nullptr && (reset || !now.reverse))
            add_parameter(text, &length, "7");
        if (pen.foreground >= 0 && (reset || now.foreground != pen.foreground))
            add_parameter(text, &length, caps.foreground[pen.foreground].text);
        else if (pen.foreground < 0 && !reset && now.foreground >= 0)
            add_parameter(text, &length, "39");
        if (pen.background >= 0 && (reset || now.background != pen.background))
            add_parameter(text, &length, caps.background[pen.background].text);
        else if (pen.background < 0 && !reset && now.background >= 0)
            add_parameter(text, &length, "49");
        // Nothing to say (only an attribute the terminal lacks changed):
        // "ESC [ m" would be a reset.
        if (length > 2) {
            append(text, &length, sizeof text, "m");
            put_bytes(text, length);
        }
    } else {
        // The terminal's own strings as they stand: from its sgr0 whenever
        // anything goes off.
        if ((fore_default || back_default) && caps.op == nullptr)
            reset = true;
        if (reset) {
            send(caps.sgr0);
            if (caps.sgr0_ends_line_set)
                term.line_set = false;
        } else if (fore_default || back_default) {
            send(caps.op);
        }
        bool colours_reset = reset || fore_default || back_default;
        if (pen.bold && (reset || !now.bold))
            send(caps.bold);
        if (pen.blink && (reset || !now.blink))
            send(caps.blink);
        if (pen.reverse && (reset || !now.reverse))
            send(caps.rev);
        if (pen.foreground >= 0 && (colours_reset || now.foreground != pen.foreground))
            send(tiparm(caps.setaf, pen.foreground));
        if (pen.background >= 0 && (colours_reset || now.background != pen.background))
            send(tiparm(caps.setab, pen.background));
    }
    term.pen = pen;
    term.pen_known = true;
}

static void set_line_set(bool on)
{
    if (term.line_set_known && term.line_set == on)
        return;
    send(on ? caps.smacs : caps.rmacs);
    term.line_set = on;
    term.line_set_known = true;
}

// Puts the terminal's own attributes and the normal character set back, for
// whatever comes after the screen (a child, a stop, the shell).
void set_terminal_pen()
{
    set_pen(TERMINAL_PEN);
    if (!tty.utf8 && caps.rmacs != nullptr)
        set_line_set(false);
}

// ---------------------------------------------------------------- looks

// How a cell shows: its glyph and pen. A blank (not in reverse) shows only
// its background: its foreground, bold and blink cannot be seen, and a space
// is a space in either character set.
struct Look {
    unsigned char character;  // the code page 437 byte drawn (a blank for invisible text)
    Pen pen;
    bool blank;
};

static Look look_of(const unsigned char* cell)
{
    bool invisible;
    Look look;
    look.pen = cell_pen(cell[1], &invisible);
    look.character = invisible ? ' ' : cell[0];
    look.blank = glyphs.length[look.character] == 1 && glyphs.bytes[look.character][0] == ' ' &&
                 !glyphs.line_set[look.character] && !look.pen.reverse;
    return look;
}

static bool same_look(const Look& a, const Look& b)
{
    if (a.blank || b.blank)
        return a.blank && b.blank && a.pen.background == b.pen.background;
    return a.character == b.character && same_pen(a.pen, b.pen);
}

// Whether the cell at offset shows on the terminal as ScreenBuffer has it.
static bool cell_unchanged(int offset)
{
    return same_look(look_of(tty.shown + offset), look_of(ScreenBuffer + offset));
}

// Whether writing the look's glyph now, in the terminal's current
// attributes and character set, shows it right.
static bool pen_shows(const Look& look)
{
    if (!term.pen_known)
        return false;
    if (look.blank)
        return !term.pen.reverse && term.pen.background == look.pen.background;
    bool set_right = tty.utf8 || caps.smacs == nullptr ||
                     (term.line_set_known && term.line_set == glyphs.line_set[look.character]);
    return set_right && same_pen(term.pen, look.pen);
}

// Whether an erase (ech, el) leaves blanks in pen: the terminal paints them
// in the current background (bce), or pen is the terminal's own.
static bool erase_gives(const Pen& pen)
{
    return !pen.reverse && (caps.erase_paints || pen.background < 0);
}

// ---------------------------------------------------------------- cursor moves

// A candidate way of moving the cursor: the terminfo strings in order.
constexpr int MOVE_SIZE = 96;
struct Move {
    char text[MOVE_SIZE];
    int length;  // bytes in text
    int cost;    // bytes on the line (padding aside); INT_MAX/4 when impossible
};

static void add_to_move(Move* move, const char* value, int times = 1)
{
    if (value == nullptr || move->cost >= INT_MAX / 4) {
        move->cost = INT_MAX / 4;
        return;
    }
    for (int i = 0; i < times; ++i) {
        int size = static_cast<int>(std::strlen(value));
        if (move->length + size >= MOVE_SIZE) {
            move->cost = INT_MAX / 4;
            return;
        }
        std::memcpy(move->text + move->length, value, static_cast<size_t>(size));
        move->length += size;
        move->text[move->length] = 0;
        move->cost += sent_length(value);
    }
}

static void keep_cheaper(Move* best, const Move& candidate)
{
    if (candidate.cost < best->cost)
        *best = candidate;
}

// Repeats longer than this of a one-step move are never the cheapest.
constexpr int MOST_STEPS = 12;

// The cheapest way along one line from column from (-1: unknown) to column to.
static Move horizontal(int row, int from, int to, const Move& start)
{
    Move best = start;
    best.cost = INT_MAX / 4;
    if (from == to) {
        return start;
    }
    Move candidate = start;
    add_to_move(&candidate, caps.hpa != nullptr ? tiparm(caps.hpa, to) : nullptr);
    keep_cheaper(&best, candidate);
    // From the line's start, then forward.
    for (int origin : {from, 0}) {
        if (origin < 0)
            continue;
        Move base = start;
        if (origin != from)
            add_to_move(&base, caps.cr);
        if (to == origin) {
            keep_cheaper(&best, base);
            continue;
        }
        int steps = to - origin;
        if (steps > 0) {
            candidate = base;
            add_to_move(&candidate, caps.cuf != nullptr ? tiparm(caps.cuf, steps) : nullptr);
            keep_cheaper(&best, candidate);
            if (steps <= MOST_STEPS) {
                candidate = base;
                add_to_move(&candidate, caps.cuf1, steps);
                keep_cheaper(&best, candidate);
            }
            // Writing the cells between again, where they are the screen's,
            // unchanged, in the current attributes and character set.
            int screen_row = row - tty.origin_row;
            int first = origin - tty.origin_column;
            if (term.pen_known && screen_row >= 0 && screen_row < SCREEN_ROWS && first >= 0 &&
                to - tty.origin_column <= SCREEN_COLUMNS && steps <= MOST_STEPS * 2 && tty.shown_valid) {
                candidate = base;
                for (int column = first; column < to - tty.origin_column && candidate.cost < best.cost; ++column) {
                    int offset = (screen_row * SCREEN_COLUMNS + column) * 2;
                    Look look = look_of(ScreenBuffer + offset);
                    if (!cell_unchanged(offset) || !pen_shows(look)) {
                        candidate.cost = INT_MAX / 4;
                        break;
                    }
                    char bytes[MB_LEN_MAX + 1];
                    std::memcpy(bytes, glyphs.bytes[look.character], glyphs.length[look.character]);
                    bytes[glyphs.length[look.character]] = 0;
                    add_to_move(&candidate, bytes);
                }
                keep_cheaper(&best, candidate);
            }
        } else {
            candidate = base;
            add_to_move(&candidate, caps.cub != nullptr ? tiparm(caps.cub, -steps) : nullptr);
            keep_cheaper(&best, candidate);
            if (-steps <= MOST_STEPS) {
                candidate = base;
                add_to_move(&candidate, caps.cub1, -steps);
                keep_cheaper(&best, candidate);
            }
        }
    }
    return best;
}

// Moves the terminal's cursor to (row, column) the cheapest way it has.
static void move_to(int row, int column)
{
    if (term.row == row && term.column == column)
        return;
    Move best = {};
    add_to_move(&best, tiparm(caps.cup, row, column));
    if (row == 0 && column == 0 && caps.home != nullptr) {
        Move home = {};
        add_to_move(&home, caps.home);
        keep_cheaper(&best, home);
    }
    if (term.row >= 0) {
        Move vertical = {};
        int steps = row - term.row;
        Move by_steps = {}, by_count = {}, by_position = {};
        if (steps > 0) {
            if (steps <= MOST_STEPS)
                add_to_move(&by_steps, caps.cud1, steps);
            else
                by_steps.cost = INT_MAX / 4;
            add_to_move(&by_count, caps.cud != nullptr ? tiparm(caps.cud, steps) : nullptr);
        } else if (steps < 0) {
            if (-steps <= MOST_STEPS)
                add_to_move(&by_steps, caps.cuu1, -steps);
            else
                by_steps.cost = INT_MAX / 4;
            add_to_move(&by_count, caps.cuu != nullptr ? tiparm(caps.cuu, -steps) : nullptr);
        }
        if (steps != 0) {
            add_to_move(&by_position, caps.vpa != nullptr ? tiparm(caps.vpa, row) : nullptr);
            vertical = by_steps;
            keep_cheaper(&vertical, by_count);
            keep_cheaper(&vertical, by_position);
        }
        if (vertical.cost < best.cost)
            keep_cheaper(&best, horizontal(row, term.column, column, vertical));
    }
    send(best.text);
    term.row = row;
    term.column = column;
}

// After a character in the terminal's last column the cursor is at the
// margin (xenl: the next character wraps) or already on the next line.
static void advance_cursor()
{
    if (term.column < 0)
        return;
    if (++term.column >= tty.term_columns) {
        if (caps.wraps_at_once && term.row + 1 < tty.term_rows) {
            ++term.row;
            term.column = 0;
        } else {
            term.column = -1;
        }
    }
}

// ---------------------------------------------------------------- cells

// Sends the changed cells of one screen row; every cell when all.
static void send_row(int row, bool all)
{
    int y = tty.origin_row + row;
    for (int column = 0; column < SCREEN_COLUMNS; ++column) {
        int offset = (row * SCREEN_COLUMNS + column) * 2;
        if (!all && cell_unchanged(offset))
            continue;
        int x = tty.origin_column + column;
        // The bottom-right cell of a terminal that wraps at once would scroll.
        if (caps.wraps_at_once && y == tty.term_rows - 1 && x == tty.term_columns - 1)
            continue;
        Look look = look_of(ScreenBuffer + offset);
        // A run of changed blanks on one background, erased where that is
        // cheaper than writing them and gives the right background.
        if (look.blank && erase_gives(look.pen) && caps.ech != nullptr) {
            int run = 1;
            while (column + run < SCREEN_COLUMNS) {
                int next = offset + run * 2;
                Look next_look = look_of(ScreenBuffer + next);
                if ((!all && cell_unchanged(next)) || !next_look.blank ||
                    next_look.pen.background != look.pen.background)
                    break;
                ++run;
            }
            bool to_end = x + run == tty.term_columns && caps.el != nullptr;
            int erase_cost = to_end ? sent_length(caps.el) : sent_length(tiparm(caps.ech, run));
            // Cheaper than the blanks, with the move past them that follows.
            int move_past = caps.cuf != nullptr ? sent_length(tiparm(caps.cuf, run)) : run;
            if (erase_cost + (to_end ? 0 : move_past) < run) {
                move_to(y, x);
                if (!pen_shows(look))
                    set_pen(look.pen);
                send(to_end ? caps.el : tiparm(caps.ech, run));
                column += run - 1;
                continue;
            }
        }
        move_to(y, x);
        if (!pen_shows(look)) {
            set_pen(look.pen);
            if (!look.blank && !tty.utf8 && caps.smacs != nullptr)
                set_line_set(glyphs.line_set[look.character]);
        }
        put_bytes(glyphs.bytes[look.character], glyphs.length[look.character]);
        advance_cursor();
    }
}

// ---------------------------------------------------------------- layout

constexpr int NOTICE_SIZE = 128;
constexpr int NOTICE_LINES = 64;

// The notice shown instead of the screen in a terminal too small for it:
// what the terminal has and what is needed, wrapped at blanks and centred.
// The cursor stands on its first letter.
static void draw_notice()
{
    wchar_t times = locale_has(L'\u00D7') ? L'\u00D7' : L'x';
    wchar_t text[NOTICE_SIZE];
    std::swprintf(text, NOTICE_SIZE, L"This terminal is %d %lc %d; VARN needs at least %d %lc %d. Enlarge the window.",
                  tty.term_columns, static_cast<wint_t>(times), tty.term_rows, SCREEN_COLUMNS,
                  static_cast<wint_t>(times), SCREEN_ROWS);
    int length = static_cast<int>(std::wcslen(text));
    int width = tty.term_columns;
    int starts[NOTICE_LINES];
    int lengths[NOTICE_LINES];
    int line_count = 0;
    for (int at = 0; at < length && line_count < NOTICE_LINES;) {
        while (at < length && text[at] == L' ')
            ++at;
        if (at == length)
            break;
        // As many words as fit; a word longer than the line is cut.
        int end = at + width < length ? at + width : length;
        if (end < length) {
            int blank = end;
            while (blank > at && text[blank] != L' ')
                --blank;
            if (blank > at)
                end = blank;
        }
        starts[line_count] = at;
        lengths[line_count] = end - at;
        ++line_count;
        at = end;
    }
    int top = tty.term_rows > line_count ? (tty.term_rows - line_count) / 2 : 0;
    for (int line = 0; line < line_count && top + line < tty.term_rows; ++line) {
        move_to(top + line, (width - lengths[line]) / 2);
        for (int i = 0; i < lengths[line]; ++i) {
            char bytes[MB_LEN_MAX];
            std::mbstate_t state{};
            size_t size = std::wcrtomb(bytes, text[starts[line] + i], &state);
            if (size != static_cast<size_t>(-1))
                put_bytes(bytes, static_cast<int>(size));
        }
        term.column = -1;
    }
    if (line_count > 0)
        move_to(top, (width - lengths[0]) / 2);
}

void lay_out()
{
    tty.too_small = tty.term_rows < SCREEN_ROWS || tty.term_columns < SCREEN_COLUMNS;
    tty.exact_fit = tty.term_rows == SCREEN_ROWS && tty.term_columns == SCREEN_COLUMNS;
    tty.origin_row = tty.too_small ? 0 : (tty.term_rows - SCREEN_ROWS) / 2;
    tty.origin_column = tty.too_small ? 0 : (tty.term_columns - SCREEN_COLUMNS) / 2;
    tty.shown_valid = false;
    tty.notice_shown = false;
    // Drawn anew from a known state: the next update sets every attribute.
    forget_terminal_state();
}

// The size a number of the environment gives, or 0.
static int environment_size(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr)
        return 0;
    char* end = nullptr;
    long number = std::strtol(value, &end, 10);
    return end != value && *end == 0 && number > 0 && number <= 65535 ? static_cast<int>(number) : 0;
}

void read_size()
{
    // The terminal's own report wins; LINES and COLUMNS, then the terminal's
    // description, stand in only where it has none. Nothing is sized by the
    // answer: only the 80 x 25 screen is ever drawn.
    int rows = tty.term_rows;
    struct winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        tty.term_rows = size.ws_row;
        tty.term_columns = size.ws_col;
    } else {
        tty.term_rows = environment_size("LINES");
        tty.term_columns = environment_size("COLUMNS");
        if (tty.term_rows == 0)
            tty.term_rows = tigetnum("lines") > 0 ? tigetnum("lines") : 24;
        if (tty.term_columns == 0)
            tty.term_columns = tigetnum("cols") > 0 ? tigetnum("cols") : 80;
    }
    // A scroll region set for the old size (ours, after a child) may survive
    // a resize, and a line feed at its foot would scroll: the whole terminal
    // again, which puts the cursor somewhere else.
    const char* region = capability("csr");
    if (rows != 0 && rows != tty.term_rows && region != nullptr) {
        send(tiparm(region, 0, tty.term_rows - 1));
        forget_terminal_state();
    }
}

void clear_to_terminal_colours()
{
    set_terminal_pen();
    send(caps.clear);
    term.row = term.column = 0;
    tty.shown_valid = false;
}

static bool cursor_wanted()
{
    return cursor_shape.start <= cursor_shape.end && cursor_shape.start < 16;
}

static void show_cursor(bool shown)
{
    if (shown == tty.cursor_shown)
        return;
    send(shown ? caps.cnorm : caps.civis);
    tty.cursor_shown = shown;
}

// Whether the screen is wholly blank in 0x07, as the screen a game starts
// on: shown as the terminal's own clear.
static bool screen_is_blank()
{
    for (int offset = 0; offset < SCREEN_BYTES; offset += 2) {
        if ((ScreenBuffer[offset] != ' ' && ScreenBuffer[offset] != 0) || ScreenBuffer[offset + 1] != 0x07)
            return false;
    }
    return true;
}

// Shows the too-small notice, once after each lay-out (again when forced).
static bool present_notice(bool force)
{
    if (tty.notice_shown && !force)
        return false;
    show_cursor(false);
    clear_to_terminal_colours();
    draw_notice();
    flush_output();
    tty.notice_shown = true;
    term.blank_shown = false;
    return true;
}

bool present(bool force)
{
    if (tty.too_small)
        return present_notice(force);
    bool blank = screen_is_blank();
    if (blank != term.blank_shown || force)
        tty.shown_valid = false;
    bool changed = false;
    bool all = false;
    if (!tty.shown_valid && blank) {
        // The terminal's own clear, the cursor at its top left.
        clear_to_terminal_colours();
        term.blank_shown = true;
        changed = true;
    } else if (!tty.shown_valid) {
        // Cleared in the screen's blank where that can be told to the
        // terminal (it fills the terminal, and an erase paints), so that
        // blanks need not be sent; else in the terminal's own colours.
        bool invisible;
        Pen blank_pen = cell_pen(0x07, &invisible);
        bool painted = same_pen(blank_pen, TERMINAL_PEN) || (tty.exact_fit && caps.erase_paints);
        if (painted)
            set_pen(blank_pen);
        else
            set_terminal_pen();
        send(caps.clear);
        term.row = term.column = 0;
        term.blank_shown = false;
        for (int offset = 0; offset < SCREEN_BYTES; offset += 2) {
            tty.shown[offset] = ' ';
            tty.shown[offset + 1] = 0x07;
        }
        all = !painted;
        // What the clear left is known where it painted the screen's blank:
        // unchanged blanks between runs may be written again as moves.
        tty.shown_valid = painted;
        changed = true;
    }
    if (!term.blank_shown) {
        for (int row = 0; row < SCREEN_ROWS; ++row) {
            int before = output.length;
            send_row(row, all);
            changed = changed || output.length != before;
        }
    }
    std::memcpy(tty.shown, ScreenBuffer, sizeof tty.shown);
    tty.shown_valid = true;
    // The cursor last, visible or not, where the focus is: a screen reader
    // follows it. On the terminal's own clear it stands at the top left.
    int before = output.length;
    show_cursor(cursor_wanted());
    if (term.blank_shown)
        move_to(0, 0);
    else
        move_to(tty.origin_row + cursor_position.row, tty.origin_column + cursor_position.column);
    changed = changed || output.length != before;
    flush_output();
    return changed;
}

bool device_present()
{
    if (!tty.open || tty.released)
        return false;
    return present(false);
}

void hand_over_screen()
{
    if (!tty.too_small && !term.blank_shown)
        move_to(tty.origin_row, tty.origin_column);
    set_terminal_pen();
    show_cursor(true);
    flush_output();
}
