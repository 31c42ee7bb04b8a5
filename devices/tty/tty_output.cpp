// The terminal device's output: the one buffer an update is gathered in and
// written from, the terminal's strings from its terminfo description, and
// the terminal's state kept between updates (its attributes, its character
// set, where its cursor stands), with the shortest way to change each: one
// merged SGR of what changed where the strings are plain ANSI, the cheapest
// cursor move among those the terminal has.
#include "devices/tty/tty.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <initializer_list>
#include <poll.h>
#include <unistd.h>

// Last: its capability macros (restore_cursor among them) would shadow the
// console's names.
#include <term.h>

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

void put_bytes(const char* bytes, int length)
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
int sent_length(const char* value)
{
    return value == nullptr ? INT_MAX / 4 : without_padding(value, nullptr, 0, false);
}

// ---------------------------------------------------------------- capabilities

// The terminal's strings, read at open.
TerminalStrings caps;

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
    if (change.reset)
        add_parameter(&sgr, "0");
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
        send(tiparm(caps.setaf, pen.foreground));
    if (pen.background >= 0 && (change.background || colours_off))
        send(tiparm(caps.setab, pen.background));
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
static Move horizontal(int from, int to, const Move& start, const char* rewrite)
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
            // Writing the cells between again, which the caller gives where
            // they show right in the current attributes and character set.
            if (origin == from && rewrite != nullptr) {
                candidate = base;
                add_to_move(&candidate, rewrite);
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

void move_to(int row, int column, const char* rewrite)
{
    if (terminal.row == row && terminal.column == column)
        return;
    Move best = {};
    add_to_move(&best, tiparm(caps.cup, row, column));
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
            keep_cheaper(&best, horizontal(terminal.column, column, vertical, rewrite));
    }
    send(best.text);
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
