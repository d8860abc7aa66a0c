// The small pure parts of the SDL platform: key encodings the real-window test cannot reach
// easily, and the system facts read from /proc and the environment.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/sdl/key_codes.h"
#include "platform/sdl/system_info.h"

namespace melo::sdl {
namespace {

using namespace std::string_literals;

// An entry for a key without text is a zero byte followed by its scan code, so 0x48 is 72, the
// code the Up key has in the held-key test below. The s suffix keeps that leading zero; a plain
// literal would compare as an empty string.
TEST(KeyCodes, KeypadTypesCursorKeysWithoutNumLockAndNothingWithIt) {
    EXPECT_EQ(keyDownEntry(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE), "\0\x48"s);
    EXPECT_EQ(keyDownEntry(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NONE), "\0\x53"s);
    EXPECT_EQ(keyDownEntry(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM), "");  // the digit comes as text
    EXPECT_EQ(keyDownEntry(SDL_SCANCODE_UP, SDLK_UP, KMOD_NUM), "\0\x48"s);
    EXPECT_EQ(keyDownEntry(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM), "\r");
    EXPECT_EQ(keyDownEntry(SDL_SCANCODE_A, SDLK_a, KMOD_NONE), "") << "letters arrive as text";
    EXPECT_EQ(keyDownEntry(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT), "");
    // The control code follows the layout's letter, not the key's position: z is the 26th letter,
    // giving 0x1a, where the position Y would give 0x19.
    EXPECT_EQ(keyDownEntry(SDL_SCANCODE_Y, SDLK_z, KMOD_RCTRL), "\x1a") << "Ctrl+Z on a German layout";
    EXPECT_EQ(keyDownEntry(SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE), "") << "Space arrives as text";
    EXPECT_EQ(keyDownEntry(SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_LCTRL), " ") << "Ctrl+Space brings no text";
}

TEST(KeyCodes, TextKeepsCodePage437CharactersAndDropsTheRest) {
    EXPECT_EQ(typedCharacters("a"), "a");
    // Each umlaut is several bytes in UTF-8 but must come out as a single byte.
    EXPECT_EQ(typedCharacters("äÖß?"), "\x84\x99\xe1?");
    EXPECT_EQ(typedCharacters("€x\x7f\x01"), "x");
}

TEST(KeyCodes, HeldKeysCoverBothCopiesOfAKey) {
    EXPECT_EQ(sdlScancodesFor(29), (std::array{SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL}));
    EXPECT_EQ(sdlScancodesFor(72), (std::array{SDL_SCANCODE_UP, SDL_SCANCODE_KP_8}));
    EXPECT_EQ(sdlScancodesFor(87)[0], SDL_SCANCODE_F11);
    // Codes outside the table on either side yield the unknown key.
    EXPECT_EQ(sdlScancodesFor(-1)[0], SDL_SCANCODE_UNKNOWN);
    EXPECT_EQ(sdlScancodesFor(500)[0], SDL_SCANCODE_UNKNOWN);
}

TEST(SystemInfo, AvailableMemoryIsMemAvailableInBytesLimitedTo32Bits) {
    // Kilobytes times 1024: 2048 gives 2097152. 4194303 is the largest count that still fits 32
    // bits, and 33554432 is held at the maximum instead of wrapping to 0. A missing or non-numeric
    // entry gives no value.
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"MemTotal:  8000 kB\nMemFree: 10 kB\nMemAvailable:    2048 kB\n", 2097152u},
        {"MemAvailable: 33554432 kB\n", 4294967295u},
        {"MemAvailable: 4194303 kB", 4294966272u},
        {"MemTotal: 8000 kB\n", std::nullopt},
        {"MemAvailable: lots\n", std::nullopt},
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(memAvailableBytes(text), bytes) << text;
    // This reads the running machine, so no exact figure can be expected.
    EXPECT_GT(availableMemoryBytes(), 0u);
}

TEST(SystemInfo, ConfigFolderFollowsXdgElseHome) {
    EXPECT_EQ(configFolderFor("/x/conf", "/home/u"), "/x/conf/melodraxium/");
    EXPECT_EQ(configFolderFor("/x/conf/", "/home/u"), "/x/conf/melodraxium/");
    // An empty, relative or null first argument falls back to the home folder, and a trailing
    // slash is not doubled.
    EXPECT_EQ(configFolderFor("", "/home/u"), "/home/u/.config/melodraxium/");
    EXPECT_EQ(configFolderFor("relative", "/home/u"), "/home/u/.config/melodraxium/");
    EXPECT_EQ(configFolderFor(nullptr, "/home/u/"), "/home/u/.config/melodraxium/");
}

TEST(SystemInfo, ProgramFolderIsTheFolderOfThisExecutable) {
    const std::string folder = programFolder();
    // Must stop here on an empty string, since back() on one is undefined.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // The test binary is built next to the program.
    EXPECT_EQ(folder, std::filesystem::path(MELODRAXIUM_PROGRAM).parent_path().string() + "/");
}

}  // namespace
}  // namespace melo::sdl
