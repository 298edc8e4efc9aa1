/*
 * Handles an image picker's result: takes the edited picture over the original, turns it upright,
 * and writes it as PNG into the temporary folder under the last component of its reference
 * address. Every path dismisses the picker before calling callback, which gets (true, path) only
 * when the file was written.
 */
#include "hosts/ios-app/BGPickerDelegate.h"

#include <filesystem>
#include <system_error>

#include "framework/core/Log.h"
#include "platform/foundation/SystemLog.h"

namespace fs = std::filesystem;

void BGPickerDelegate::imagePickerDidFinishPicking(ImagePickerController& picker, const PickedMediaInfo& info) {
  for (const std::string& key : info.keys()) SystemLog::write(key);
  const Image* chosen = info.editedImage ? &*info.editedImage : info.originalImage ? &*info.originalImage : nullptr;
  if (chosen == nullptr) {
    picker.dismiss(false);
    callback(false, "");
    return;
  }
  const Image image = normalizedImage(*chosen);
  if (!info.referenceUrl) {
    Log::d() << "UIImagePickerControllerReferenceURL was nil";
    picker.dismiss(false);
    callback(false, "");
    return;
  }
  // The name comes from outside: only a plain file name is used.
  std::string name = info.referenceUrl->lastPathComponent();
  // An empty name, "." or ".." would name the folder itself or its parent, so a fixed name
  // replaces it.
  if (name.empty() || name == "." || name == "..") name = "picked.png";
  std::error_code ec;
  const std::string path = (fs::temp_directory_path(ec) / name).string();
  // A failure to find the temporary folder skips the write and reports failure.
  const bool written = !ec && Image::writeAtomically(path, image.pngData());
  picker.dismiss(false);
  if (written) {
    callback(true, path);
  } else {
    SystemLog::write("Could not write the picked image");
    callback(false, "");
  }
}

void BGPickerDelegate::imagePickerDidCancel(ImagePickerController& picker) {
  picker.dismiss(false);
  callback(false, "");
}

Image BGPickerDelegate::normalizedImage(const Image& image) {
  if (image.orientation == Image::Orientation::Up) return image;
  return image.upright();
}
