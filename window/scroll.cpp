#include "window/scroll.h"

#include "console/console.h"

void scroll_window(TextWindow*, int)
{
}

void move_cells(unsigned, unsigned, int)
{
}
