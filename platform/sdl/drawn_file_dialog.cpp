/*
 * Runs a modal open or save dialog painted on the program's own canvas. The loop turns keys and
 * pointer changes into a new folder, selection or name, marks the picture as dirty and repaints it
 * whole. Selecting a row copies its name into the name field, and accepting works from that field
 * alone, so typed and clicked names take one path: enter a folder, show a problem in the status
 * line, ask before overwriting, or finish. Once finished, the loop ends and the saved screen is
 * put back. The folder listing is read once on entering a folder, not on each repaint.
 */
#include "platform/sdl/drawn_file_dialog.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "platform/canvas.h"
#include "platform/cp437.h"

namespace melo::sdl {

namespace fs = std::filesystem;
using namespace drawn_dialog;

namespace {

// Colours of the standard palette the program always loads.
constexpr int kBlack = 0, kBlue = 1, kRed = 4, kGrey = 7, kDarkGrey = 8, kWhite = 15;
// Characters are 8 pixels wide; 14 pixels of the list width are kept free as a margin.
constexpr int kTextChars = (kListRight - kListLeft - 14) / 8;
constexpr double kDoubleClickSeconds = 0.5;

// The cast matters for bytes of 0x80 and above, as in UTF-8 names: std::tolower is undefined for
// negative values other than EOF.
int lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }

bool lessIgnoringCase(const std::string& a, const std::string& b) {
    const auto byLower = [](char x, char y) { return lower(x) < lower(y); };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), byLower)) return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), byLower)) return false;
    // Names that differ only in case fall back to byte order, so "A" comes before "a" and the sort
    // order does not depend on the order the folder was read in.
    return a < b;
}

// The last `width` characters of a text, marked "..." at the front when cut.
std::string tail(const std::string& cp437, std::size_t width) {
    // A cut text is exactly `width` long: "abcdefghij" at width 6 becomes "...hij". `width` must
    // be at least 3, or the subtraction wraps around.
    if (cp437.size() <= width) return cp437;
    return "..." + cp437.substr(cp437.size() - (width - 3));
}

// The counterpart of tail that keeps the beginning: "abcdefghij" at width 6 becomes "abc...".
std::string head(const std::string& cp437, std::size_t width) {
    return cp437.size() <= width ? cp437 : cp437.substr(0, width - 3) + "...";
}

// A folder path without a trailing "/" (except the root itself).
std::string plainFolder(const fs::path& path) {
    std::string s = path.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    // An empty path, left when no absolute path could be formed, becomes the root.
    return s.empty() ? "/" : s;
}

// Drops the last UTF-8 character.
void dropLastCharacter(std::string& text) {
    while (!text.empty()) {
        const unsigned char last = static_cast<unsigned char>(text.back());
        text.pop_back();
        // Continuation bytes have the form 10xxxxxx, so bytes are removed up to and including the
        // first that is not one. For "ü" (C3 BC), BC goes first and C3 ends the loop.
        if ((last & 0xC0) != 0x80) break;
    }
}

class DrawnFileDialog {
public:
    DrawnFileDialog(Platform& platform, const FileDialogRequest& request)
        : platform_(platform), canvas_(platform.canvas()), request_(request) {
        std::error_code error;
        // A start folder that no longer exists is replaced by its nearest existing parent: with
        // only "/home" present, "/home/a/b" opens "/home". The root has no relative path, which
        // ends the climb.
        fs::path start = fs::absolute(request.initialFolder.empty() ? "." : request.initialFolder, error);
        while (!fs::is_directory(start, error) && start.has_relative_path()) start = start.parent_path();
        enterFolder(plainFolder(start));
    }

