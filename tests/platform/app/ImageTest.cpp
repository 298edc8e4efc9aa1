/*
 * Tests Image in two ways. upright() must reorder the pixels of each stored orientation into an Up
 * image. pngData() must produce bytes that stb_image decodes back to the same pixels, and
 * writeAtomically() must store bytes at a path without leaving other files behind. A 3 by 2 image
 * numbered in its red channel makes each pixel's new position easy to read.
 */
#include "platform/app/Image.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/TempFolder.h"

namespace {

// A 3 by 2 picture whose pixels are numbered 0..5 in the red channel, rows from the top.
Image numbered(Image::Orientation orientation) {
  Image image;
  image.width = 3;
  image.height = 2;
  image.orientation = orientation;
  // Each pixel adds four bytes: red set to i, then zero green, zero blue and alpha 255, so rgba
  // holds 24 bytes in row order.
  for (int i = 0; i < 6; ++i) image.rgba.insert(image.rgba.end(), {std::uint8_t(i), 0, 0, 255});
  return image;
}

std::vector<int> reds(const Image& image) {
  std::vector<int> out;
  // Steps by four to pick only the red byte of each pixel, giving the numbering in output order.
  for (size_t i = 0; i < image.rgba.size(); i += 4) out.push_back(image.rgba[i]);
  return out;
}

}  // namespace

TEST(Image, UprightTurnsEachOrientation) {
  // Stored 0 1 2 / 3 4 5.
  struct Case {
    Image::Orientation orientation;
    int width;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {Image::Orientation::Up, 3, {0, 1, 2, 3, 4, 5}},
      {Image::Orientation::Down, 3, {5, 4, 3, 2, 1, 0}},
      {Image::Orientation::Right, 2, {3, 0, 4, 1, 5, 2}},  // a quarter turn clockwise
      {Image::Orientation::Left, 2, {2, 5, 1, 4, 0, 3}},   // a quarter turn anticlockwise
      {Image::Orientation::UpMirrored, 3, {2, 1, 0, 5, 4, 3}},
      {Image::Orientation::DownMirrored, 3, {3, 4, 5, 0, 1, 2}},
  };
  for (const Case& c : cases) {
    // For Right, the first output row reads the stored left column from bottom to top, 3 then 0.
    const Image up = numbered(c.orientation).upright();
    EXPECT_EQ(up.orientation, Image::Orientation::Up);
    // Quarter turns swap width and height, so Right and Left expect a width of 2.
    EXPECT_EQ(up.width, c.width);
    EXPECT_EQ(reds(up), c.expected) << int(c.orientation);
  }
}

TEST(Image, PngDataDecodesToTheSamePixelsAndWritesAtomically) {
  const Image image = numbered(Image::Orientation::Up);
  const std::vector<std::uint8_t> png = image.pngData();
  ASSERT_FALSE(png.empty());
  int w = 0, h = 0, n = 0;
  unsigned char* pixels = stbi_load_from_memory(png.data(), int(png.size()), &w, &h, &n, 4);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  // Compares all 24 bytes because stb was asked for four channels, so its buffer has the same
  // layout as rgba.
  EXPECT_TRUE(std::equal(image.rgba.begin(), image.rgba.end(), pixels));
  stbi_image_free(pixels);

  testsupport::TempFolder folder;
  const std::string path = folder.path() + "/picked.png";
  EXPECT_TRUE(Image::writeAtomically(path, png));
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}), png);
  // Exactly one entry in the folder means no temporary file was left beside the written one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);  // no leftovers
  // Writing into a directory that does not exist reports failure, and so does writing empty data
  // on the next line.
  EXPECT_FALSE(Image::writeAtomically(folder.path() + "/missing/x.png", png));
  EXPECT_FALSE(Image::writeAtomically(path, {}));
  // A default Image has no pixels and encodes to no bytes.
  EXPECT_TRUE(Image().pngData().empty());
}
