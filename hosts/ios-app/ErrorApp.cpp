#include "hosts/ios-app/ErrorApp.h"

#include <utility>

#include "framework/graphics/Graphics.h"

ErrorApp::ErrorApp(Graphics& graphics, std::string text) : App(graphics), message(std::move(text)) {}

void ErrorApp::draw() {
  g.clear(0.0f);
  g.setColor(1.0f);
  g.drawTextCentred(message, {g.width * 0.5f, g.height * 0.5f});
}
