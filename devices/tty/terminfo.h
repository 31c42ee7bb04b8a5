// The terminfo library's calls as the terminal device makes them, whichever
// library the system has. Included last: its capability macros
// (restore_cursor among them) would shadow the console's names.
#pragma once

#include <term.h>

#ifdef VARN_OLD_TERMINFO
namespace varn {

// An older terminfo library (macOS's own, ncurses 5.7) has no tiparm, and
// takes names and strings as char*: the calls as the device makes them,
// over what it has. tparm takes nine numbers.
inline char* tiparm(const char* string, long p1 = 0, long p2 = 0, long p3 = 0, long p4 = 0, long p5 = 0,
                    long p6 = 0, long p7 = 0, long p8 = 0, long p9 = 0)
{
    return ::tparm(const_cast<char*>(string), p1, p2, p3, p4, p5, p6, p7, p8, p9);
}

inline int setupterm(const char* term, int descriptor, int* error)
{
    return ::setupterm(const_cast<char*>(term), descriptor, error);
}

inline char* tigetstr(const char* name)
{
    return ::tigetstr(const_cast<char*>(name));
}

inline int tigetnum(const char* name)
{
    return ::tigetnum(const_cast<char*>(name));
}

inline int tigetflag(const char* name)
{
    return ::tigetflag(const_cast<char*>(name));
}

}  // namespace varn
#endif
