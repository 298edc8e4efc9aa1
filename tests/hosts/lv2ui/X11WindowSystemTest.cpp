#include "hosts/auv3/lv2ui/X11WindowSystem.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EditorWindowFixture.h"
#include "support/ScopedLocale.h"
#include "platform/app/RenderContext.h"

// Xlib's headers last: their macros (None, Bool, ...) break headers after them.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using Type = PlatformEvent::Type;

class X11WindowSystemTest : public testsupport::EditorWindowFixture {
 protected:
  void SetUp() override {
    EditorWindowFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::string error;
    system = X11WindowSystem::create(host, 320, 200, error);
    ASSERT_NE(system, nullptr) << error;
  }
  void TearDown() override {
    system.reset();
    EditorWindowFixture::TearDown();
  }

  // Every event the system reports until none is left after a short wait.
  std::vector<PlatformEvent> events() {
    std::vector<PlatformEvent> out;
    PlatformEvent e;
    idleUntil([] { return 0; }, [&] {
      while (system->pollEvent(e)) out.push_back(e);
      return !out.empty();
    });
    while (system->pollEvent(e)) out.push_back(e);
    return out;
  }

  void sendKey(KeySym sym, unsigned state, int type = KeyPress) {
    auto* d = static_cast<Display*>(display);
    XEvent event{};
    event.xkey.type = type;
    event.xkey.display = d;
    event.xkey.window = system->window();
    event.xkey.root = DefaultRootWindow(d);
    event.xkey.keycode = XKeysymToKeycode(d, sym);
    event.xkey.state = state;
    event.xkey.same_screen = True;
    XSendEvent(d, system->window(), False, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    XSync(d, False);
  }

  std::unique_ptr<X11WindowSystem> system;
};

TEST_F(X11WindowSystemTest, ShowingTheWindowReportsItAndAsksForAFrame) {
  EXPECT_TRUE(system->takeExposed());
  EXPECT_FALSE(system->takeExposed());
  system->show();
  std::vector<PlatformEvent> seen = events();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].type, Type::Foreground);
  EXPECT_TRUE(system->isMapped());
  EXPECT_TRUE(system->takeExposed());
  EXPECT_EQ(system->windowSize().width, 320);
  EXPECT_EQ(system->nativeScale(), 1.0);
}

TEST_F(X11WindowSystemTest, TheLeftButtonIsOneTouchAndOtherButtonsAreNone) {
  system->show();
  events();
  press(system->window(), 10, 20);
  drag(system->window(), 15, 25);
  release(system->window(), 30, 40);
  // The middle and right buttons.
  clickButton(system->window(), Button2, 12, 12);
  clickButton(system->window(), Button3, 12, 12);
  // A move with no button held is no touch.
  drag(system->window(), 50, 50);

  std::vector<PlatformEvent> seen = events();
  ASSERT_EQ(seen.size(), 3u);
  const Type types[] = {Type::TouchesBegan, Type::TouchesMoved, Type::TouchesEnded};
  const double xs[] = {10, 15, 30}, ys[] = {20, 25, 40};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(seen[i].type, types[i]);
    ASSERT_EQ(seen[i].touches.size(), 1u);
    EXPECT_EQ(seen[i].touches[0].identity, seen[0].touches[0].identity);
    EXPECT_EQ(seen[i].touches[0].location.x, xs[i]);
    EXPECT_EQ(seen[i].touches[0].location.y, ys[i]);
  }
}

// A click of a wheel button is one notch, reported as the app's window
// system reports a wheel: y > 0 away from the user, x > 0 to the right, at
// the pointer; its release is nothing.
TEST_F(X11WindowSystemTest, WheelButtonsAreNotchesOfTheWheel) {
  struct Case {
    unsigned button;
    double dx, dy;
  };
  const Case cases[] = {{4, 0, 1}, {5, 0, -1}, {6, -1, 0}, {7, 1, 0}};
  system->show();
  events();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    const int x = 20 + static_cast<int>(c.button), y = 30;
    clickButton(system->window(), c.button, x, y);
    std::vector<PlatformEvent> seen = events();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, Type::Scrolled);
    EXPECT_EQ(seen[0].wheel.location.x, x);
    EXPECT_EQ(seen[0].wheel.location.y, y);
    EXPECT_EQ(seen[0].wheel.delta.x, c.dx);
    EXPECT_EQ(seen[0].wheel.delta.y, c.dy);
    EXPECT_TRUE(seen[0].touches.empty());
  }
}