    DrawnDialogResult run() {
        // Must be taken before the first draw, because this copy is what restores the screen at
        // the end.
        const PixelImage saved = canvas_.copyRegion(0, 0, Canvas::kWidth - 1, Canvas::kHeight - 1);
        const bool wasLocked = canvas_.locked();
        platform_.setCursor(SystemCursor::Arrow);
        draw();
        if (wasLocked) canvas_.unlockScreen();
        // Read before the loop, so that a button already held down when the dialog opens does not
        // count as a click.
        PointerState last = platform_.pointer();
        while (!done_) {
            platform_.sleepMs(10);
            // Takes all waiting keys before a single repaint. It stops as soon as the dialog is
            // done, so later keys stay unread for the program.
            for (std::string key = platform_.readKey(); !key.empty() && !done_;
                 key = platform_.readKey())
                onKey(key);
            if (done_) break;
            const PointerState now = platform_.pointer();
            // The wheel value is a running position, so only its change counts: each step moves
            // the list by three rows.
            if (now.wheel != last.wheel) scroll(3 * (now.wheel - last.wheel));
            // Only the change from released to pressed is a click; holding the button down does
            // not repeat it.
            if ((now.buttons & kLeftButton) && !(last.buttons & kLeftButton)) onClick(now.x, now.y);
            last = now;
            if (dirty_) draw();
        }
        canvas_.pasteRegion(0, 0, saved);
        platform_.present();
        // Leaves the canvas locked or unlocked as the caller had it.
        if (wasLocked) canvas_.lockScreen();
        return result_;
    }

private:
    // --- Input --------------------------------------------------------------------------------

