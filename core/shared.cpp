#include "core/shared.h"

#include "platform/desktop.h"

void SharedState::EndProgram() {
    settings.sync();
    platform::EndProgram();
}
