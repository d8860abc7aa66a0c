/*
 * Turns script text into a ReplayScript and loads one into the headless platform.
 * parseReplayScript cuts the text at newlines and feeds every line to a single Parser, which
 * stamps events with a time cursor that only waits, key strokes and clicks advance. The first bad
 * line throws, so no half-parsed script is returned. loadReplayScript then passes on everything a
 * run needs except programArguments, which stay in the script for its owner to use.
 */
#include "platform/headless/replay_script.h"

#include <charconv>
#include <cmath>
#include <set>

#include "platform/canvas.h"
#include "platform/cp437.h"
#include "platform/headless/headless_platform.h"
#include "platform/key_names.h"
#include "platform/platform.h"

namespace melo {
namespace {

// Bounds a single wait, not their sum: the 64-bit cursor has room for about nine billion waits of
// this length.
constexpr std::int64_t kMaxWaitMs = 1'000'000'000;  // about eleven days: enough for any script

// Counting '\r' as blank lets files with CRLF line ends parse, since lines are cut at '\n' alone
// and trim then drops the '\r'.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Folds only ASCII letters, whatever the locale; other bytes pass unchanged.
std::string lowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The words are views into `s`, so its text must outlive them. Runs of blanks never produce an
// empty word.
std::vector<std::string_view> splitWords(std::string_view s) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isBlank(s[i])) ++i;
        const std::size_t start = i;
        while (i < s.size() && !isBlank(s[i])) ++i;
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

// Works in one pass from left to right. Inserted folder text is not scanned again, and an unknown
// placeholder is copied as it stands.
std::string expandFolders(std::string_view text, const ReplayFolders& folders) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text.substr(i).starts_with("${OUTDIR}")) {
            out += folders.outDir;
            // The length of "${OUTDIR}"; the longer placeholder below takes 12.
            i += 9;
        } else if (text.substr(i).starts_with("${SCRIPTDIR}")) {
            out += folders.scriptDir;
            i += 12;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Parses the lines one by one, moving the time cursor on.
class Parser {
public:
    // Keeps a reference, so `folders` must live as long as the parser.
    explicit Parser(const ReplayFolders& folders) : folders_(folders) {}

    void line(int number, std::string_view text);
    // Moves the script out, so call it once, after the last line.
    ReplayScript finish() {
        script_.endMs = cursorMs_;
        return std::move(script_);
    }

private:
    // Relies on line() having stored the line number before it checks anything.
    [[noreturn]] void fail(const std::string& message) const { throw ReplayScriptError(line_, message); }

    void expectCount(const std::vector<std::string_view>& args, std::size_t count, const char* usage) const {
        if (args.size() != count) fail(std::string("usage: ") + usage);
    }
    std::int64_t integer(std::string_view word, std::int64_t low, std::int64_t high, const char* what) const {
        std::int64_t value = 0;
        const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
        // The end test rejects trailing text such as "12ms". A number too large for 64 bits sets
        // `ec` and gets this same message, not the range message.
        if (ec != std::errc() || end != word.data() + word.size())
            fail(std::string(what) + " must be a whole number, not \"" + std::string(word) + "\"");
        if (value < low || value > high)
            fail(std::string(what) + " must lie between " + std::to_string(low) + " and " + std::to_string(high));
        return value;
    }
    double decimal(std::string_view word, const char* what) const {
        double value = 0;
        const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
        // from_chars also accepts "inf" and "nan"; isfinite keeps them out of the range checks and
        // conversions done by the callers.
        if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value))
            fail(std::string(what) + " must be a number, not \"" + std::string(word) + "\"");
        return value;
    }
    int key(std::string_view name) const {
        const std::optional<int> code = scanCodeForKeyName(name);
        if (!code) fail("unknown key \"" + std::string(name) + "\"");
        return *code;
    }
    int button(std::string_view word) const {
        const std::string w = lowerCase(word);
        if (w == "left") return kLeftButton;
        if (w == "right") return kRightButton;
        fail("the button must be left or right, not \"" + std::string(word) + "\"");
    }
    // X may be -1, which puts the pointer outside the window; Y has no such value.
    std::pair<int, int> position(std::string_view xWord, std::string_view yWord) const {
        const int x = static_cast<int>(integer(xWord, -1, Canvas::kWidth - 1, "X"));
        const int y = static_cast<int>(integer(yWord, 0, Canvas::kHeight - 1, "Y"));
        return {x, y};
    }
    // Appends without sorting. Events stay in time order because a command that adds a later event
    // also moves the cursor up to it.
    void add(TimelineEvent event) { script_.events.push_back(std::move(event)); }

    const ReplayFolders& folders_;
    ReplayScript script_;
    std::int64_t cursorMs_ = 0;
    int line_ = 0;
    // Lives as long as the parser, so a repeated name is found however far apart the two lines
    // are.
    std::set<std::string> snapshotNames_;
};

