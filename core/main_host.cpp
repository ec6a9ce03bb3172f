/*
 * Keeps one unowned, process-wide MainHost pointer, null until SetTheMain stores one.
 */
#include "core/main_host.h"

namespace {
MainHost* g_main = nullptr;
}

MainHost* TheMain() { return g_main; }
void SetTheMain(MainHost* host) { g_main = host; }
