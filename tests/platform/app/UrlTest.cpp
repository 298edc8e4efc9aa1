/*
 * Tests how Url splits text. Each case gives the text together with the scheme, decoded path, last
 * path component and file flag expected from it. percentDecode is also checked to leave malformed
 * escapes as literal text.
 */
#include "platform/app/Url.h"

#include <gtest/gtest.h>

TEST(Url, SchemePathAndName) {
  struct Case {
    const char* text;
    const char* scheme;
    const char* path;
    const char* name;
    bool file;
  };
  // A plain absolute path counts as a file URL with no scheme, a relative one does not, and the
  // query and fragment stay out of the path.
  const Case cases[] = {
      {"file:///home/me/a%20b.tarvofxpreset", "file", "/home/me/a b.tarvofxpreset", "a b.tarvofxpreset", true},
      {"file://localhost/tmp/x.wav", "file", "/tmp/x.wav", "x.wav", true},
      {"/tmp/plain path.txt", "", "/tmp/plain path.txt", "plain path.txt", true},
      {"https://example.org/tarvofx/help/?q=1#top", "https", "/tarvofx/help/", "help", false},
      {"audiobus://host", "audiobus", "", "", false},
      {"my-audioshare.cb:/tmp/take.wav", "my-audioshare.cb", "/tmp/take.wav", "take.wav", false},
      {"relative/name.txt", "", "relative/name.txt", "name.txt", false},
      {"1abc:/x", "", "1abc:/x", "x", false},  // a scheme starts with a letter
      {"%zz%4", "", "%zz%4", "%zz%4", false},
  };
  for (const Case& c : cases) {
    Url url(c.text);
    // absoluteString gives back the text unchanged, even when the path is decoded.
    EXPECT_EQ(url.absoluteString(), c.text);
    EXPECT_EQ(url.scheme(), c.scheme) << c.text;
    EXPECT_EQ(url.path(), c.path) << c.text;
    EXPECT_EQ(url.lastPathComponent(), c.name) << c.text;
    EXPECT_EQ(url.isFileUrl(), c.file) << c.text;
  }
}

TEST(Url, PercentDecodingLeavesBrokenEscapesAlone) {
  // %2F becomes a slash and %41 becomes A; a percent sign not followed by two hex digits stays as
  // it is.
  EXPECT_EQ(Url::percentDecode("a%2Fb%41"), "a/bA");
  EXPECT_EQ(Url::percentDecode("100%"), "100%");
  EXPECT_EQ(Url::percentDecode("%4"), "%4");
  EXPECT_EQ(Url::percentDecode("%G1"), "%G1");
}
