#include <memory>

#include "editor/Factories.h"
#include "hosts/ios-app/iOSAppDelegate.h"
#include "platform/app/Application.h"

int main(int argc, char** argv) {
  return Application::main(argc, argv, [] {
    return std::make_unique<iOSAppDelegate>(iOSAppDelegate::Factories{
        hasPlugin, instantiatePlugin, instantiatePluginEditor, instantiateApp});
  });
}