TEST_F(X11WindowSystemTest, KeysCarryTheirTextAndUsageCodes) {
  struct Case {
    KeySym sym;
    unsigned state;
    int code;
    std::string characters;
    std::string plain;
    std::string typed;  // the text a field takes; empty: none
  };
  const Case cases[] = {
      {XK_a, 0, 0, "a", "a", "a"},
      {XK_a, ShiftMask, 0, "A", "a", "A"},
      {XK_a, ControlMask, 0, "\x01", "a", ""},
      {XK_a, LockMask, 0, "A", "a", "A"},
      {XK_bracketleft, ControlMask, 0, "\x1b", "[", ""},
      {XK_2, ControlMask, 0, std::string(1, '\0'), "2", ""},
      {XK_space, 0, 0, " ", " ", " "},
      {XK_BackSpace, 0, 42, "\b", "\b", ""},
      {XK_Return, 0, 40, "\r", "\r", ""},
      {XK_Escape, 0, 41, "\x1b", "\x1b", ""},
      {XK_Up, 0, 0, KeyInput::upArrow, KeyInput::upArrow, ""},
      {XK_Left, 0, 0, KeyInput::leftArrow, KeyInput::leftArrow, ""},
  };
  system->setKeyboardWanted(true);
  for (const Case& c : cases) {
    sendKey(c.sym, c.state);
    sendKey(c.sym, c.state, KeyRelease);
    std::vector<PlatformEvent> seen = events();
    const size_t typed = c.typed.empty() ? 0 : 1;
    ASSERT_EQ(seen.size(), 2u + typed) << c.characters;
    EXPECT_EQ(seen[0].type, Type::KeyDown);
    if (typed) {
      EXPECT_EQ(seen[1].type, Type::TextInput);
      EXPECT_EQ(seen[1].text, c.typed);
    }
    EXPECT_EQ(seen[1 + typed].type, Type::KeyUp);
    ASSERT_TRUE(seen[0].press.key.has_value());
    const Key& key = *seen[0].press.key;
    EXPECT_EQ(key.keyCode, c.code) << c.characters;
    EXPECT_EQ(key.characters, c.characters);
    EXPECT_EQ(key.charactersIgnoringModifiers, c.plain);
    EXPECT_EQ((key.modifierFlags & ModifierFlag::shift) != 0, (c.state & ShiftMask) != 0);
  }
}

// A host sets the user's locale (GTK and Qt hosts call setlocale(LC_ALL, ""));
// Xlib then encodes its key text in that locale's character set. The typed
// text is UTF-8 all the same, once per key, and letters the locale's set
// lacks are not lost.
TEST_F(X11WindowSystemTest, TypedTextIsUtf8WhateverTheHostsLocale) {
  struct Case {
    const char* keysym;
    const char* text;
  };
  const Case cases[] = {
      {"eacute", "\xC3\xA9"},            // é, Latin-1
      {"Cyrillic_a", "\xD0\xB0"},        // а, the legacy Cyrillic keysyms
      {"EuroSign", "\xE2\x82\xAC"},     // €
      {"aogonek", "\xC4\x85"},           // ą, Latin-2
      {"Greek_alpha", "\xCE\xB1"},       // α
      {"U1F600", "\xF0\x9F\x98\x80"},  // a keysym of the Unicode range
  };
  std::vector<std::string> names;
  for (const Case& c : cases) names.push_back(c.keysym);
  addKeysyms(names);
  ASSERT_FALSE(HasFatalFailure());
  for (const char* localeName : {"C", "C.UTF-8"}) {
    SCOPED_TRACE(localeName);
    testsupport::ScopedLocale locale(localeName);
    if (!locale.active()) {
      ADD_FAILURE() << "the system has no locale " << localeName;
      continue;
    }
    // A connection made under this locale, as a host makes it.
    system.reset();
    std::string error;
    system = X11WindowSystem::create(host, 320, 200, error);
    ASSERT_NE(system, nullptr) << error;
    system->setKeyboardWanted(true);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.keysym);
      key(system->window(), c.keysym);
      std::vector<PlatformEvent> seen = events();
      ASSERT_EQ(seen.size(), 3u);
      EXPECT_EQ(seen[0].type, Type::KeyDown);
      ASSERT_TRUE(seen[0].press.key.has_value());
      EXPECT_EQ(seen[0].press.key->characters, c.text);
      EXPECT_EQ(seen[0].press.key->charactersIgnoringModifiers, c.text);
      EXPECT_EQ(seen[1].type, Type::TextInput);
      EXPECT_EQ(seen[1].text, c.text);
      EXPECT_EQ(seen[2].type, Type::KeyUp);
    }
  }
}

// Keys reach the window only while it wants them; otherwise they are the host's.
TEST_F(X11WindowSystemTest, NoKeysUntilTheyAreWanted) {
  sendKey(XK_a, 0);
  sendKey(XK_a, 0, KeyRelease);
  press(system->window(), 5, 5);  // something that does arrive, to wait for
  std::vector<PlatformEvent> seen = events();
  for (const PlatformEvent& e : seen) {
    EXPECT_NE(e.type, Type::KeyDown);
    EXPECT_NE(e.type, Type::TextInput);
  }
  EXPECT_FALSE(system->keyboardWanted());
  system->setKeyboardWanted(true);
  system->setKeyboardWanted(false);
  sendKey(XK_b, 0);
  release(system->window(), 5, 5);
  for (const PlatformEvent& e : events()) EXPECT_NE(e.type, Type::KeyDown);
}

TEST_F(X11WindowSystemTest, AContextDrawsIntoTheWindowAndOutlivesIt) {
  std::unique_ptr<RenderContext> context = system->createContext(3);
  ASSERT_NE(context, nullptr);
  system->show();
  events();
  ASSERT_TRUE(context->makeCurrent());
  system->bindDrawable();
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 320);
  EXPECT_EQ(viewport[3], 200);
  glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  system->present();
  testsupport::WindowImage image = capture(system->window());
  ASSERT_EQ(image.width, 320);
  for (auto [x, y] : {std::pair{0, 0}, std::pair{160, 100}, std::pair{319, 199}})
    EXPECT_LE(testsupport::channelDistance(image.at(x, y), {51, 102, 153, 255}), 1) << x << "," << y;

  // The host destroys its window: the context still works (without a
  // surface) for deleting GL objects, and showing a frame does nothing.
  destroyWindow(host);
  std::vector<PlatformEvent> seen = events();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().type, Type::Quit);
  EXPECT_FALSE(system->windowAlive());
  EXPECT_TRUE(context->makeCurrent());
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glDeleteBuffers(1, &buffer);
  system->present();
  // The context may go after the window system: it keeps the connection.
  system.reset();
  context.reset();
}

}  // namespace
