// The launcher program: no arguments are read and no exit status is set.
#include "console/console.h"
#include "launcher/launcher.h"

int main()
{
    run_launcher();
    console_end();
    return 0;
}
