#pragma once

#include <functional>
#include <string>

#include "platform/app/ImagePicker.h"

// Saves the picture chosen in an image picker as a PNG file in the
// temporary folder and reports (success, path); a cancel, a pick without a
// picture or address, or a failed write reports (false, ""). Main thread.
class BGPickerDelegate : public ImagePickerDelegate {
 public:
  void setCompletionCallback(std::function<void(bool, std::string)> completion) { callback = std::move(completion); }

  void imagePickerDidFinishPicking(ImagePickerController& picker, const PickedMediaInfo& info) override;
  void imagePickerDidCancel(ImagePickerController& picker) override;

  static Image normalizedImage(const Image& image);

  std::function<void(bool, std::string)> callback;
};
