/* Stand-ins for macOS's terminfo library (libncurses) in the macOS cross
   build's check, which links but never runs: each fails as the library does
   for a terminal it does not know. */
#include "term.h"

extern "C" {

TERMINAL* cur_term;

int setupterm(char* term, int fildes, int* errret)
{
    (void)term;
    (void)fildes;
    if (errret != nullptr)
        *errret = 0;
    return -1;
}

int del_curterm(TERMINAL* terminal)
{
    (void)terminal;
    return 0;
}

int tigetflag(char* name)
{
    (void)name;
    return -1;
}

int tigetnum(char* name)
{
    (void)name;
    return -2;
}

char* tigetstr(char* name)
{
    (void)name;
    return reinterpret_cast<char*>(-1);
}

char* tparm(char* string, ...)
{
    (void)string;
    return nullptr;
}

int tputs(const char* string, int affected, int (*put)(int))
{
    (void)string;
    (void)affected;
    (void)put;
    return -1;
}

}  // extern "C"
