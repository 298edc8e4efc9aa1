/*
 * Swaps Application's URL opener for a recorder, then loads three URLs through a web view using
 * the delegate: about:blank loads in place, while the https link and about:blank#x are refused and
 * passed to the opener in order. The saved opener is restored before the results are checked, so a
 * failed expectation leaves no recorder installed.
 */
#include "hosts/ios-app/OpenLinksInSafariDelegate.h"

#include <gtest/gtest.h>

#include "platform/app/Application.h"
#include "support/StreamCapture.h"

TEST(OpenLinksInSafariDelegate, BlankLoadsInPlaceAndLinksGoToTheBrowser) {
  std::vector<std::string> opened;
  auto saved = Application::urlOpener();
  Application::urlOpener() = [&opened](const std::string& url) {
    opened.push_back(url);
    return true;
  };
  OpenLinksInSafariDelegate delegate;
  WebView web;
  web.navigationDelegate = &delegate;
  testsupport::LogCapture log;
  EXPECT_TRUE(web.load(Url("about:blank")));
  EXPECT_FALSE(web.load(Url("https://example.org/tarvofx/help/")));
  EXPECT_FALSE(web.load(Url("about:blank#x")));
  Application::urlOpener() = saved;
  EXPECT_EQ(web.currentUrl(), "about:blank");
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/tarvofx/help/", "about:blank#x"}));
  EXPECT_NE(log.text().find("https://example.org/tarvofx/help/"), std::string::npos);
}
