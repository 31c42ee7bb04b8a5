// The terminal device's output: the one buffer an update is gathered in and
// written from, the terminal's strings from its terminfo description, and
// the terminal's state kept between updates (its attributes, its character
// set, where its cursor stands), with the shortest way to change each: one
// merged SGR of what changed where the strings are plain ANSI, the cheapest
// cursor move among those the terminal has.
#include "devices/tty/tty.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <poll.h>
#include <unistd.h>

// Last: its capability macros (restore_cursor among them) would shadow the
// console's names.
#include "devices/tty/terminfo.h"

namespace varn {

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
        // nothing: what is left cannot be delivered, and what went out may
        // end inside an escape sequence.
        terminal.output_cut = true;
        break;
    }
    output.length = 0;
}

bool recover_cut_output()
{
    if (!terminal.output_cut)
        return false;
    // CAN ends a control sequence the terminal is still reading; as a
    // character of its own it shows nothing.
    static const char CANCEL[] = "\030";
    terminal.output_cut = false;
    put_bytes(CANCEL, sizeof CANCEL - 1);
    forget_terminal_state();
    return true;
}

int output_length()
{
    return output.length;
}

void drop_output_after(int length)
{
    if (length >= 0 && length < output.length)
        output.length = length;
}

void put_bytes(const char* bytes, int length)
{
    if (output.length + length > OUTPUT_SIZE)
        flush_output();
    std::memcpy(output.bytes + output.length, bytes, static_cast<size_t>(length));
    output.length += length;
}

// Whether the terminal has flow control (xon), which makes padding other
// than the mandatory ("$<5/>") needless: the terminal holds the line while
// it is busy.
static bool flow_control;

// Whether the line-drawing set is a font the terminal selects by SGR
// (ansi's "\E[11m"): a merged SGR 0 ends it on a terminal that follows the
// standard, and leaves it on one that does not.
static bool line_set_by_sgr;

// The most padding one string gets, in milliseconds: more than any real
// terminal needs to clear or scroll, so that an entry padded absurdly
// ($<99999>) slows the screen but never stalls it.
constexpr int PADDING_CAP_MS = 250;

// Where a padding request starts at c ("$<" digits, a decimal point,
// "*" and "/", ">"), its end (the ">") and its delay in milliseconds, and
// whether it is mandatory; null when c holds no padding, whose bytes are
// then text.
static const char* padding_at(const char* c, double* ms, bool* mandatory)
{
    if (c[0] != '$' || c[1] != '<')
        return nullptr;
    const char* p = c + 2;
    double value = 0;
    bool digits = false;
    for (; *p >= '0' && *p <= '9'; ++p, digits = true)
        value = value * 10 + (*p - '0');
    if (*p == '.') {
        double scale = 0.1;
        for (++p; *p >= '0' && *p <= '9'; ++p, digits = true, scale /= 10)
            value += (*p - '0') * scale;
    }
    *mandatory = false;
    for (; *p == '*' || *p == '/'; ++p)
        *mandatory = *mandatory || *p == '/';
    if (!digits || *p != '>')
        return nullptr;
    *ms = value;
    return p;
}

int padding_ms(const char* value)
{
    double total = 0;
    for (const char* c = value; c != nullptr && *c != 0; ++c) {
        double ms;
        bool mandatory;
        const char* end = padding_at(c, &ms, &mandatory);
        if (end == nullptr)
            continue;
        if (mandatory || !flow_control)
            total += ms;
        c = end;
    }
    return total >= PADDING_CAP_MS ? PADDING_CAP_MS : static_cast<int>(total + 0.5);
}

void put_padded(const char* bytes, int length, int delay_ms)
{
    put_bytes(bytes, length);
    // Padding is time the terminal is given: what was gathered goes out,
    // then the device waits. An ending signal cuts it short, and no padding
    // is waited for once one has come: the loop acts on it next.
    if (delay_ms <= 0 || ending_signal != 0)
        return;
    flush_output();
    struct timespec rest = {delay_ms / 1000, (delay_ms % 1000) * 1000000L};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR && ending_signal == 0) {
    }
}

