// The running program's name, for every line and notice that names it.
#include <varn/console/console.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifdef _WIN32
#include <strings.h>
#endif

namespace varn {

static char name[256];  // the name, without folder (or ".exe" on Windows); empty until known

// Keeps what follows the last folder separator of path, cut to fit.
static void keep_last_part(const char* path)
{
    const char* last = path;
    for (const char* c = path; *c != 0; ++c) {
#ifdef _WIN32
        if (*c == '\\' || *c == ':')
            last = c + 1;
#endif
        if (*c == '/')
            last = c + 1;
    }
    std::snprintf(name, sizeof name, "%s", last);
#ifdef _WIN32
    size_t length = std::strlen(name);
    if (length > 4 && strcasecmp(name + length - 4, ".exe") == 0)
        name[length - 4] = 0;
#endif
}

void set_program_name(const char* argv0)
{
    if (argv0 != nullptr)
        keep_last_part(argv0);
}

const char* program_name()
{
    if (name[0] == 0) {
#if defined(_WIN32)
        if (__argv != nullptr && __argv[0] != nullptr)
            keep_last_part(__argv[0]);
#elif defined(__APPLE__) || defined(__FreeBSD__) || defined(__NetBSD__) || defined(__OpenBSD__)
        if (const char* started = getprogname())
            keep_last_part(started);
#else
        // The first of the arguments the kernel keeps, NUL-ended there.
        if (std::FILE* file = std::fopen("/proc/self/cmdline", "rb")) {
            char first[sizeof name];
            size_t got = std::fread(first, 1, sizeof first - 1, file);
            std::fclose(file);
            first[got] = 0;
            keep_last_part(first);
        }
#endif
    }
    return name[0] != 0 ? name : "program";
}

}  // namespace varn
