// Starting the package's other programs: the only code that starts
// processes, one implementation for each system (run_program_posix.cpp:
// fork and exec, job control; run_program_windows.cpp: CreateProcessW).
//
// Names and arguments are code page 437 strings, as the rest of the system
// holds them; they reach the file system and the child as UTF-8 on POSIX,
// as UTF-16 on Windows.
#pragma once

namespace varn {

// Looks for the program file called name (code page 437): first in the
// current directory, then in each directory of PATH in order (entries split
// by ':' on POSIX, ';' on Windows, an empty entry meaning the current
// directory; without PATH only the current directory). A directory holds the
// program when it has a regular file of that name, not a directory. On POSIX:
// the exact name first, else the first, smallest by bytes, whose name equals
// it with ASCII letters compared regardless of case; a directory listed again
// (the same one by device and inode, however spelt) is not searched again.
// On Windows the file system itself ignores case, so the name is tried as it
// is, and a directory listed again is searched again.
// Writes the path to run (e.g. "./varn.exe", "/opt/game/VARN.EXE"; on
// Windows ".\varn.exe", "C:\game\varn.exe", in code page 437, the name as
// given) into path, capacity bytes with the NUL; a directory whose path would
// not fit is passed over. Returns 0 when found, -1 when not (on Windows also
// when the path found has a character without a code page 437 form).
int find_program(const char* name, char* path, int capacity);

// Runs the program find_program finds with up to two arguments (a null
// pointer ends the list) and waits for it to end. argv[0] is name as written,
// each argument one argv entry, never seen by a shell; the child inherits the
// environment and the current directory.
//
// POSIX: the child starts with the common signals (interrupt, quit, job
// control, hang-up, pipe, resize...) at their defaults and none blocked.
// The terminal is the child's while it runs: console_release before the
// start, console_reclaim after the end. The child runs as a job of its own
// (its own process group, given the terminal's foreground when the launcher
// holds it, taken back at the end). Meanwhile the launcher ignores SIGINT
// and SIGQUIT; when the child stops (Ctrl-Z, or a stop of its own) the
// launcher stops with it, its whole process group (device_stop_with_child)
// and, continued, gives the child the terminal again and continues it. Stopped
// alone from outside and brought back to the foreground, it gives the child
// the terminal again too. A hang-up or a fault of the launcher ends the
// child's process group with the launcher (device_wait_child), and an ending
// signal that came before the start ends the launcher without starting it.
//
// Windows: the arguments go on a command line quoted so that the child's C
// runtime splits it back into exactly these argv entries. The child shares
// the console, handed over as on POSIX (console_release, console_reclaim),
// and gets the launcher's standard handles; there are no jobs or signals:
// the launcher sleeps in device_wait_child until the child's process ends.
//
// Returns -1 when the program is not found or fails to start (not
// executable, a format the system does not run, no memory, a name or argument
// longer than the system takes); a program that fails to start is not
// looked for further along PATH. Otherwise how the child ended, never
// negative. POSIX: its exit code 0-255 when it ended by itself, 256 + N
// when signal N killed it. Windows: its exit code as the process gave it,
// with the top bit cleared, so that a crash's status (0xC0000005 comes back
// as 0x40000005) or an exit with -1 is never taken for a failure to start.
int run_program(const char* name, const char* arg1 = nullptr, const char* arg2 = nullptr);

}  // namespace varn
