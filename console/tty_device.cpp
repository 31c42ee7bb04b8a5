#include "console/device.h"
void device_open() {}
void device_close() {}
bool device_present() { return false; }
void device_fill(bool) {}
void device_release() {}
void device_reclaim() {}
