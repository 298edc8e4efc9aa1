#include "hosts/ios-app/FilePickerDelegate.h"

#include <gtest/gtest.h>

TEST(FilePickerDelegate, ReportsEachPickedFileInOrderAndNothingOnCancel) {
  FilePickerDelegate delegate;
  std::vector<std::string> reports;
  delegate.completionCallback = [&](std::string path, bool ok) { reports.push_back(path + (ok ? " ok" : " no")); };
  delegate.documentPickerWasCancelled();
  EXPECT_TRUE(reports.empty());
  delegate.documentPickerDidPickDocuments(
      {Url("file:///tmp/b%20c.wav"), Url("file:///tmp/a.wav"), Url("/home/me/z.tarvofxpreset")});
  EXPECT_EQ(reports, (std::vector<std::string>{"/tmp/b c.wav ok", "/tmp/a.wav ok", "/home/me/z.tarvofxpreset ok"}));
}