    void onKey(const std::string& key) {
        dirty_ = true;
        // Tested before the overwrite question, so a close request ends the dialog even while an
        // answer is awaited.
        if (key == kCloseKey) return finish("", true);
        if (askingOverwrite_) {
            // While the question is open, J takes the path kept by accept, N or Escape returns to
            // the dialog with the name intact, and other keys are ignored.
            if (key == "j" || key == "J") return finish(pendingPath_, false);
            if (key == "n" || key == "N" || key == "\x1b") {
                askingOverwrite_ = false;
                status_.clear();
            }
            return;
        }
        if (key == "\x1b") return finish("", false);
        if (key == "\r") return accept();
        if (key == "\b") {
            // A name copied from the list is treated as one unit: one backspace clears it, and
            // dropLastCharacter then finds nothing left. A typed name loses one character.
            if (nameFromSelection_) name_.clear();
            dropLastCharacter(name_);
            nameFromSelection_ = false;
            return;
        }
        // Keys without a character arrive as a zero byte and a code. The moves need no range
        // checks here, because select clamps: with nothing selected (-1), a step up or down both
        // land on row 0.
        if (key.size() == 2 && key[0] == '\0') {
            switch (key[1]) {
                case 72: return select(selected_ - 1);
                case 80: return select(selected_ + 1);
                case 73: return select(selected_ - kListRows);
                case 81: return select(selected_ + kListRows);
                case 71: return select(0);
                case 79: return select(static_cast<int>(entries_.size()) - 1);
                default: return;
            }
        }
        // Leaves out control characters and 127. Bytes from 128 up are accepted as code page 437
        // characters and stored as UTF-8. The first character typed replaces a name that came from
        // the list.
        if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 32 && key[0] != 127) {
            if (nameFromSelection_) name_.clear();
            nameFromSelection_ = false;
            name_ += fromCp437(key);
            status_.clear();
        }
    }

    void onClick(int x, int y) {
        dirty_ = true;
        // The overwrite question is answered by key only; clicks must not change the name or
        // selection behind it.
        if (askingOverwrite_) return;
        if (y >= kButtonTop && y <= kButtonBottom) {
            if (x >= kOkLeft && x <= kOkRight) return accept();
            if (x >= kCancelLeft && x <= kCancelRight) return finish("", false);
        }
        if (x < kListLeft || x > kListRight || y < rowTop(0) || y >= rowTop(kListRows)) return;
        // Adds the scroll position, so the index refers to the whole list and not to the visible
        // rows. It may still point below the last entry, hence the next check.
        const int index = top_ + (y - rowTop(0)) / kRowHeight;
        if (index >= static_cast<int>(entries_.size())) return;
        const double now = platform_.clock();
        const bool doubleClick = index == lastClickIndex_ && now - lastClickTime_ < kDoubleClickSeconds;
        // Forgetting the row after a double click makes a quick third click count as a new first
        // one.
        lastClickIndex_ = doubleClick ? -1 : index;
        lastClickTime_ = now;
        select(index);
        // Relies on select having just put this row's name into the name field, since accept reads
        // nothing else.
        if (doubleClick) accept();
    }

    // --- Actions ------------------------------------------------------------------------------

    void select(int index) {
        if (entries_.empty()) return;
        selected_ = std::clamp(index, 0, static_cast<int>(entries_.size()) - 1);
        // Scrolls only as far as needed to show the row. If kListRows were 10, selecting row 12
        // with the list at the top would set top_ to 12 - 10 + 1 = 3.
        if (selected_ < top_) top_ = selected_;
        if (selected_ >= top_ + kListRows) top_ = selected_ - kListRows + 1;
        const DialogEntry& entry = entries_[static_cast<std::size_t>(selected_)];
        // The trailing slash marks a folder in the field and lets accept report a missing folder
        // if it has vanished meanwhile.
        name_ = entry.folder ? entry.name + "/" : entry.name;
        nameFromSelection_ = true;
        status_.clear();
    }

    void scroll(int rows) {
        // Is 0 when all entries fit, which makes scrolling have no effect. Scrolling leaves the
        // selection alone, so the selected row can move out of view.
        const int maxTop = std::max(0, static_cast<int>(entries_.size()) - kListRows);
        top_ = std::clamp(top_ + rows, 0, maxTop);
        dirty_ = true;
    }

    fs::path resolve(const std::string& name) const {
        if (name == "~" || name.starts_with("~/")) {
            const char* home = std::getenv("HOME");
            // Cuts "~/" from "~/a" but only "~" from a lone "~". The slash has to go, because
            // appending "/a" to a path would replace the home folder instead of extending it.
            // Without HOME, "~" is taken as an ordinary name.
            if (home && *home) return fs::path(home) / name.substr(name.size() > 1 ? 2 : 1);
        }
        if (name.starts_with("/")) return fs::path(name).lexically_normal();
        return (fs::path(folder_) / name).lexically_normal();
    }

    // Enter, a double click and OK: enter the folder named, or take the file.
    void accept() {
        if (name_.empty()) {
            status_ = "Bitte einen Dateinamen eingeben.";
            return;
        }
        const fs::path path = resolve(name_);
        std::error_code error;
        // Comes first, so a folder is entered whether or not its name was typed with a slash, and
        // in save mode it cannot be taken as the file to write.
        if (fs::is_directory(path, error)) return enterFolder(plainFolder(path));
        if (name_.back() == '/') {
            status_ = "Ordner nicht gefunden.";
            return;
        }
        if (!request_.save) {
            if (fs::exists(path, error)) return finish(path.string(), false);
            status_ = "Datei nicht gefunden.";
            return;
        }
        // A new file needs an existing folder to go into; the dialog only returns the path and
        // creates nothing.
        if (!fs::is_directory(path.parent_path(), error)) {
            status_ = "Ordner nicht gefunden.";
            return;
        }
        if (fs::exists(path, error)) {
            // Kept as resolved now, so the answer J applies to exactly the path that was asked
            // about.
            pendingPath_ = path.string();
            askingOverwrite_ = true;
            status_ = "Datei existiert bereits. Überschreiben? (J/N)";
            return;
        }
        finish(path.string(), false);
    }

    void enterFolder(const std::string& folder) {
        folder_ = folder;
        entries_ = listDialogFolder(folder_, request_.pattern);
        // No row is selected in a new folder, and the name is cleared, also one typed for saving.
        selected_ = -1;
        top_ = 0;
        name_.clear();
        nameFromSelection_ = false;
        status_.clear();
        // Keeps a click in the new list from pairing with an earlier click on the same row number
        // in the old one.
        lastClickIndex_ = -1;
        dirty_ = true;
    }

    // Only records the outcome; the loop in run ends on done_. Cancelling gives an empty path
    // without a close request, and the close key an empty path with one.
    void finish(std::string path, bool closeRequested) {
        result_.path = std::move(path);
        result_.closeRequested = closeRequested;
        done_ = true;
    }

    // --- Drawing ------------------------------------------------------------------------------

    void raisedBox(int x1, int y1, int x2, int y2) {
        // Light edges at the top and left and dark ones at the bottom and right make the box look
        // raised.
        canvas_.fillBox(x1, y1, x2, y2, kGrey);
        canvas_.drawBox(x1, y1, x2, y2, kBlack);
        canvas_.drawLine(x1 + 1, y1 + 1, x2 - 1, y1 + 1, kWhite);
        canvas_.drawLine(x1 + 1, y1 + 1, x1 + 1, y2 - 1, kWhite);
        canvas_.drawLine(x1 + 1, y2 - 1, x2 - 1, y2 - 1, kDarkGrey);
        canvas_.drawLine(x2 - 1, y1 + 1, x2 - 1, y2 - 1, kDarkGrey);
    }

    void button(int x1, int x2, std::string_view labelUtf8) {
        raisedBox(x1, kButtonTop, x2, kButtonBottom);
        const std::string label = toCp437(labelUtf8);
        // Measured after the conversion to one byte per character; the UTF-8 length would count
        // some letters twice and put the label off centre.
        const int width = static_cast<int>(label.size()) * 8;
        canvas_.drawText((x1 + x2 + 1 - width) / 2, (kButtonTop + kButtonBottom + 1) / 2 - 4, label,
                         kBlack);
    }

    void draw() {
        dirty_ = false;
        // Repainting the whole box erases the previous list, name and status text, so nothing
        // needs clearing separately. The parts follow from back to front.
        raisedBox(kLeft, kTop, kRight, kBottom);
        canvas_.fillBox(kLeft + 2, kTop + 2, kRight - 2, kTop + 15, kBlue);
        canvas_.drawText(kLeft + 8, kTop + 5, head(toCp437(request_.title), kTextChars), kWhite);

        const std::string folderLabel = toCp437("Ordner: ");
        // A long path is cut at the front because its end names the current folder.
        canvas_.drawText(kListLeft, kListTop - 12,
                         folderLabel + tail(toCp437(folder_), kTextChars - folderLabel.size()),
                         kBlack);

        canvas_.fillBox(kListLeft, kListTop, kListRight, kListBottom, kWhite);
        canvas_.drawBox(kListLeft, kListTop, kListRight, kListBottom, kBlack);
        for (int row = 0; row < kListRows; ++row) {
            const int index = top_ + row;
            if (index >= static_cast<int>(entries_.size())) break;
            const DialogEntry& entry = entries_[static_cast<std::size_t>(index)];
            const int y = rowTop(row);
            int colour = kBlack;
            if (index == selected_) {
                canvas_.fillBox(kListLeft + 2, y, kListRight - 2, y + kRowHeight - 1, kBlue);
                colour = kWhite;
            }
            const std::string text = toCp437(entry.folder ? entry.name + "/" : entry.name);
            // Two characters fewer than the full width leave room for the scroll arrows at the
            // right.
            canvas_.drawText(kListLeft + 4, y + 1, head(text, kTextChars - 2), colour);
        }
        // Arrows at the right edge when there is more above or below.
        if (top_ > 0) canvas_.drawText(kListRight - 11, rowTop(0) + 1, "\x1e", kDarkGrey);
        if (top_ + kListRows < static_cast<int>(entries_.size()))
            canvas_.drawText(kListRight - 11, rowTop(kListRows - 1) + 1, "\x1f", kDarkGrey);

        canvas_.drawText(kListLeft, kFieldTop + 3, toCp437("Dateiname:"), kBlack);
        canvas_.fillBox(kFieldLeft, kFieldTop, kFieldRight, kFieldBottom, kWhite);
        canvas_.drawBox(kFieldLeft, kFieldTop, kFieldRight, kFieldBottom, kBlack);
        // The field shows the end of a long name, with "_" as the cursor, so the place being typed
        // at stays visible.
        const std::size_t fieldChars = static_cast<std::size_t>((kFieldRight - kFieldLeft - 10) / 8);
        canvas_.drawText(kFieldLeft + 4, kFieldTop + 3, tail(toCp437(name_) + "_", fieldChars), kBlack);

        if (!status_.empty())
            canvas_.drawText(kListLeft, kFieldBottom + 8, head(toCp437(status_), kTextChars), kRed);

        button(kOkLeft, kOkRight, "OK");
        button(kCancelLeft, kCancelRight, "Abbrechen");
    }

    Platform& platform_;
    Canvas& canvas_;
    // Held by reference, so the request must outlive the dialog object.
    const FileDialogRequest& request_;

    std::string folder_;
    std::vector<DialogEntry> entries_;
    int selected_ = -1;
    int top_ = 0;
    std::string name_;  // UTF-8
    // True while name_ is a copy of the selected row; typing or backspace then replaces the name
    // as a whole.
    bool nameFromSelection_ = false;
    std::string status_;  // UTF-8
    bool askingOverwrite_ = false;
    std::string pendingPath_;
    int lastClickIndex_ = -1;
    double lastClickTime_ = 0.0;
    bool dirty_ = true;
    bool done_ = false;
    DrawnDialogResult result_;
};

}  // namespace

