/* The terminfo calls the terminal device makes, declared as macOS's own
   <term.h> (ncurses 5.7) declares them, for the macOS cross build's check
   (cmake/zig-macos.cmake): the cross compiler carries macOS's C library
   headers but no curses. On a Mac the system's header is used instead.
   That library was built without ncurses' extra const: names are char*. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef struct term TERMINAL;
extern TERMINAL* cur_term;

int setupterm(char* term, int fildes, int* errret);
int del_curterm(TERMINAL* terminal);
int tigetflag(char* name);
int tigetnum(char* name);
char* tigetstr(char* name);
char* tparm(char* string, ...);
int tputs(const char* string, int affected, int (*put)(int));

#ifdef __cplusplus
}
#endif
