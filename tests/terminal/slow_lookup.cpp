// Preloaded into the launcher to make its look-up of a program slow, as a
// folder of a million names is: opendir of the folder named by
// SLOW_LOOKUP_FOLDER takes SLOW_LOOKUP_MS milliseconds (1500 unless set),
// signals or not, as a slow disk does.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <dlfcn.h>

extern "C" DIR* opendir(const char* name)
{
    using Opendir = DIR* (*)(const char*);
    static Opendir real = reinterpret_cast<Opendir>(dlsym(RTLD_NEXT, "opendir"));
    const char* slow = std::getenv("SLOW_LOOKUP_FOLDER");
    if (slow != nullptr && std::strcmp(name, slow) == 0) {
        const char* ms = std::getenv("SLOW_LOOKUP_MS");
        long delay = ms != nullptr ? std::atol(ms) : 1500;
        struct timespec until;
        clock_gettime(CLOCK_MONOTONIC, &until);
        until.tv_sec += delay / 1000;
        until.tv_nsec += (delay % 1000) * 1000000;
        if (until.tv_nsec >= 1000000000) {
            until.tv_sec += 1;
            until.tv_nsec -= 1000000000;
        }
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
    }
    return real(name);
}
