#include "platform/app/ImagePicker.h"

// Names the entries that are present, in a fixed order: edited image, original image, then
// reference URL.
std::vector<std::string> PickedMediaInfo::keys() const {
  std::vector<std::string> out;
  if (editedImage) out.emplace_back("editedImage");
  if (originalImage) out.emplace_back("originalImage");
  if (referenceUrl) out.emplace_back("referenceURL");
  return out;
}
