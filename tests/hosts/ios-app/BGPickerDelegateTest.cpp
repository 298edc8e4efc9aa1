/*
 * Tests BGPickerDelegate's completion callback: a cancel or any failed pick reports false with an
 * empty path, and a successful pick writes an upright PNG into the temporary folder and reports
 * its path. The fixture records every report, deletes each reported file in TearDown and captures
 * the log so tests can check what was printed. picture builds a 2x1 red-then-blue RGBA image whose
 * orientation decides how the saved file is turned.
 */
#include "hosts/ios-app/BGPickerDelegate.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/StreamCapture.h"

namespace fs = std::filesystem;

namespace {

struct Report {
  bool success;
  std::string path;
};

Image picture(Image::Orientation orientation) {
  Image image;
  image.width = 2;
  image.height = 1;
  image.orientation = orientation;
  // Eight bytes: two RGBA pixels, red at x=0 and blue at x=1.
  image.rgba = {255, 0, 0, 255, 0, 0, 255, 255};  // red, blue
  return image;
}

class BGPickerDelegateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each report is stored, so a test checks the count to prove the callback fired exactly once.
    delegate.setCompletionCallback([this](bool ok, std::string path) { reports.push_back({ok, path}); });
  }
  void TearDown() override {
    // Only non-empty paths name files to remove; failure reports carry an empty path.
    for (const Report& r : reports)
      if (!r.path.empty()) fs::remove(r.path);
  }
  BGPickerDelegate delegate;
  ImagePickerController picker;
  std::vector<Report> reports;
  testsupport::LogCapture log;
};

}  // namespace

TEST_F(BGPickerDelegateTest, CancelReportsFailureOnce) {
  delegate.imagePickerDidCancel(picker);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_FALSE(reports[0].success);
  EXPECT_EQ(reports[0].path, "");
  EXPECT_TRUE(picker.dismissed);
  // A cancel dismisses the picker without animation.
  EXPECT_FALSE(picker.dismissedAnimated);
}

TEST_F(BGPickerDelegateTest, TheEditedPictureIsSavedUprightAsPng) {
  PickedMediaInfo info;
  info.originalImage = picture(Image::Orientation::Up);
  info.editedImage = picture(Image::Orientation::Right);  // preferred; turned to 1 by 2
  // The file is named after the URL's last segment with the query dropped, IMG_<pid>.PNG; the
  // process id keeps concurrent runs from writing the same file.
  info.referenceUrl = Url("library://asset/IMG_" + std::to_string(::getpid()) + ".PNG?id=1");
  delegate.imagePickerDidFinishPicking(picker, info);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].success);
  EXPECT_EQ(fs::path(reports[0].path).parent_path(), fs::temp_directory_path());
  EXPECT_EQ(fs::path(reports[0].path).filename(), "IMG_" + std::to_string(::getpid()) + ".PNG");
  EXPECT_TRUE(picker.dismissed);
  int w = 0, h = 0, n = 0;
  // Asking for 4 channels, the 1x2 result holds red in bytes 0-3 and blue in bytes 4-7, so byte 0
  // is red's R and byte 6 is blue's B.
  unsigned char* pixels = stbi_load(reports[0].path.c_str(), &w, &h, &n, 4);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(pixels[0], 255);  // red on top
  EXPECT_EQ(pixels[6], 255);  // blue below
  stbi_image_free(pixels);
  EXPECT_NE(log.text().find("editedImage"), std::string::npos);
  EXPECT_NE(log.text().find("referenceURL"), std::string::npos);
}

// Three separate failures, no picture, no reference URL and an empty image that cannot be encoded,
// each report false once.
TEST_F(BGPickerDelegateTest, MissingPictureOrAddressOrAFailedWriteReportsFailure) {
  PickedMediaInfo noPicture;
  noPicture.referenceUrl = Url("library://asset/a.png");
  delegate.imagePickerDidFinishPicking(picker, noPicture);
  PickedMediaInfo noAddress;
  noAddress.originalImage = picture(Image::Orientation::Up);
  delegate.imagePickerDidFinishPicking(picker, noAddress);
  PickedMediaInfo broken;
  broken.originalImage = Image{};  // nothing to encode
  broken.referenceUrl = Url("library://asset/broken.png");
  delegate.imagePickerDidFinishPicking(picker, broken);
  ASSERT_EQ(reports.size(), 3u);
  for (const Report& r : reports) {
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.path, "");
  }
  EXPECT_NE(log.text().find("UIImagePickerControllerReferenceURL was nil"), std::string::npos);
}

TEST_F(BGPickerDelegateTest, AnAddressEndingInDotsStaysInTheTemporaryFolder) {
  PickedMediaInfo info;
  info.originalImage = picture(Image::Orientation::Up);
  // A last segment of '..' is not used as a file name; the file falls back to picked.png inside
  // the temporary folder.
  info.referenceUrl = Url("library://asset/..");
  delegate.imagePickerDidFinishPicking(picker, info);
  ASSERT_EQ(reports.size(), 1u);
  ASSERT_TRUE(reports[0].success);
  EXPECT_EQ(fs::path(reports[0].path), fs::temp_directory_path() / "picked.png");
}