void send(const char* terminfo_string)
{
    if (terminfo_string == nullptr)
        return;
    // Its text as it stands, its padding as one wait after it.
    const char* text = terminfo_string;
    const char* c = text;
    for (; *c != 0; ++c) {
        double ms;
        bool mandatory;
        const char* end = padding_at(c, &ms, &mandatory);
        if (end != nullptr) {
            put_bytes(text, static_cast<int>(c - text));
            text = end + 1;
            c = end;
        }
    }
    put_padded(text, static_cast<int>(c - text), padding_ms(terminfo_string));
}

void send_capability(const char* name)
{
    send(capability(name));
}

bool parameters_safe(const char* value)
{
    // %s and %l take a parameter as the address of a text: given a number,
    // the library reads wherever it points.
    for (const char* c = value; c != nullptr && *c != 0; ++c) {
        if (*c != '%')
            continue;
        ++c;
        if (*c == '%' || *c == 0) {
            if (*c == 0)
                break;
            continue;
        }
        // A format: flags, width and precision, then its conversion.
        while (*c == ':' || *c == '-' || *c == '+' || *c == '#' || *c == ' ' || *c == '.' || (*c >= '0' && *c <= '9'))
            ++c;
        if (*c == 's' || *c == 'l')
            return false;
        if (*c == '\'' && c[1] != 0 && c[2] == '\'')
            c += 2;
        else if (*c == 0)
            break;
    }
    return true;
}

// The unpadded copy of a parameterised string, expanded.
static char unpadded_form[8192];

const char* expand(const char* value, int a, int b)
{
    if (value == nullptr)
        return nullptr;
    // Padding is taken from the string before expansion: a parameter's byte
    // ("$" for row 4 with an offset of 32) must never start one.
    const char* form = value;
    if (std::strstr(value, "$<") != nullptr &&
        without_padding(value, unpadded_form, sizeof unpadded_form, false) >= 0)
        form = unpadded_form;
    return tiparm(form, a, b);
}

void send_expanded(const char* value, int a, int b)
{
    const char* bytes = expand(value, a, b);
    if (bytes != nullptr)
        put_padded(bytes, static_cast<int>(std::strlen(bytes)), padding_ms(value));
}

