// The search for the least bytes of an update (wire_floor.h).
//
// Within a row the changed cells are taken left to right: each reached by
// the shortest move from where the cursor stands, each run of blanks on one
// background either written or erased (`ech`, or `el` where every cell to
// the line's end is that blank, unchanged ones included) whichever is
// shorter, each change of attributes the shortest plain ANSI SGR of it. The
// rows are taken in every order for up to MOST_ORDERED_ROWS changed rows
// (each order's cost from the state the rows before it left); beyond that,
// in screen order and backwards, starting at each changed row.
//
// Not used, by the search or by the device: `rep` (many emulators claiming
// the xterm description lack it or repeat only ASCII, and some systems took
// it out of their xterm entry), tabs (the tab stops are the terminal's, not
// ours), the line-drawing set in a UTF-8 locale, scrolling.
#include "bench/wire_floor.h"

#include <varn/console/colours.h>
#include <varn/console/cp437.h>

#include <vterm.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <unistd.h>
#include <vector>

// Last: its capability macros would shadow ordinary names.
#include <term.h>

namespace varn {

constexpr int MOST_ORDERED_ROWS = 8;

// ---------------------------------------------------------------- the terminal's strings

// A terminfo string as it goes on the line (padding aside), or null.
struct Str {
    bool possible;
    std::string bytes;
};

static Str unpadded(const char* value)
{
    if (value == nullptr || value == reinterpret_cast<char*>(-1))
        return {false, ""};
    std::string bytes;
    for (const char* c = value; *c != 0; ++c) {
        if (c[0] == '$' && c[1] == '<' && std::strchr(c, '>') != nullptr) {
            c = std::strchr(c, '>');
            continue;
        }
        bytes += *c;
    }
    return {true, bytes};
}

static const char* raw(const char* name)
{
    char* value = tigetstr(name);
    return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

static Str cap(const char* name)
{
    return unpadded(raw(name));
}

static Str cap(const char* name, int p1)
{
    const char* value = raw(name);
    return value == nullptr ? Str{false, ""} : unpadded(tiparm(value, p1));
}

static Str cap(const char* name, int p1, int p2)
{
    const char* value = raw(name);
    return value == nullptr ? Str{false, ""} : unpadded(tiparm(value, p1, p2));
}

static Str times(int count, const Str& one)
{
    if (!one.possible || count > 80)
        return {false, ""};
    Str all{true, ""};
    for (int i = 0; i < count; ++i)
        all.bytes += one.bytes;
    return all;
}

static Str then(const Str& a, const Str& b)
{
    return a.possible && b.possible ? Str{true, a.bytes + b.bytes} : Str{false, ""};
}

static void keep_shorter(Str& best, const Str& candidate)
{
    if (candidate.possible && (!best.possible || candidate.bytes.size() < best.bytes.size()))
        best = candidate;
}

// The strings the search uses, read once per kind.
static struct {
    Str cup_cache[SCREEN_ROWS][SCREEN_COLUMNS];
    Str home, cr, cud1, cuu1, cuf1, cub1, el, smacs, rmacs;
    bool ech, cud, cuu, cuf, cub, hpa, vpa;
} s;

// Whether the entry's line-drawing set has the VT100 character (acsc).
static bool acs_has(char vt100)
{
    const char* acsc = raw("acsc");
    for (const char* c = acsc; c != nullptr && c[0] != 0 && c[1] != 0; c += 2) {
        if (c[0] == vt100)
            return true;
    }
    return false;
}

bool set_up_kind(Kind& kind)
{
    int error = 0;
    if (setupterm(kind.term, STDERR_FILENO, &error) != 0)
        return false;
    int colours = tigetnum("colors");
    kind.colours = raw("setaf") == nullptr ? 0 : colours >= 16 ? 16 : colours >= 8 ? 8 : 0;
    kind.erase_paints = tigetflag("bce") > 0;
    kind.wraps_at_once = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
    kind.line_set = !kind.utf8 && raw("acsc") != nullptr && raw("smacs") != nullptr && raw("rmacs") != nullptr;
    kind.has_acs_block = kind.line_set && acs_has('0');
    kind.has_acs_shade = kind.line_set && acs_has('a');
    for (int row = 0; row < SCREEN_ROWS; ++row)
        for (int column = 0; column < SCREEN_COLUMNS; ++column)
            s.cup_cache[row][column] = cap("cup", row, column);
    s.home = cap("home");
    s.cr = cap("cr");
    s.cud1 = cap("cud1");
    s.cuu1 = cap("cuu1");
    s.cuf1 = cap("cuf1");
    s.cub1 = cap("cub1");
    s.el = cap("el");
    s.smacs = cap("smacs");
    s.rmacs = cap("rmacs");
    s.ech = raw("ech") != nullptr;
    s.cud = raw("cud") != nullptr;
    s.cuu = raw("cuu") != nullptr;
    s.cuf = raw("cuf") != nullptr;
    s.cub = raw("cub") != nullptr;
    s.hpa = raw("hpa") != nullptr;
    s.vpa = raw("vpa") != nullptr;
    return true;
}

// ---------------------------------------------------------------- looks

// A cell as the terminal shows it.
struct Look {
    int foreground, background;  // ANSI numbers, -1 the terminal's own
    bool bold, blink, reverse;
    bool blank;     // shows only its background
    bool line_set;  // a character of the line-drawing set
    char32_t glyph;
    char bytes[4];  // as sent
    int length;
};

static Look look_of(const Kind& kind, const unsigned char* cell)
{
    CellColours colours = cell_colours(cell[1], kind.colours);
    Look look{colours.foreground, colours.background, colours.bold, colours.blink, colours.reverse, false, false, 0,
              {}, 1};
    if (kind.colours == 0)
        look.foreground = look.background = -1;
    unsigned char character = colours.invisible ? ' ' : cell[0];
    if (colours.invisible) {
        look.bold = look.blink = false;
        if (kind.colours > 0)
            look.foreground = (look.background + 7) % 8;
    }
    look.glyph = CP437_GLYPHS[character];
    look.blank = look.glyph == ' ' && !look.reverse;
    if (kind.utf8) {
        look.length = utf8_encode(look.glyph, look.bytes);
        return look;
    }
    look.line_set = kind.line_set && ((look.glyph >= 0x2500 && look.glyph <= 0x256C) ||
                                      (look.glyph == 0x2588 && kind.has_acs_block) ||
                                      (look.glyph >= 0x2591 && look.glyph <= 0x2593 && kind.has_acs_shade));
    // A line-drawing cell as the set's horizontal line: the same one byte
    // whichever line it is (the replay checks only that it is one).
    look.bytes[0] = look.line_set ? 'q' : CP437_STAND_INS[character];
    return look;
}

static bool same_look(const Look& a, const Look& b)
{
    if (a.blank || b.blank)
        return a.blank && b.blank && a.background == b.background;
    return a.glyph == b.glyph && a.foreground == b.foreground && a.background == b.background && a.bold == b.bold &&
           a.blink == b.blink && a.reverse == b.reverse && a.line_set == b.line_set;
}

// Whether a glyph written now shows as look.
static bool wire_shows(const Kind& kind, const Wire& w, const Look& look)
{
    if (!w.pen_known)
        return false;
    // A blank written goes out in the normal set: a space in the
    // line-drawing set may show as anything.
    if (look.blank)
        return !w.reverse && w.background == look.background && (!kind.line_set || !w.line_set);
    return w.foreground == look.foreground && w.background == look.background && w.bold == look.bold &&
           w.blink == look.blink && w.reverse == look.reverse && (!kind.line_set || w.line_set == look.line_set);
}

// ---------------------------------------------------------------- attributes

static std::string colour_parameter(int base, int colour)
{
    if (colour < 0)
        return std::to_string(base + 9);
    return colour < 8 ? std::to_string(base + colour) : std::to_string(base + 60 + colour - 8);
}

static std::string sgr_of(const std::vector<std::string>& parameters)
{
    if (parameters.size() == 1 && parameters[0] == "0")
        return "\033[m";
    std::string text = "\033[";
    for (size_t i = 0; i < parameters.size(); ++i)
        text += (i > 0 ? ";" : "") + parameters[i];
    return text + "m";
}

// The shortest plain ANSI SGR that makes a glyph written next show as look,
// the wire's attributes updated; the line-drawing set switched after it.
static std::string set_look(const Kind& kind, Wire& w, const Look& look, bool erasing = false)
{
    std::string out;
    if (!wire_shows(kind, w, look)) {
        bool attributes_right = look.blank ? (w.pen_known && !w.reverse && w.background == look.background)
                                           : (w.pen_known && w.foreground == look.foreground &&
                                              w.background == look.background && w.bold == look.bold &&
                                              w.blink == look.blink && w.reverse == look.reverse);
        if (!attributes_right) {
            // From a reset: every attribute of the look.
            std::vector<std::string> reset = {"0"};
            Wire after_reset = w;
            after_reset.pen_known = true;
            after_reset.foreground = after_reset.background = -1;
            after_reset.bold = after_reset.blink = after_reset.reverse = false;
            if (!look.blank) {
                if (look.bold)
                    reset.push_back("1");
                if (look.blink)
                    reset.push_back("5");
                if (look.reverse)
                    reset.push_back("7");
                if (look.foreground >= 0)
                    reset.push_back(colour_parameter(30, look.foreground));
                after_reset.bold = look.bold;
                after_reset.blink = look.blink;
                after_reset.reverse = look.reverse;
                after_reset.foreground = look.foreground;
            }
            if (look.background >= 0)
                reset.push_back(colour_parameter(40, look.background));
            after_reset.background = look.background;
            std::string best = sgr_of(reset);
            Wire best_wire = after_reset;
            // Only what changed, where nothing needs to go off.
            bool off = !w.pen_known || (w.reverse && !look.reverse) ||
                       (!look.blank && ((w.bold && !look.bold) || (w.blink && !look.blink)));
            if (!off) {
                std::vector<std::string> changes;
                Wire after = w;
                if (!look.blank) {
                    if (look.bold && !w.bold)
                        changes.push_back("1");
                    if (look.blink && !w.blink)
                        changes.push_back("5");
                    if (look.reverse && !w.reverse)
                        changes.push_back("7");
                    if (look.foreground != w.foreground)
                        changes.push_back(colour_parameter(30, look.foreground));
                    after.bold = look.bold;
                    after.blink = look.blink;
                    after.reverse = look.reverse;
                    after.foreground = look.foreground;
                }
                if (look.background != w.background)
                    changes.push_back(colour_parameter(40, look.background));
                after.background = look.background;
                std::string incremental = sgr_of(changes);
                if (incremental.size() < best.size()) {
                    best = incremental;
                    best_wire = after;
                }
            }
            out += best;
            w = best_wire;
        }
    }
    // An erase takes no character set; a blank written, the normal one.
    if (kind.line_set && !erasing && w.line_set != look.line_set) {
        out += look.line_set ? s.smacs.bytes : s.rmacs.bytes;
        w.line_set = look.line_set;
    }
    return out;
}

// ---------------------------------------------------------------- moves

// The cells of screen row `row` from column `from` up to `to` written again
// as they show (want), where the wire's attributes show them all.
static Str rewrite(const Kind& kind, const Wire& w, const Look* want, int from, int to)
{
    Str bytes{true, ""};
    for (int column = from; column < to; ++column) {
        if (!wire_shows(kind, w, want[column]))
            return {false, ""};
        bytes.bytes.append(want[column].bytes, static_cast<size_t>(want[column].length));
    }
    return bytes;
}

// The shortest move from the wire's cursor to (row, column); want is that
// row's cells as they show once the cells before column are done.
static Str move(const Kind& kind, const Wire& w, const Look* want, int row, int column)
{
    if (w.row == row && w.column == column)
        return {true, ""};
    Str best = s.cup_cache[row][column];
    if (row == 0 && column == 0)
        keep_shorter(best, s.home);
    if (w.row < 0)
        return best;
    std::vector<Str> vertical;
    int steps = row - w.row;
    if (steps == 0)
        vertical.push_back({true, ""});
    if (steps > 0) {
        vertical.push_back(times(steps, s.cud1));
        if (s.cud)
            vertical.push_back(cap("cud", steps));
    }
    if (steps < 0) {
        vertical.push_back(times(-steps, s.cuu1));
        if (s.cuu)
            vertical.push_back(cap("cuu", -steps));
    }
    if (steps != 0 && s.vpa)
        vertical.push_back(cap("vpa", row));
    std::vector<Str> horizontal;
    if (w.column == column)
        horizontal.push_back({true, ""});
    if (s.hpa)
        horizontal.push_back(cap("hpa", column));
    if (column == 0) {
        horizontal.push_back(s.cr);
    } else {
        horizontal.push_back(then(s.cr, times(column, s.cuf1)));
        if (s.cuf)
            horizontal.push_back(then(s.cr, cap("cuf", column)));
        horizontal.push_back(then(s.cr, rewrite(kind, w, want, 0, column)));
    }
    if (w.column >= 0 && column > w.column) {
        horizontal.push_back(times(column - w.column, s.cuf1));
        if (s.cuf)
            horizontal.push_back(cap("cuf", column - w.column));
        horizontal.push_back(rewrite(kind, w, want, w.column, column));
    }
    if (w.column >= 0 && column < w.column) {
        horizontal.push_back(times(w.column - column, s.cub1));
        if (s.cub)
            horizontal.push_back(cap("cub", w.column - column));
    }
    for (const Str& v : vertical)
        for (const Str& h : horizontal)
            keep_shorter(best, then(v, h));
    return best;
}

// ---------------------------------------------------------------- rows

struct Grid {
    Look cells[SCREEN_ROWS][SCREEN_COLUMNS];
};

// A rough count of a move along a row, to choose between erasing and writing.
static int along(int from, int to)
{
    if (to <= from)
        return 0;
    int by_cuf = s.cuf ? static_cast<int>(cap("cuf", to - from).bytes.size()) : INT_MAX / 4;
    return std::min(to - from, by_cuf);
}

// The attributes for the blank at column of a row: its background alone,
// or at once those of the glyph written after the blanks that follow, where
// that is shorter than setting both in turn.
static std::string set_blank_look(const Kind& kind, Wire& w, const Look* to, const bool* changed, int column,
                                  bool erasing)
{
    Wire alone = w;
    std::string bytes = set_look(kind, alone, to[column], erasing);
    int next = column + 1;
    while (next < SCREEN_COLUMNS && (!changed[next] || (to[next].blank && to[next].background == to[column].background)))
        ++next;
    if (next < SCREEN_COLUMNS && !to[next].blank && to[next].background == to[column].background && !to[next].reverse) {
        Wire after = alone;
        std::string in_turn = bytes + set_look(kind, after, to[next]);
        Wire together = w;
        Look pen = to[next];
        pen.line_set = erasing ? w.line_set : false;
        std::string at_once = set_look(kind, together, pen, erasing);
        if (at_once.size() < in_turn.size()) {
            w = together;
            return at_once;
        }
    }
    w = alone;
    return bytes;
}

// Sends the changed cells of one row, left to right, from the wire's state.
static std::string send_row(const Kind& kind, const Grid& had, const Grid& want, int row, Wire& w)
{
    std::string out;
    const Look* to = want.cells[row];
    bool changed[SCREEN_COLUMNS];
    for (int column = 0; column < SCREEN_COLUMNS; ++column) {
        changed[column] = !same_look(to[column], had.cells[row][column]);
        // The bottom-right cell of a terminal that wraps at once would scroll.
        if (kind.wraps_at_once && row == SCREEN_ROWS - 1 && column == SCREEN_COLUMNS - 1)
            changed[column] = false;
    }
    for (int column = 0; column < SCREEN_COLUMNS; ++column) {
        if (!changed[column])
            continue;
        Look look = to[column];
        out += move(kind, w, to, row, column).bytes;
        w.row = row;
        w.column = column;
        bool erasable = look.blank && (kind.erase_paints || look.background < 0);
        if (erasable && (s.ech || s.el.possible)) {
            // The stretch of cells from here that show as this blank.
            int end = column;
            while (end < SCREEN_COLUMNS && to[end].blank && to[end].background == look.background)
                ++end;
            int best_saving = 0, best_count = 0;
            bool best_el = false;
            for (int count = 1; column + count <= end; ++count) {
                bool run_end = changed[column + count - 1] && (column + count == end || !changed[column + count]);
                bool by_el = column + count == SCREEN_COLUMNS && s.el.possible;
                if (!run_end && !by_el)
                    continue;
                int next = column + count;
                while (next < SCREEN_COLUMNS && !changed[next])
                    ++next;
                int written = count + (next < SCREEN_COLUMNS ? along(column + count, next) : 0);
                int erase = by_el ? static_cast<int>(s.el.bytes.size())
                                  : s.ech ? static_cast<int>(cap("ech", count).bytes.size()) : INT_MAX / 4;
                int erased = erase + (next < SCREEN_COLUMNS ? along(column, next) : 0);
                if (written - erased > best_saving) {
                    best_saving = written - erased;
                    best_count = count;
                    best_el = by_el;
                }
            }
            if (best_count > 0) {
                out += set_blank_look(kind, w, to, changed, column, true);
                out += best_el ? s.el.bytes : cap("ech", best_count).bytes;
                column += best_count - 1;
                continue;
            }
        }
        out += look.blank ? set_blank_look(kind, w, to, changed, column, false) : set_look(kind, w, look);
        out.append(look.bytes, static_cast<size_t>(look.length));
        w.column = column + 1 < SCREEN_COLUMNS ? column + 1 : -1;
    }
    return out;
}

static bool row_changed(const Kind& kind, const Grid& had, const Grid& want, int row)
{
    for (int column = 0; column < SCREEN_COLUMNS; ++column) {
        if (kind.wraps_at_once && row == SCREEN_ROWS - 1 && column == SCREEN_COLUMNS - 1)
            continue;
        if (!same_look(want.cells[row][column], had.cells[row][column]))
            return true;
    }
    return false;
}

// One way through the changed rows: its bytes and the state it leaves.
struct Path {
    bool possible;
    std::string bytes;
    Wire wire;
};

static std::string final_move(const Kind& kind, const Grid& want, const Wire& w, int row, int column)
{
    return move(kind, w, want.cells[row], row, column).bytes;
}

static std::string search(const Kind& kind, const Grid& had, const Grid& want, int cursor_row, int cursor_column,
                          Wire& wire)
{
    std::vector<int> rows;
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        if (row_changed(kind, had, want, row))
            rows.push_back(row);
    }
    int n = static_cast<int>(rows.size());
    Path best{false, "", wire};
    auto offer = [&](Path path) {
        Wire end = path.wire;
        path.bytes += final_move(kind, want, end, cursor_row, cursor_column);
        path.wire.row = cursor_row;
        path.wire.column = cursor_column;
        if (!best.possible || path.bytes.size() < best.bytes.size())
            best = path;
    };
    if (n <= MOST_ORDERED_ROWS) {
        // Every order: the shortest path to each set of rows ending on each row.
        int sets = 1 << n;
        std::vector<Path> paths(static_cast<size_t>(sets * std::max(n, 1)), Path{false, "", wire});
        for (int i = 0; i < n; ++i) {
            Path& p = paths[static_cast<size_t>((1 << i) * n + i)];
            p = {true, "", wire};
            p.bytes = send_row(kind, had, want, rows[i], p.wire);
        }
        for (int set = 1; set < sets; ++set) {
            for (int last = 0; last < n; ++last) {
                const Path& from = paths[static_cast<size_t>(set * n + last)];
                if (!from.possible)
                    continue;
                for (int next = 0; next < n; ++next) {
                    if (set & (1 << next))
                        continue;
                    Path p = from;
                    p.bytes += send_row(kind, had, want, rows[next], p.wire);
                    Path& slot = paths[static_cast<size_t>((set | (1 << next)) * n + next)];
                    if (!slot.possible || p.bytes.size() < slot.bytes.size())
                        slot = p;
                }
            }
        }
        if (n == 0)
            offer({true, "", wire});
        for (int last = 0; last < n; ++last) {
            const Path& p = paths[static_cast<size_t>((sets - 1) * n + last)];
            if (p.possible)
                offer(p);
        }
    } else {
        for (int start = 0; start < n; ++start) {
            for (int step : {1, -1}) {
                Path p{true, "", wire};
                for (int k = 0; k < n; ++k)
                    p.bytes += send_row(kind, had, want, rows[static_cast<size_t>(((start + step * k) % n + n) % n)], p.wire);
                offer(p);
            }
        }
    }
    wire = best.wire;
    return best.bytes;
}

static void fill(const Kind& kind, const unsigned char* cells, Grid& grid)
{
    for (int row = 0; row < SCREEN_ROWS; ++row)
        for (int column = 0; column < SCREEN_COLUMNS; ++column)
            grid.cells[row][column] = look_of(kind, cells + (row * SCREEN_COLUMNS + column) * 2);
}

std::string floor_update(const Kind& kind, const unsigned char* from, const unsigned char* to, int cursor_row,
                         int cursor_column, Wire& wire)
{
    static Grid had, want;
    fill(kind, from, had);
    fill(kind, to, want);
    return search(kind, had, want, cursor_row, cursor_column, wire);
}

std::string floor_first_screen(const Kind& kind, const unsigned char* to, int cursor_row, int cursor_column,
                               Wire& wire)
{
    std::string out;
    for (const char* name : {"smcup", "civis"})
        out += cap(name).bytes;
    if (!kind.utf8)
        out += cap("enacs").bytes;
    // The question of the glyphs' width, where the entry can ask it: one
    // horizontal line at the second row's start, then the request for the
    // cursor's position (cleared by the clear after it).
    const char* answer = raw("u6");
    bool line_glyph = kind.utf8 || (kind.line_set && acs_has('q'));
    if (raw("u7") != nullptr && answer != nullptr && std::strcmp(answer, "\033[%i%d;%dR") == 0 && line_glyph) {
        out += s.cup_cache[1][0].bytes;
        out += kind.utf8 ? "\u2500" : s.smacs.bytes + "q" + s.rmacs.bytes;
        out += cap("u7").bytes;
    }
    // One clear, in the screen's blank where an erase paints it.
    static const unsigned char BLANK[2] = {' ', 0x07};
    Look blank = look_of(kind, BLANK);
    wire = {false, -1, -1, false, false, false, false, -1, -1};
    if (!kind.erase_paints)
        blank.background = -1;
    out += set_look(kind, wire, blank);
    out += cap("clear").bytes;
    wire.row = wire.column = 0;
    static Grid had, want;
    for (int row = 0; row < SCREEN_ROWS; ++row)
        for (int column = 0; column < SCREEN_COLUMNS; ++column)
            had.cells[row][column] = blank;
    fill(kind, to, want);
    return out + search(kind, had, want, cursor_row, cursor_column, wire);
}

// ---------------------------------------------------------------- the replay

VTerm* replay_open(const Kind& kind)
{
    VTerm* vt = vterm_new(SCREEN_ROWS, SCREEN_COLUMNS);
    vterm_set_utf8(vt, kind.utf8 ? 1 : 0);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
    return vt;
}

void replay_close(VTerm* vt)
{
    vterm_free(vt);
}

static int colour_of(const VTermColor& colour, bool background)
{
    if (background ? VTERM_COLOR_IS_DEFAULT_BG(&colour) : VTERM_COLOR_IS_DEFAULT_FG(&colour))
        return -1;
    return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -2;
}

std::string replay_check(VTerm* vt, const Kind& kind, const std::string& bytes, const unsigned char* cells)
{
    vterm_input_write(vt, bytes.data(), bytes.size());
    VTermScreen* screen = vterm_obtain_screen(vt);
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        for (int column = 0; column < SCREEN_COLUMNS; ++column) {
            if (kind.wraps_at_once && row == SCREEN_ROWS - 1 && column == SCREEN_COLUMNS - 1)
                continue;
            Look look = look_of(kind, cells + (row * SCREEN_COLUMNS + column) * 2);
            VTermScreenCell shown;
            vterm_screen_get_cell(screen, VTermPos{row, column}, &shown);
            char32_t character = shown.chars[0] == 0 ? U' ' : shown.chars[0];
            int background = colour_of(shown.bg, true);
            bool same = !shown.attrs.reverse && background == look.background;
            if (!look.blank) {
                bool glyph_right = look.line_set ? character >= 0x80
                                                 : character == (kind.utf8 ? look.glyph
                                                                           : static_cast<char32_t>(look.bytes[0]));
                same = glyph_right && background == look.background && colour_of(shown.fg, false) == look.foreground &&
                       shown.attrs.bold == look.bold && shown.attrs.blink == look.blink &&
                       shown.attrs.reverse == look.reverse;
            } else {
                same = same && character == U' ';
            }
            if (!same)
                return "row " + std::to_string(row) + " column " + std::to_string(column) + ": shows U+" +
                       std::to_string(static_cast<unsigned>(character)) + " in " +
                       std::to_string(colour_of(shown.fg, false)) + " on " + std::to_string(background) +
                       (shown.attrs.bold ? ", bold" : "") + (shown.attrs.reverse ? ", reverse" : "") + ", not U+" +
                       std::to_string(static_cast<unsigned>(look.glyph)) + " in " + std::to_string(look.foreground) +
                       " on " + std::to_string(look.background) + (look.bold ? ", bold" : "") +
                       (look.reverse ? ", reverse" : "");
        }
    }
    return "";
}

void replay_state(VTerm* vt, Wire& wire)
{
    VTermState* state = vterm_obtain_state(vt);
    VTermValue value;
    vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &value);
    wire.bold = value.boolean != 0;
    vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &value);
    wire.blink = value.boolean != 0;
    vterm_state_get_penattr(state, VTERM_ATTR_REVERSE, &value);
    wire.reverse = value.boolean != 0;
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
    wire.foreground = colour_of(value.color, false);
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
    wire.background = colour_of(value.color, true);
    wire.pen_known = wire.foreground >= -1 && wire.background >= -1;
    VTermPos cursor;
    vterm_state_get_cursorpos(state, &cursor);
    wire.row = cursor.row;
    // At the last column the next glyph may wrap: where is not known.
    wire.column = cursor.col < SCREEN_COLUMNS - 1 ? cursor.col : -1;
}

}  // namespace varn
