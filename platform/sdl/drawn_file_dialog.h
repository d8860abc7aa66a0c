// The open and save dialog drawn in the program's own window with its own font, for desktops
// without zenity or kdialog.
//
// It lists the current folder (".." and the subfolders to enter, then the files matching the
// filter, ignoring case), keeps a typed file name, and has OK and Abbrechen buttons. Keys:
// Up/Down/PageUp/PageDown/Home/End move the selection (which fills in the name), typing and
// Backspace edit the name, Enter accepts (entering a folder when the name is one), Esc
// cancels. A click selects, a double click or OK accepts, the wheel scrolls. Saving over an
// existing file asks first. The window's pixels are put back afterwards.
//
// It runs on nothing but the Platform interface, so it works on any backend.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace melo::sdl {

struct DialogEntry {
    std::string name;  // as on disk (UTF-8); ".." for the parent folder
    bool folder = false;
    bool operator==(const DialogEntry&) const = default;
};

// Whether `name` matches the glob `pattern` ('*' and '?'), ignoring case; an empty pattern
// matches everything.
bool matchesIgnoringCase(std::string_view name, std::string_view pattern);

// What the dialog lists for `folder`: ".." (not at the root), the folders, then the files
// matching `pattern`; each group sorted ignoring case. Names starting "." are left out.
std::vector<DialogEntry> listDialogFolder(const std::string& folder, const std::string& pattern);

struct DrawnDialogResult {
    std::string path;             // full path, "" when cancelled
    bool closeRequested = false;  // cancelled by the window's close button
};

DrawnDialogResult runDrawnFileDialog(Platform& platform, const FileDialogRequest& request);

// Where the dialog's parts are on the canvas (pixels, edges included).
namespace drawn_dialog {
inline constexpr int kLeft = 155, kTop = 112, kRight = 794, kBottom = 591;
inline constexpr int kListLeft = 163, kListTop = 146, kListRight = 786;
inline constexpr int kRowHeight = 10, kListRows = 36;
inline constexpr int kListBottom = kListTop + 3 + kListRows * kRowHeight;
inline constexpr int kFieldLeft = 251, kFieldTop = kListBottom + 8, kFieldRight = 786;
inline constexpr int kFieldBottom = kFieldTop + 13;
inline constexpr int kButtonTop = kBottom - 34, kButtonBottom = kBottom - 10;
inline constexpr int kOkLeft = 566, kOkRight = 666;
inline constexpr int kCancelLeft = 686, kCancelRight = 786;
// Top pixel row of the list's visible row `row` (0-based).
constexpr int rowTop(int row) { return kListTop + 2 + row * kRowHeight; }
}  // namespace drawn_dialog

}  // namespace melo::sdl