// Runs one script line. Blank lines and lines starting with '#' do nothing, but they still count
// in the line numbers.
void Parser::line(int number, std::string_view text) {
    line_ = number;
    text = trim(text);
    if (text.empty() || text.front() == '#') return;
    std::size_t split = 0;
    while (split < text.size() && !isBlank(text[split])) ++split;
    const std::string command = lowerCase(text.substr(0, split));
    // The text after the command word and its separating blanks, taken literally.
    const std::string_view rest = trim(text.substr(split));
    // The same with a trailing comment removed, split into words.
    const std::vector<std::string_view> args = splitWords(rest.substr(0, rest.find('#')));
    // The command's start time, which stays fixed while a branch moves the cursor.
    const std::int64_t t = cursorMs_;

    if (command == "wait") {
        expectCount(args, 1, "wait MS");
        cursorMs_ += integer(args[0], 0, kMaxWaitMs, "MS");
    } else if (command == "key") {
        expectCount(args, 1, "key NAME");
        const int code = key(args[0]);
        // With the cursor at 1000, the key goes down at 1000 and up at 1060, and the next command
        // starts at 1060.
        add(TimelineEvent::keyDown(t, code));
        add(TimelineEvent::keyUp(t + kScriptPressMs, code));
        cursorMs_ += kScriptPressMs;
    } else if (command == "down" || command == "up") {
        expectCount(args, 1, command == "down" ? "down NAME" : "up NAME");
        const int code = key(args[0]);
        // The cursor stays put, so a key can be held across other commands: "down LShift", "key
        // A", "up LShift".
        add(command == "down" ? TimelineEvent::keyDown(t, code) : TimelineEvent::keyUp(t, code));
    } else if (command == "type") {
        // Uses `rest` instead of `args`, so inner blanks and '#' are typed too; only the outer
        // blanks are lost.
        if (rest.empty()) fail("usage: type TEXT");
        // One event per CP437 character, all at the same time; typing does not advance the cursor.
        for (char c : toCp437(rest)) add(TimelineEvent::type(t, std::string(1, c)));
    } else if (command == "move") {
        expectCount(args, 2, "move X Y");
        const auto [x, y] = position(args[0], args[1]);
        add(TimelineEvent::pointerMove(t, x, y));
    } else if (command == "press") {
        expectCount(args, 1, "press left|right");
        add(TimelineEvent::buttonDown(t, button(args[0])));
    } else if (command == "release") {
        expectCount(args, 0, "release");
        // Names no button: both bits are sent, 1 | 2 = 3.
        add(TimelineEvent::buttonUp(t, kLeftButton | kRightButton));
    } else if (command == "click") {
        if (args.size() != 2 && args.size() != 3) fail("usage: click X Y [left|right]");
        const auto [x, y] = position(args[0], args[1]);
        const int b = args.size() == 3 ? button(args[2]) : kLeftButton;
        // Move and press share one time, so their order in the list is what puts the pointer in
        // place before the button goes down.
        add(TimelineEvent::pointerMove(t, x, y));
        add(TimelineEvent::buttonDown(t, b));
        add(TimelineEvent::buttonUp(t + kScriptPressMs, b));
        cursorMs_ += kScriptPressMs;
    } else if (command == "wheel") {
        expectCount(args, 1, "wheel N");
        add(TimelineEvent::wheel(t, static_cast<int>(integer(args[0], -10000, 10000, "N"))));
    } else if (command == "close") {
        expectCount(args, 0, "close");
        add(TimelineEvent::close(t));
    } else if (command == "kill") {
        expectCount(args, 0, "kill");
        add(TimelineEvent::kill(t));
    } else if (command == "dialog") {
        if (rest.empty()) fail("usage: dialog PATH|cancel");
        // Only the exact lower-case word cancels, unlike command names, which ignore case. A '#'
        // here is part of the path.
        script_.dialogAnswers.push_back(rest == "cancel" ? std::string() : expandFolders(rest, folders_));
    } else if (command == "argument") {
        if (rest.empty()) fail("usage: argument TEXT");
        // Each line adds one argument, inner blanks included.
        script_.programArguments.push_back(expandFolders(rest, folders_));
    } else if (command == "memory") {
        expectCount(args, 1, "memory MB");
        const double mb = decimal(args[0], "MB");
        // Must come before the conversion below: casting a negative double to an unsigned type is
        // undefined.
        if (mb < 0) fail("MB must not be negative");
        // Anything above 4 GB reads as 4294967295 anyway; limit here so the conversion is safe.
        const double bytes = std::floor(std::min(mb, 8192.0) * 1048576.0);
        // Fractions are allowed: 1.5 MB becomes 1572864 bytes.
        add(TimelineEvent::memory(t, static_cast<std::uint64_t>(bytes)));
    } else if (command == "snap") {
        expectCount(args, 1, "snap NAME");
        // expectCount has ensured one word, and words are never empty, so front() below is valid.
        const std::string name(args[0]);
        for (char c : name)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-' || c == '.'))
                fail("a snapshot name may hold only letters, digits, '_', '-' and '.'");
        // Together with the character check this rules out path separators, "." and "..".
        if (name.front() == '.') fail("a snapshot name must not start with '.'");
        // insert reports false for a name already present. Case counts, so "A" and "a" are two
        // names.
        if (!snapshotNames_.insert(name).second) fail("snapshot \"" + name + "\" is taken twice");
        add(TimelineEvent::snapshot(t, name));
    } else if (command == "limit") {
        expectCount(args, 1, "limit SECONDS");
        const double seconds = decimal(args[0], "SECONDS");
        if (seconds <= 0 || seconds > 1e6) fail("SECONDS must lie above 0 and at most 1000000");
        // Neither adds an event nor moves the cursor; a later limit line replaces this value.
        script_.limitSeconds = seconds;
    } else if (command == "env") {
        // The first word is the name and all the rest is the value, '#' and inner blanks included.
        // The value may be empty.
        std::size_t nameEnd = 0;
        while (nameEnd < rest.size() && !isBlank(rest[nameEnd])) ++nameEnd;
        const std::string_view name = rest.substr(0, nameEnd);
        if (name.empty()) fail("usage: env NAME VALUE");
        for (std::size_t i = 0; i < name.size(); ++i) {
            const char c = name[i];
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
            // A digit is accepted from the second character on: "A1" passes, "1A" fails.
            if (!letter && !(i > 0 && c >= '0' && c <= '9'))
                fail("bad environment variable name \"" + std::string(name) + "\"");
        }
        // A repeated name is appended as a further entry, not merged with the earlier one.
        script_.environment.emplace_back(std::string(name), expandFolders(trim(rest.substr(nameEnd)), folders_));
    } else {
        fail("unknown command \"" + std::string(text.substr(0, split)) + "\"");
    }
}

}  // namespace

