// The standalone host on a real X11 window (run under Xvfb: the ctest entry
// test_ios_app_x11 wraps this program in xvfb-run). A person's actions come
// from xdotool: the window is resized and clicked like a user would, and the
// frames are read back from the window's own surface before they are shown.
// Skipped without a display.

#include <gtest/gtest.h>

#include <GLES3/gl3.h>
#include <unistd.h>

#include <clocale>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "framework/ui/App.h"
#include "hosts/ios-app/iOSAppDelegate.h"
#include "platform/app/AlertHost.h"
#include "platform/app/Application.h"
#include "platform/app/RenderContext.h"
#include "platform/app/SdlWindowSystem.h"
#include "support/ScopedLocale.h"
#include "support/TempDocumentsFolder.h"

namespace {

constexpr const char* kTitle = "tarvo-x11-test";

// A panel with one square control kept 10 pixels from the bottom-right
// corner, wherever that corner is after a resize.
class CornerApp : public App {
 public:
  using App::App;
  Rectf control() const { return Rectf(g.width - 50.0f, g.height - 50.0f, 40, 40); }
  void draw() override {
    g.clear(glm::vec4(0.125f, 0.125f, 0.5f, 1));
    g.setColor(glm::vec4(1, 0.5f, 0, 1));
    g.drawRect(control());
  }
  void touchDown(float x, float y, int) override {
    const Rectf r = control();
    if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) ++controlHits;
    else ++misses;
  }
  int controlHits = 0;
  int misses = 0;
};

struct Pixel {
  int r = 0, g = 0, b = 0;
};