bool matchesIgnoringCase(std::string_view name, std::string_view pattern) {
    if (pattern.empty()) return true;
    // Iterative glob match with backtracking to the last '*'.
    std::size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // The star first matches nothing; its position and the place in the name are kept for
            // a later retry.
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            // On a mismatch, the last star takes one more character. For "song.wav" and "*.wav" it
            // grows until it covers "song", and then ".wav" matches to the end.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Pattern left over other than stars is a mismatch: "ab" does not match "ab?", as "?" needs a
    // character.
    return p == pattern.size();
}

std::vector<DialogEntry> listDialogFolder(const std::string& folder, const std::string& pattern) {
    std::vector<DialogEntry> folders, files;
    std::error_code error;
    // The error code versions are used so that an unreadable folder ends the loop without an
    // exception and yields what was read so far.
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        // Separate from `error`, so one entry whose type cannot be read does not end the listing;
        // it is then treated as a file. The pattern applies to files only, which keeps every
        // visible folder reachable.
        std::error_code typeError;
        if (it->is_directory(typeError))
            folders.push_back({name, true});
        else if (matchesIgnoringCase(name, pattern))
            files.push_back({name, false});
    }
    const auto byName = [](const DialogEntry& a, const DialogEntry& b) {
        return lessIgnoringCase(a.name, b.name);
    };
    // Sorted separately, so folders stay ahead of files.
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    std::vector<DialogEntry> entries;
    // The root has no parent and so gets no "..", which otherwise stands first, outside the sort.
    if (fs::path(folder).has_relative_path()) entries.push_back({"..", true});
    entries.insert(entries.end(), folders.begin(), folders.end());
    entries.insert(entries.end(), files.begin(), files.end());
    return entries;
}

DrawnDialogResult runDrawnFileDialog(Platform& platform, const FileDialogRequest& request) {
    return DrawnFileDialog(platform, request).run();
}

}  // namespace melo::sdl
