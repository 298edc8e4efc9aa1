#pragma once

#include <functional>
#include <string>

#include "platform/app/DocumentPicker.h"

// Reports each file picked in a document picker as (path, true), in the
// order given; a cancel reports nothing. Main thread.
class FilePickerDelegate : public DocumentPickerDelegate {
 public:
  void documentPickerDidPickDocuments(const std::vector<Url>& urls) override {
    for (const Url& url : urls) completionCallback(url.path(), true);
  }
  void documentPickerWasCancelled() override {}

  std::function<void(std::string, bool)> completionCallback;
};