// Forwards to the SDL window system and keeps a copy of every frame, read
// from the window's surface just before it is shown (rows top first).
class ReadingWindowSystem : public WindowSystem {
 public:
  explicit ReadingWindowSystem(SdlWindowSystem& inner) : inner_(inner) {}
  Size windowSize() override { return inner_.windowSize(); }
  double nativeScale() override { return inner_.nativeScale(); }
  std::unique_ptr<RenderContext> createContext(int v) override { return inner_.createContext(v); }
  void setMultisample(int s) override { inner_.setMultisample(s); }
  void bindDrawable() override { inner_.bindDrawable(); }
  void present() override {
    const Size size = inner_.drawableSize();
    width = static_cast<int>(size.width);
    height = static_cast<int>(size.height);
    frame.assign(static_cast<size_t>(width * height * 4), 0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    ++frames;
    inner_.present();
  }
  bool pollEvent(PlatformEvent& e) override { return inner_.pollEvent(e); }
  double seconds() override { return inner_.seconds(); }
  void waitUntil(double t) override { inner_.waitUntil(t); }
  void setTitle(const std::string& t) override { inner_.setTitle(t); }
  void setTextInput(bool on) override { inner_.setTextInput(on); }

  // (x, y) in pixels from the top left.
  Pixel at(int x, int y) const {
    const size_t i = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
    return {frame[i], frame[i + 1], frame[i + 2]};
  }

  int width = 0, height = 0, frames = 0;
  std::vector<unsigned char> frame;

 private:
  SdlWindowSystem& inner_;
};

bool near(Pixel p, int r, int g, int b, int tolerance = 12) {
  return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

std::string describe(Pixel p) {
  char text[48];
  std::snprintf(text, sizeof text, "(%d,%d,%d)", p.r, p.g, p.b);
  return text;
}

std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// Runs frames (and events) for about `seconds`, or until `done`.
template <typename Done>
bool stepUntil(Application& application, double seconds, Done done) {
  for (int i = 0; i < int(seconds * 200); ++i) {
    application.step();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// Everything that goes wrong, one line each; empty when all is well.
std::string useTheWindow() {
  std::ostringstream failures;
  testsupport::TempDocumentsFolder documents;
  std::unique_ptr<SdlWindowSystem> sdl = SdlWindowSystem::create(kTitle, {320, 240});
  if (!sdl) return "no X11 window\n";
  ReadingWindowSystem system(*sdl);
  std::shared_ptr<CornerApp> app;
  iOSAppDelegate::Factories factories;
  factories.hasPlugin = [] { return false; };
  factories.instantiateApp = [&app](Graphics& g) {
    app = std::make_shared<CornerApp>(g);
    return app;
  };
  {
    iOSAppDelegate delegate(factories);
    Application application(system, delegate);
    if (!application.launch({}) || !app) return "launch failed\n";
    stepUntil(application, 5, [&] { return system.frames >= 3; });
    const std::string window = run(std::string("xdotool search --name '^") + kTitle + "$' | head -1");
    if (window.empty()) failures << "xdotool finds no window titled " << kTitle << "\n";

    // A resize by the window system: the surface, the projection and the
    // viewport all take the new size.
    run("xdotool windowsize " + window + " 480 360");
    const bool resized = stepUntil(application, 5, [&] {
      return app->g.width == 480 && system.width == 480 && system.height == 360 && system.frames > 0;
    });
    if (!resized) failures << "no resize to 480x360: surface " << app->g.width << "x" << app->g.height << "\n";
    const int before = system.frames;
    stepUntil(application, 2, [&] { return system.frames >= before + 2; });
    const Pixel corner = system.at(450, 330);  // the control's new place
    if (!near(corner, 255, 128, 0)) failures << "control not drawn at its new place: " << describe(corner) << "\n";
    const Pixel farCorner = system.at(470, 5);  // outside the old 320x240 area
    if (!near(farCorner, 32, 32, 128)) failures << "new area not drawn: " << describe(farCorner) << "\n";
    const Pixel oldPlace = system.at(290, 210);
    if (!near(oldPlace, 32, 32, 128)) failures << "control left at its old place: " << describe(oldPlace) << "\n";

    // A click on the control where it is drawn now.
    run("xdotool mousemove --window " + window + " 450 330 click 1");
    stepUntil(application, 3, [&] { return app->controlHits + app->misses > 0; });
    if (app->controlHits != 1 || app->misses != 0)
      failures << "click at the control: " << app->controlHits << " hits, " << app->misses << " misses\n";

    // An alert: drawn over the frame, answered by a click on its button.
    int oks = 0, cancels = 0;
    app->dialogs.confirm("Delete preset", "Delete \"Space\"?", [&] { ++oks; }, [&] { ++cancels; });
    stepUntil(application, 3, [&] { return AlertHost::shared().buttonFrames().size() == 2 && system.frames > 0; });
    const int shown = system.frames;
    stepUntil(application, 2, [&] { return system.frames >= shown + 1; });
    const Pixel dimmed = system.at(470, 5);
    if (dimmed.b >= 100 || dimmed.b < 20) failures << "window not dimmed behind the alert: " << describe(dimmed) << "\n";
    const std::vector<Rect> buttons = AlertHost::shared().buttonFrames();
    if (buttons.size() != 2) {
      failures << "alert buttons not drawn\n";
    } else {
      const Pixel ok = system.at(int(buttons[0].x + 4), int(buttons[0].y + buttons[0].height / 2));
      if (!near(ok, 0x01, 0xD1, 0xFD, 20)) failures << "Ok button not visible: " << describe(ok) << "\n";
      const Pixel panel = system.at(int(buttons[0].x + 2), int(buttons[0].y - 6));
      if (!near(panel, 0x2E, 0x22, 0x55, 20)) failures << "alert panel not visible: " << describe(panel) << "\n";
      const std::string title = run("xdotool getwindowname " + window);
      if (title.find("Delete preset") == std::string::npos) failures << "window title: " << title << "\n";
      // Clicks elsewhere do nothing; a click on Cancel answers once.
      run("xdotool mousemove --window " + window + " 5 5 click 1");
      const Rect cancel = buttons[1];
      run("xdotool mousemove --window " + window + " " + std::to_string(int(cancel.x + cancel.width / 2)) + " " +
          std::to_string(int(cancel.y + cancel.height / 2)) + " click 1");
      stepUntil(application, 3, [&] { return cancels > 0; });
      stepUntil(application, 0.3, [] { return false; });
      if (oks != 0 || cancels != 1) failures << "answers: Ok " << oks << ", Cancel " << cancels << "\n";
      if (AlertHost::shared().isShowing()) failures << "alert still up\n";
      if (app->controlHits != 1 || app->misses != 0) failures << "a click on the alert reached the app\n";
    }
    app.reset();  // the app holds the delegate's graphics: it goes first
  }
  return failures.str();
}

// Letters beyond ASCII typed into the window while it takes text, under the
// locale `localeName`: each arrives once, as UTF-8. Everything that goes
// wrong, one line each.
std::string typeBeyondAscii(const char* localeName) {
  std::ostringstream failures;
  testsupport::ScopedLocale locale(localeName);
  if (!locale.active()) return std::string("no locale ") + localeName + "\n";
  std::unique_ptr<SdlWindowSystem> sdl = SdlWindowSystem::create(kTitle, {320, 240});
  if (!sdl) return "no X11 window\n";
  sdl->setTextInput(true);
  std::string typed;
  // Reads the window's events until `done` or about `seconds`.
  auto drainUntil = [&](double seconds, auto done) {
    for (int i = 0; i < int(seconds * 200) && !done(); ++i) {
      PlatformEvent e;
      while (sdl->pollEvent(e)) {
        if (e.type == PlatformEvent::Type::TextInput) typed += e.text + "|";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  std::string window;
  drainUntil(10, [&] {
    window = run("xdotool search --pid " + std::to_string(getpid()) + " | head -1");
    return !window.empty();
  });
  if (window.empty()) return "xdotool finds no window of this process\n";
  run("xdotool mousemove --window " + window + " 50 50");
  // é (Latin-1), а (Cyrillic), € (beyond both). xdotool gives each a key of
  // its own for a moment: it types in the background while the window reads
  // its events.
  const int typing = std::system("xdotool key --delay 100 a eacute Cyrillic_a EuroSign b &");
  if (typing != 0) failures << "xdotool did not start\n";
  drainUntil(20, [&] { return typed.size() >= 13 && typed.substr(typed.size() - 2) == "b|"; });
  const std::string expected = "a|\xC3\xA9|\xD0\xB0|\xE2\x82\xAC|b|";
  if (typed != expected) failures << localeName << ": typed text '" << typed << "', not '" << expected << "'\n";
  return failures.str();
}

}  // namespace

TEST(SdlX11Window, ResizesClicksAndAlertsLikeAPersonUsesThem) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "no X display (the xvfb-run entry runs this)";
  if (std::system("command -v xdotool > /dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("SDL_VIDEODRIVER", "x11", 1);
        const std::string failures = useTheWindow();
        fprintf(stderr, "%s", failures.c_str());
        std::exit(failures.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// SDL's text input is UTF-8 whatever the process's locale.
TEST(SdlX11Window, TypedTextIsUtf8WhateverTheLocale) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "no X display (the xvfb-run entry runs this)";
  if (std::system("command -v xdotool > /dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* localeName : {"C", "C.UTF-8"}) {
    EXPECT_EXIT(
        {
          setenv("SDL_VIDEODRIVER", "x11", 1);
          const std::string failures = typeBeyondAscii(localeName);
          fprintf(stderr, "%s", failures.c_str());
          std::exit(failures.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << localeName;
  }
}
