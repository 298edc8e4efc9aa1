#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/Image.h"
#include "platform/app/Url.h"

// What an image picker hands over: the picture as edited by the user, the
// original, and the address of the picture in the user's library.
struct PickedMediaInfo {
  std::optional<Image> editedImage;
  std::optional<Image> originalImage;
  std::optional<Url> referenceUrl;
  // Names of the entries present.
  std::vector<std::string> keys() const;
};

// The picker on screen; its delegate dismisses it when done.
class ImagePickerController {
 public:
  void dismiss(bool animated) {
    dismissed = true;
    dismissedAnimated = animated;
  }
  bool dismissed = false;
  bool dismissedAnimated = false;
};

class ImagePickerDelegate {
 public:
  virtual ~ImagePickerDelegate() = default;
  virtual void imagePickerDidFinishPicking(ImagePickerController& picker, const PickedMediaInfo& info) = 0;
  virtual void imagePickerDidCancel(ImagePickerController& picker) = 0;
};
