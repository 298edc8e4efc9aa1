/*
 * Adapts the platform GL view's callbacks to an App through an EventDispatcher. The first drawRect
 * sizes the graphics, sets up the app and opens any file queued before then. Each frame after that
 * renders after a tick, or runs drawFrame when there was none, and then draws the alert overlay.
 * Touches get small reusable ids and are converted from points to pixels with the app's
 * pixelScale; keys are mapped to the app's codes. Outside files pass through the documents folder
 * and are removed once handed over, unless they are the user's own.
 */
#include "hosts/view/LumoKitView.h"

#include <unistd.h>

#include <GLES3/gl3.h>

#include <filesystem>
#include <iostream>
#include <system_error>
#include <utility>

#include "framework/core/Files.h"
#include "framework/core/Log.h"
#include "framework/graphics/Graphics.h"
#include "framework/ui/App.h"
#include "framework/ui/EventDispatcher.h"
#include "hosts/view/AlertOverlay.h"
#include "platform/app/AlertHost.h"
#include "platform/app/Window.h"
#include "platform/app/WindowSystem.h"
#include "platform/foundation/DocumentsFolder.h"
#include "platform/foundation/SystemLog.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDeleteKeyUsage = 42;  // keyboard usage of delete/backspace

// The product is taken in double before narrowing to float.
float toPixels(double points, float scale) { return static_cast<float>(points * static_cast<double>(scale)); }

}  // namespace

LumoKitView::LumoKitView(std::shared_ptr<App> a) : app(std::move(a)) {
  appIsSetup = false;
  eventDispatcher = std::make_shared<EventDispatcher>(app);
  // Animations step on the window system's clock (a test's runs on demand).
  eventDispatcher->clock = [] {
    WindowSystem* system = WindowSystem::current();
    // Without a window system, getSeconds is used instead.
    return system != nullptr ? system->seconds() : static_cast<double>(getSeconds());
  };
  // Passing null installs the shared host's change check from the start.
  setAlertHost(nullptr);
  setMultipleTouchEnabled(true);
  setUserInteractionEnabled(true);
  firstFrame = true;
}

LumoKitView::~LumoKitView() {
  // The dispatcher may outlive the view (its owners share it).
  eventDispatcher->overlayChanges = nullptr;
  SystemLog::write("Tearing down LumoKitView");
}

void LumoKitView::setAlertHost(AlertHost* host) {
  alertHost = host;
  AlertHost* shown = host != nullptr ? host : &AlertHost::shared();
  // `shown` is captured as a plain pointer, so the host must outlive the callback.
  eventDispatcher->overlayChanges = [shown] { return shown->changes(); };
}

void LumoKitView::drawRect(Rect rect) {
  if (firstFrame) {
    Graphics& g = app->g;
    // pixelScale is set before initLumo and before the size below, which both depend on it.
    g.pixelScale = static_cast<float>(Screen::nativeScale());
    initLumo(app);
    // Example: bounds of 1024x768 points at scale 2 give 2048x1536 pixels.
    g.width = static_cast<int>(rect.width * static_cast<double>(g.pixelScale));
    g.height = static_cast<int>(rect.height * static_cast<double>(g.pixelScale));
    // A zero side falls back to 100x100, so setup never sees an empty surface.
    if (g.width == 0 || g.height == 0) {
      g.width = 100;
      g.height = 100;
      std::cout << "ERROR: WIDTH OR HEIGHT is ZERO" << std::endl;
    }
    app->setup();
    // These flags are set only after setup; tick and scrolling do nothing before this.
    eventDispatcher->setupDone = true;
    appIsSetup = true;
    if (urlToOpen) {
      // The path is taken out and cleared before the open, so it is handed over only once.
      const std::string path = std::move(*urlToOpen);
      urlToOpen.reset();
      eventDispatcher->openUrl(path);
      if (deleteUrlToOpen) deleteOpenedFile(path);
    }
    firstFrame = false;
  }
  // The projection of the frame step maps the surface's pixels; the viewport
  // must cover the same pixels, whatever size the window had before.
  if (!app->isHeadless()) glViewport(0, 0, app->g.width, app->g.height);
  // A frame with no tick since the last frame calls drawFrame instead of render.
  if (ticked) {
    eventDispatcher->render();
  } else {
    eventDispatcher->drawFrame();
  }
  ticked = false;
  AlertHost& alerts = alertHost != nullptr ? *alertHost : AlertHost::shared();
  if (!app->isHeadless()) {
    // The overlay is created on the first non-headless frame, while the GL context is current.
    if (!alertOverlay) alertOverlay = std::make_unique<AlertOverlay>();
    alertOverlay->draw(app->g, alerts);
  }
}

