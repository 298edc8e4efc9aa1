#pragma once

#include <vector>

#include "platform/app/Url.h"

// Receives the files the user picked in a document picker.
class DocumentPickerDelegate {
 public:
  virtual ~DocumentPickerDelegate() = default;
  virtual void documentPickerDidPickDocuments(const std::vector<Url>& urls) = 0;
  virtual void documentPickerWasCancelled() = 0;
};
