#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace melo {
namespace {

using namespace literals;

TEST(Cp437, GermanLettersBecomeTheirSingleBytes) {
    EXPECT_EQ(toCp437("äöüÄÖÜß"), std::string("\x84\x94\x81\x8E\x99\x9A\xE1"));
    EXPECT_EQ("Datei öffnen"_cp437, std::string("Datei \x94" "ffnen"));
    EXPECT_EQ(toCp437("ABC xyz 123"), "ABC xyz 123");
    EXPECT_EQ(toCp437("€"), "?");                       // not in the code page
    EXPECT_EQ(toCp437("\x84"), "\x84");                  // already a code-page byte
    EXPECT_EQ(toCp437("\xC3"), "\xC3");                  // cut-off sequence passes through
}

TEST(Cp437, RoundTripsEveryByte) {
    std::string all;
    for (int i = 1; i < 256; ++i) all += static_cast<char>(i);
    EXPECT_EQ(toCp437(fromCp437(all)), all);
    EXPECT_EQ(fromCp437("\x94"), "ö");
}

}  // namespace
}  // namespace melo