bool LumoKitView::needsDisplay() { return eventDispatcher->needsDisplay(); }

void LumoKitView::setNeedsDisplay() { eventDispatcher->setNeedsDisplay(); }

void LumoKitView::tick() {
  if (!appIsSetup) return;
  eventDispatcher->advance();
  ticked = true;
}

void LumoKitView::scrolled(Point location, Point delta) {
  if (!appIsSetup) return;
  const float scale = app->g.pixelScale;
  // Location is scaled to pixels, but the delta is not: one notch gives one pixel of velocity.
  constexpr float kPixelsPerNotch = 1;  // Scroller flick velocity per notch
  eventDispatcher->mouseScrolled(toPixels(location.x, scale), toPixels(location.y, scale),
                                 static_cast<float>(delta.x) * kPixelsPerNotch,
                                 static_cast<float>(delta.y) * kPixelsPerNotch);
}

void LumoKitView::deleteOpenedFile(const std::string& path) {
  std::error_code ec;
  // Only regular files are removed; errors are logged, not thrown.
  if (fs::exists(path, ec) && fs::is_regular_file(path, ec)) fs::remove(path, ec);
  if (ec) Log::e() << "Error deleting file " << path << ": " << ec.message();
}

void LumoKitView::touchesBegan(const std::vector<Touch>& touches) {
  const float scale = app->g.pixelScale;
  for (const Touch& t : touches) {
    int id = 0;
    // Finds the smallest id no active touch uses. Example: with 0 and 2 in use, it tries 0
    // (taken), then 1 (free), and picks 1; each bump rescans the map from the start.
    for (bool taken = true; taken; ) {
      taken = false;
      for (const auto& [identity, used] : activeTouches) {
        if (used == id) {
          taken = true;
          ++id;
          break;
        }
      }
    }
    // A repeated identity overwrites its entry.
    activeTouches[t.identity] = id;
    eventDispatcher->touchDown(toPixels(t.location.x, scale), toPixels(t.location.y, scale), id);
  }
}

void LumoKitView::touchesMoved(const std::vector<Touch>& touches) {
  const float scale = app->g.pixelScale;
  for (const Touch& t : touches) {
    const auto it = activeTouches.find(t.identity);
    // An unknown identity is sent as id 0.
    const int id = it == activeTouches.end() ? 0 : it->second;
    eventDispatcher->touchMoved(toPixels(t.location.x, scale), toPixels(t.location.y, scale), id);
  }
}

void LumoKitView::touchesEnded(const std::vector<Touch>& touches) {
  const float scale = app->g.pixelScale;
  for (const Touch& t : touches) {
    const auto it = activeTouches.find(t.identity);
    const int id = it == activeTouches.end() ? 0 : it->second;
    // Erasing the entry frees the id for the next touch.
    if (it != activeTouches.end()) activeTouches.erase(it);
    eventDispatcher->touchUp(toPixels(t.location.x, scale), toPixels(t.location.y, scale), id);
  }
}

// A cancel is treated as an end, so its ids are freed too.
void LumoKitView::touchesCancelled(const std::vector<Touch>& touches) { touchesEnded(touches); }

