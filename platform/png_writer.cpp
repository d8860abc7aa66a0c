/*
 * Moves pixels between RGB buffers and PNG files through libpng's simplified API. A canvas is
 * first expanded to RGB triples and then takes the same path as a plain buffer. Reading goes the
 * other way and returns a buffer the caller owns; failures are reported as false or as an empty
 * optional.
 */
#include "platform/png_writer.h"

#include <png.h>

#include <cstring>

#include "platform/canvas.h"

namespace melo {

bool writePng(const std::string& path, const Canvas& canvas) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(Canvas::kWidth) * Canvas::kHeight * 3);
    canvas.toRgb(rgb.data());
    return writeRgbPng(path, Canvas::kWidth, Canvas::kHeight, rgb.data());
}

bool writeRgbPng(const std::string& path, int width, int height, const std::uint8_t* rgb) {
    if (width <= 0 || height <= 0) return false;
    png_image image;
    // The simplified API expects a zeroed struct with only the version set before its first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // The row stride of 0 means tightly packed rows, so `rgb` must hold width * 3 bytes per row
    // without padding.
    const bool ok = png_image_write_to_file(&image, path.c_str(), 0, rgb, 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

std::optional<RgbImage> readPng(const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
    // Set only after the header is read, because reading it fills in the file's own format.
    // PNG_IMAGE_SIZE below depends on it: a 4 x 2 picture needs 24 bytes.
    image.format = PNG_FORMAT_RGB;
    RgbImage result;
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    result.rgb.resize(PNG_IMAGE_SIZE(image));
    // A background is needed only for files with alpha; black is what the window shows.
    const png_color black{0, 0, 0};
    if (!png_image_finish_read(&image, &black, result.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return result;
}

}  // namespace melo
