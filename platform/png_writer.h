// PNG files of the canvas: snapshots of the replay runner and pictures compared by tests.
// Pixels are written as 8-bit RGB through the palette, as a user would see them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace melo {

class Canvas;

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // row-major RGB triples, width * height * 3 bytes
};

// Writes the canvas through its palette. Returns false when the file cannot be written.
bool writePng(const std::string& path, const Canvas& canvas);

// Writes `width` x `height` RGB triples.
bool writeRgbPng(const std::string& path, int width, int height, const std::uint8_t* rgb);

// Reads any PNG as 8-bit RGB (alpha dropped); empty when it cannot be read.
std::optional<RgbImage> readPng(const std::string& path);

}  // namespace melo
