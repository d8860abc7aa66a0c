/*
 * Sets the undo limit from whole megabytes: 53.9 counts as 53, and half of 21, 10.5, rounds to the
 * even 10.
 */
#include "state/undo_depth.h"

#include "platform/rounding.h"
#include "state/app_state.h"

namespace melo {

void setUndoDepth(AppState& app) {
    const unsigned long megabytes = app.platform.availableMemoryBytes() / 1024UL / 1024UL;
    app.undo.maxEntries = megabytes < 54 ? static_cast<std::int16_t>(roundHalfEven(21 / 2.0)) : 21;
}

}  // namespace melo
