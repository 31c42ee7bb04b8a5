// A console device for the benchmarks: nothing is shown, and every wait for
// a key is answered at once with Enter, as a player who accepts whatever
// comes up, so that a control runs to its end without a terminal.
#include "console/console.h"
#include "console/device.h"
#include "console/key_queue.h"

void device_open()
{
}

void device_close()
{
}

bool device_present()
{
    return false;
}

void device_fill(bool sleep)
{
    if (sleep)
        key_queue_push(KW_ENTER);
}

void device_release()
{
}

void device_reclaim()
{
}