// The limit counts from the end of the script: endMs 1060 with the default 600 seconds gives
// 601060.
std::int64_t ReplayScript::timeLimitMs() const {
    return endMs + std::llround(limitSeconds * 1000.0);
}

std::vector<std::string> ReplayScript::snapshotNames() const {
    std::vector<std::string> names;
    for (const TimelineEvent& e : events)
        if (e.kind == TimelineEventKind::Snapshot) names.push_back(e.text);
    return names;
}

ReplayScript parseReplayScript(std::string_view text, const ReplayFolders& folders) {
    Parser parser(folders);
    int number = 1;
    // With "<=" an empty text still yields one empty line, and so does a final newline; both are
    // ignored. The loop ends because the last line sets `start` to size + 1.
    for (std::size_t start = 0; start <= text.size(); ++number) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        parser.line(number, text.substr(start, end - start));
        start = end + 1;
    }
    return parser.finish();
}

void loadReplayScript(HeadlessPlatform& platform, const ReplayScript& script) {
    platform.schedule(script.events);
    for (const std::string& answer : script.dialogAnswers) platform.queueDialogAnswer(answer);
    // Keeps the script's order, on which the rule that later entries win depends.
    for (const auto& [name, value] : script.environment) platform.setEnvironment(name, value);
    platform.setTimeLimitMs(script.timeLimitMs());
}

}  // namespace melo
