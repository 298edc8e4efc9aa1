/*
 * Redraws images upright pixel by pixel, encodes them as PNG through stb_image_write with a
 * callback that collects the bytes, and writes files through a temporary file that is then renamed
 * into place.
 */
#include "platform/app/Image.h"

#include <stb/stb_image_write.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// stbi_write_png_to_func calls this for each chunk of encoded output; `context` is the byte vector
// that pngData passed.
void appendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

Image Image::upright() const {
  // An invalid image is returned unchanged, since its pixel buffer does not match its width and
  // height.
  if (orientation == Orientation::Up || !isValid()) return *this;
  // Quarter turns swap width and height: a stored 4x2 image with orientation Left becomes 2x4.
  const bool quarter = orientation == Orientation::Left || orientation == Orientation::Right ||
                       orientation == Orientation::LeftMirrored || orientation == Orientation::RightMirrored;
  Image out;
  out.width = quarter ? height : width;
  out.height = quarter ? width : height;
  out.scale = scale;
  out.rgba.resize(rgba.size());
  // For each upright pixel (x, y), the stored pixel it shows.
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      int sx = x, sy = y;
      switch (orientation) {
        case Orientation::Down: sx = width - 1 - x; sy = height - 1 - y; break;
        // Stored width 4: upright pixel (0, 0) reads stored pixel (3, 0), so the upright top-left
        // is the stored top-right.
        case Orientation::Left: sx = width - 1 - y; sy = x; break;            // stored turned 90 degrees clockwise
        case Orientation::Right: sx = y; sy = height - 1 - x; break;          // stored turned 90 degrees anticlockwise
        case Orientation::UpMirrored: sx = width - 1 - x; break;
        case Orientation::DownMirrored: sy = height - 1 - y; break;
        case Orientation::LeftMirrored: sx = y; sy = x; break;
        case Orientation::RightMirrored: sx = width - 1 - y; sy = height - 1 - x; break;
        case Orientation::Up: break;
      }
      // Four bytes per pixel, rows from the top: stored pixel (1, 2) in a 4-wide image starts at
      // byte (2*4+1)*4 = 36.
      const size_t from = (size_t(sy) * width + sx) * 4;
      const size_t to = (size_t(y) * out.width + x) * 4;
      for (int c = 0; c < 4; ++c) out.rgba[to + c] = rgba[from + c];
    }
  }
  return out;
}

std::vector<std::uint8_t> Image::pngData() const {
  std::vector<std::uint8_t> out;
  if (!isValid()) return out;
  // A zero return means encoding failed; the partial output is cleared, so callers get the same
  // empty result as for an invalid image.
  if (stbi_write_png_to_func(&appendBytes, &out, width, height, 4, rgba.data(), width * 4) == 0) out.clear();
  return out;
}

bool Image::writeAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return false;
  // The process id in the name keeps two processes writing the same path from sharing a temporary
  // file.
  const std::string temporary = path + ".part" + std::to_string(static_cast<long>(getpid()));
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose is checked too, because buffered data may fail to reach the file only when it is
  // flushed on close.
  const bool closed = std::fclose(file) == 0;
  std::error_code ec;
  if (written && closed) {
    // The temporary file sits beside `path`, so the rename stays within one folder.
    std::filesystem::rename(temporary, path, ec);
    if (!ec) return true;
  }
  // Every failed step ends here and removes the temporary file; an error from the removal itself
  // is ignored through `ec`.
  std::filesystem::remove(temporary, ec);
  return false;
}
