#include <memory>

#include "editor/Factories.h"
#include "hosts/ios-app/InstallCheck.h"
#include "hosts/ios-app/StandaloneAudio.h"
#include "hosts/ios-app/iOSAppDelegate.h"
#include "platform/app/Application.h"

namespace {
// The device audio calls into the editor, which draws with the delegate's
// Graphics: it stops before the delegate goes.
class StandaloneDelegate : public iOSAppDelegate {
 public:
  using iOSAppDelegate::iOSAppDelegate;
  ~StandaloneDelegate() override { releaseStandaloneAudio(); }
};
}  // namespace

int main(int argc, char** argv) {
  return Application::main(argc, argv, [] {
    return std::make_unique<StandaloneDelegate>(iOSAppDelegate::Factories{
        hasPlugin, instantiatePlugin, instantiatePluginEditor, instantiateApp, findInstallProblem, [] {
          std::shared_ptr<_AudioSystem> audio = standaloneAudioSystem();
          return audio && audio->isRunning();
        },
        iOSAppDelegate::editorMinimumSize});
  });
}