int without_padding(const char* value, char* to, int capacity, bool keep_mandatory)
{
    int length = 0;
    for (const char* c = value; *c != 0; ++c) {
        double ms;
        bool mandatory;
        const char* end = padding_at(c, &ms, &mandatory);
        if (end != nullptr && !(keep_mandatory && mandatory)) {
            c = end;
            continue;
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
// which the device turns into waits.
int sent_length(const char* value)
{
    return value == nullptr ? INT_MAX / 4 : without_padding(value, nullptr, 0, false);
}

int expanded_length(const char* value, int a)
{
    const char* bytes = expand(value, a, 0);
    return bytes == nullptr ? INT_MAX / 4 : static_cast<int>(std::strlen(bytes));
}

// The sixteen colours of the PC's colour text mode, in ANSI order (red in
// bit 0), as 0xRRGGBB: what a direct-colour terminal is given.
static const int PC_RGB[16] = {0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
                               0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};

int colour_value(int colour)
{
    return caps.direct_colour ? PC_RGB[colour] : colour;
}

// ---------------------------------------------------------------- capabilities

// The terminal's strings, read at open.
TerminalStrings caps;

// The parameters of a string of the form ESC [ digits, colons and semicolons m, with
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
            while ((*c >= '0' && *c <= '9') || *c == ';' || *c == ':') {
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
    return value != nullptr && plain_parameters(expand(value, colour_value(colour)), parameters);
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

// Whether the terminal's sgr0 also leaves the line-drawing set, read from
// what the strings do: it holds rmacs's bytes, or the parameters of a plain
// SGR rmacs ("\E[10m" in "\E[0;10m"), or SI where smacs is SO.
static bool resets_line_set(const char* sgr0, const char* smacs, const char* rmacs)
{
    if (sgr0 == nullptr || rmacs == nullptr)
        return false;
    char reset[256], leave[256];
    if (without_padding(sgr0, reset, sizeof reset, false) < 0 || without_padding(rmacs, leave, sizeof leave, false) <= 0)
        return false;
    if (std::strstr(reset, leave) != nullptr)
        return true;
    if (smacs != nullptr && std::strcmp(smacs, "\016") == 0 && std::strchr(reset, '\017') != nullptr)
        return true;
    Parameters all, own;
    if (!plain_parameters(reset, &all) || !plain_parameters(leave, &own) || own.text[0] == 0)
        return false;
    // Each of rmacs's parameters among sgr0's.
    char list[PARAMETER_SIZE + 2];
    std::snprintf(list, sizeof list, ";%s;", all.text);
    for (const char* p = own.text; *p != 0;) {
        const char* end = std::strchr(p, ';');
        size_t length = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
        char one[PARAMETER_SIZE + 2];
        std::snprintf(one, sizeof one, ";%.*s;", static_cast<int>(length), p);
        if (std::strstr(list, one) == nullptr)
            return false;
        p += length + (end != nullptr ? 1 : 0);
    }
    return true;
}

void look_up_capabilities()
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
    caps.ich = capability("ich");
    caps.ich1 = capability("ich1");
    caps.smir = capability("smir");
    caps.rmir = capability("rmir");
    caps.ip = capability("ip");
    caps.erase_paints = tigetflag("bce") > 0;
    flow_control = tigetflag("xon") > 0;
    caps.wraps_at_once = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
    // What cannot be undone is not done: a cursor hidden for good, an
    // attribute the shell would inherit.
    if (caps.cnorm == nullptr)
        caps.civis = nullptr;
    if (caps.sgr0 == nullptr)
        caps.bold = caps.blink = caps.rev = nullptr;
    caps.sgr0_ends_line_set = resets_line_set(caps.sgr0, caps.smacs, caps.rmacs);
    Parameters font;
    line_set_by_sgr = plain_parameters(caps.smacs, &font);
    // A plain reset: SGR 0, alone or with 10 (the primary font, the normal
    // character set where the line-drawing set is font 11).
    Parameters reset;
    caps.plain_sgr = plain_parameters(caps.sgr0, &reset) &&
                     (reset.text[0] == 0 || std::strcmp(reset.text, "0") == 0 || std::strcmp(reset.text, "0;10") == 0) &&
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

// ---------------------------------------------------------------- the terminal's state

// The terminal's state, kept between updates.
TerminalState terminal;

void forget_terminal_state()
{
    terminal.pen_known = false;
    terminal.line_set_known = false;
    terminal.row = terminal.column = -1;
    terminal.cursor_known = false;
    terminal.shown_valid = false;
    terminal.blank_shown = false;
}

// What set_pen changes, worked out once from the terminal's attributes and
// the pen wanted, then written in whichever form the terminal takes.
struct PenChange {
    bool reset;                   // everything to the terminal's own first
    bool bold, blink, reverse;    // turned on
    bool foreground, background;  // to the pen's colour, or to the terminal's own
};

static PenChange pen_change(const Pen& pen)
{
    const Pen& now = terminal.pen;
    PenChange change;
    change.reset = !terminal.pen_known || (now.bold && !pen.bold) || (now.blink && !pen.blink) ||
                   (now.reverse && !pen.reverse);
    // A colour to the terminal's own alone where the terminal has a way
    // (SGR 39 and 49 where op is plain, else op itself), else from a reset.
    bool to_default = (pen.foreground < 0 && (change.reset || now.foreground >= 0)) ||
                      (pen.background < 0 && (change.reset || now.background >= 0));
    bool default_alone = caps.plain_sgr ? caps.plain_default_colours : caps.op != nullptr;
    if (to_default && !default_alone)
        change.reset = true;
    change.bold = pen.bold && (change.reset || !now.bold);
    change.blink = pen.blink && (change.reset || !now.blink);
    change.reverse = pen.reverse && (change.reset || !now.reverse);
    change.foreground = pen.foreground >= 0 ? change.reset || now.foreground != pen.foreground
                                            : !change.reset && now.foreground >= 0;
    change.background = pen.background >= 0 ? change.reset || now.background != pen.background
                                             : !change.reset && now.background >= 0;
    return change;
}

// An SGR being built: its introducer, then parameters separated by ';'.
static const char SGR_START[] = "\033[";
constexpr int SGR_START_LENGTH = sizeof SGR_START - 1;
struct Sgr {
    char text[64];
    int length;
};

static void add_parameter(Sgr* sgr, const char* value)
{
    int size = static_cast<int>(std::strlen(value));
    bool first = sgr->length == SGR_START_LENGTH;
    if (sgr->length + size + 2 >= static_cast<int>(sizeof sgr->text))
        return;
    if (!first)
        sgr->text[sgr->length++] = ';';
    std::memcpy(sgr->text + sgr->length, value, static_cast<size_t>(size));
    sgr->length += size;
}

// The change as one merged SGR, where the terminal's strings are plain ANSI.
static void write_sgr(const PenChange& change, const Pen& pen)
{
    Sgr sgr;
    std::memcpy(sgr.text, SGR_START, SGR_START_LENGTH);
    sgr.length = SGR_START_LENGTH;
    if (change.reset) {
        add_parameter(&sgr, "0");
        // Which of the two the terminal is, nobody can tell: the next glyph
        // selects its set again.
        if (line_set_by_sgr)
            terminal.line_set_known = false;
    }
    // Only what the terminal has: an attribute its entry lacks is left out.
    if (change.bold && caps.bold != nullptr)
        add_parameter(&sgr, "1");
    if (change.blink && caps.blink != nullptr)
        add_parameter(&sgr, "5");
    if (change.reverse && caps.rev != nullptr)
        add_parameter(&sgr, "7");
    if (change.foreground)
        add_parameter(&sgr, pen.foreground >= 0 ? caps.foreground[pen.foreground].text : "39");
    if (change.background)
        add_parameter(&sgr, pen.background >= 0 ? caps.background[pen.background].text : "49");
    // Nothing to say (only an attribute the terminal lacks changed):
    // "ESC [ m" would be a reset.
    if (sgr.length == SGR_START_LENGTH)
        return;
    sgr.text[sgr.length++] = 'm';
    put_bytes(sgr.text, sgr.length);
}

// The change in the terminal's own strings as they stand: sgr0 for a reset,
// op for a colour to the terminal's own (both go, the other is set again).
static void write_strings(const PenChange& change, const Pen& pen)
{
    bool colours_off = !change.reset && ((change.foreground && pen.foreground < 0) ||
                                         (change.background && pen.background < 0));
    if (change.reset) {
        send(caps.sgr0);
        if (caps.sgr0_ends_line_set)
            terminal.line_set = false;
    } else if (colours_off) {
        send(caps.op);
    }
    if (change.bold)
        send(caps.bold);
    if (change.blink)
        send(caps.blink);
    if (change.reverse)
        send(caps.rev);
    if (pen.foreground >= 0 && (change.foreground || colours_off))
        send_expanded(caps.setaf, colour_value(pen.foreground));
    if (pen.background >= 0 && (change.background || colours_off))
        send_expanded(caps.setab, colour_value(pen.background));
}

// Sets the terminal's attributes to pen, the shortest way the terminal
// allows: one SGR of only what changed where its strings are plain ANSI.
void set_pen(const Pen& pen)
{
    if (terminal.pen_known && same_pen(terminal.pen, pen))
        return;
    PenChange change = pen_change(pen);
    if (caps.plain_sgr)
        write_sgr(change, pen);
    else
        write_strings(change, pen);
    terminal.pen = pen;
    terminal.pen_known = true;
}

void set_line_set(bool on)
{
    if (terminal.line_set_known && terminal.line_set == on)
        return;
    send(on ? caps.smacs : caps.rmacs);
    terminal.line_set = on;
    terminal.line_set_known = true;
}

// Puts the terminal's own attributes and the normal character set back, for
// whatever comes after the screen (a child, a stop, the shell).
void set_terminal_pen()
{
    set_pen(TERMINAL_PEN);
    if (!tty.utf8 && caps.rmacs != nullptr)
        set_line_set(false);
}

// ---------------------------------------------------------------- cursor moves

// A candidate way of moving the cursor: the terminfo strings in order.
constexpr int MOVE_SIZE = 96;
struct Move {
    char text[MOVE_SIZE];  // the bytes as they go out, padding taken out
    int length;            // bytes in text
    int cost;              // bytes on the line and a byte a millisecond of padding
                           // (a byte's time at 9600 baud); INT_MAX/4 when impossible
    int delay_ms;          // the padding of the strings in it
};

// Appends bytes as they stand, times times; impossible for null.
static void add_bytes(Move* move, const char* bytes, int times = 1)
{
    if (bytes == nullptr || move->cost >= INT_MAX / 4) {
        move->cost = INT_MAX / 4;
        return;
    }
    int size = static_cast<int>(std::strlen(bytes));
    for (int i = 0; i < times; ++i) {
        if (move->length + size >= MOVE_SIZE) {
            move->cost = INT_MAX / 4;
            return;
        }
        std::memcpy(move->text + move->length, bytes, static_cast<size_t>(size));
        move->length += size;
        move->text[move->length] = 0;
        move->cost += size;
    }
}

static void add_padding(Move* move, int delay_ms)
{
    move->delay_ms += delay_ms;
    if (move->cost < INT_MAX / 4)
        move->cost += delay_ms;
}

// Appends a terminfo string without parameters, times times.
static void add_to_move(Move* move, const char* value, int times = 1)
{
    char unpadded[MOVE_SIZE];
    if (value == nullptr || without_padding(value, unpadded, sizeof unpadded, false) < 0) {
        move->cost = INT_MAX / 4;
        return;
    }
    add_bytes(move, unpadded, times);
    add_padding(move, padding_ms(value) * times);
}

// Appends a parameterised terminfo string's expansion.
static void add_expanded(Move* move, const char* value, int a, int b = 0)
{
    add_bytes(move, expand(value, a, b));
    add_padding(move, padding_ms(value));
}

static void keep_cheaper(Move* best, const Move& candidate)
{
    if (candidate.cost < best->cost)
        *best = candidate;
}

// Repeats longer than this of a one-step move are never the cheapest.
constexpr int MOST_STEPS = 12;

// The cheapest way along one line from column from (-1: unknown) to column to.
static Move horizontal(int from, int to, const Move& start, const char* rewrite)
{
    Move best = start;
    best.cost = INT_MAX / 4;
    if (from == to) {
        return start;
    }
    Move candidate = start;
    add_expanded(&candidate, caps.hpa, to);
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
            add_expanded(&candidate, caps.cuf, steps);
            keep_cheaper(&best, candidate);
            if (steps <= MOST_STEPS) {
                candidate = base;
                add_to_move(&candidate, caps.cuf1, steps);
                keep_cheaper(&best, candidate);
            }
            // Writing the cells between again, which the caller gives where
            // they show right in the current attributes and character set.
            if (origin == from && rewrite != nullptr) {
                candidate = base;
                add_bytes(&candidate, rewrite);
                keep_cheaper(&best, candidate);
            }
        } else {
            candidate = base;
            add_expanded(&candidate, caps.cub, -steps);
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

void move_to(int row, int column, const char* rewrite)
{
    if (terminal.row == row && terminal.column == column)
        return;
    Move best = {};
    add_expanded(&best, caps.cup, row, column);
    if (row == 0 && column == 0 && caps.home != nullptr) {
        Move home = {};
        add_to_move(&home, caps.home);
        keep_cheaper(&best, home);
    }
    if (terminal.row >= 0) {
        Move vertical = {};
        int steps = row - terminal.row;
        Move by_steps = {}, by_count = {}, by_position = {};
        if (steps > 0) {
            if (steps <= MOST_STEPS)
                add_to_move(&by_steps, caps.cud1, steps);
            else
                by_steps.cost = INT_MAX / 4;
            add_expanded(&by_count, caps.cud, steps);
        } else if (steps < 0) {
            if (-steps <= MOST_STEPS)
                add_to_move(&by_steps, caps.cuu1, -steps);
            else
                by_steps.cost = INT_MAX / 4;
            add_expanded(&by_count, caps.cuu, -steps);
        }
        if (steps != 0) {
            add_expanded(&by_position, caps.vpa, row);
            vertical = by_steps;
            keep_cheaper(&vertical, by_count);
            keep_cheaper(&vertical, by_position);
        }
        if (vertical.cost < best.cost)
            keep_cheaper(&best, horizontal(terminal.column, column, vertical, rewrite));
    }
    put_padded(best.text, best.length, best.delay_ms);
    terminal.row = row;
    terminal.column = column;
}

void advance_cursor()
{
    if (terminal.column < 0)
        return;
    if (++terminal.column >= tty.term_columns) {
        if (caps.wraps_at_once && terminal.row + 1 < tty.term_rows) {
            ++terminal.row;
            terminal.column = 0;
        } else {
            terminal.column = -1;
        }
    }
}

}  // namespace varn