void LumoKitView::pressesBegan(const std::vector<Press>& presses) {
  // Every press asks for a redraw, whether or not it maps to a key.
  eventDispatcher->setNeedsDisplay();
  bool handled = false;
  for (const Press& press : presses) {
    if (!press.key) {
      Log::d() << "Key was null";
      continue;
    }
    const int code = uikeyToLumo(*press.key);
    if (code == -1) {
      Log::d() << "Don't know how to handle key";
    } else {
      app->keyDown(code);
    }
    // A press with a key counts as handled even when it maps to nothing. Only a batch in which no
    // press has a key reaches GLView.
    handled = true;
  }
  if (!handled) GLView::pressesBegan(presses);
}

void LumoKitView::pressesEnded(const std::vector<Press>& presses) {
  eventDispatcher->setNeedsDisplay();
  bool handled = false;
  for (const Press& press : presses) {
    if (!press.key) continue;
    const int code = uikeyToLumo(*press.key);
    if (code != -1) app->keyUp(code);
    handled = true;
  }
  if (!handled) GLView::pressesEnded(presses);
}

int LumoKitView::uikeyToLumo(const Key& key) {
  // keyCode is checked first, so delete gives 127 whatever characters it reports.
  if (key.keyCode == kDeleteKeyUsage) return 127;
  const std::string& plain = key.charactersIgnoringModifiers;
  if (plain == KeyInput::upArrow) return 259;
  if (plain == KeyInput::downArrow) return 258;
  if (plain == KeyInput::leftArrow) return 256;
  if (plain == KeyInput::rightArrow) return 257;
  if (plain.size() != 1) return -1;
  // Tab gives 25 only when shift is the sole modifier flag; shift combined with other modifiers
  // gives 9.
  if (plain[0] == '\t') return key.modifierFlags == ModifierFlag::shift ? 25 : 9;
  // Otherwise the result is the single typed byte, 0 to 255; multibyte characters give -1.
  if (key.characters.size() == 1) return static_cast<unsigned char>(key.characters[0]);
  return -1;
}

void LumoKitView::openURLWhenLoadedAndDeleteFile(const std::string& path) {
  urlToOpen = path;
  deleteUrlToOpen = true;
}

bool LumoKitView::handleNormalOpen(const Url& url) {
  SystemLog::write("Standard open");
  const std::string path = url.path();
  // An unreadable file only logs a warning; the copy below decides the outcome.
  if (access(path.c_str(), R_OK) != 0) SystemLog::write("Warning: can't open this file");

  // A path ending in a separator has no filename and is refused.
  if (fs::path(path).filename().empty()) {
    SystemLog::write("temp file copy error (null)");
    return false;
  }

  // A file already in the documents folder is handed over as it is and kept.
  // Any other file is copied in under a name no file there has, so the copy
  // never replaces a file of the user's, and removing it afterwards removes
  // only the copy.
  std::error_code ec;
  const fs::path here = fs::path(docsPath("")) / fs::path(path).filename();
  // equivalent compares files on disk, so another spelling of a file already in the folder counts
  // as the same. Any error makes sameFile false and leads to a copy.
  const bool sameFile = fs::exists(path, ec) && fs::exists(here, ec) && fs::equivalent(path, here, ec);
  std::string destination = here.string();
  if (!sameFile) {
    destination = DocumentsFolder::copyIn(path, ec);
    if (destination.empty()) {
      Log::e() << "Got exception trying to copy the file " << path << ": " << ec.message();
      SystemLog::write("File does not exist at path");
      return false;
    }
  }

  if (appIsSetup) {
    const bool answer = eventDispatcher->openUrl(destination);
    // The copy is removed as soon as openUrl returns.
    if (!sameFile) deleteOpenedFile(destination);
    return answer;
  }
  openURLWhenLoadedAndDeleteFile(destination);
  // This overrides the true that openURLWhenLoadedAndDeleteFile sets.
  deleteUrlToOpen = !sameFile;  // the user's own file is handed over and kept
  Log::e() << "Event dispatcher not ready";
  // True because the file is queued for the first frame.
  return true;
}
