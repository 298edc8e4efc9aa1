/*
 * Makes the hosts' plug-in: a new TarvoFXEngine, after a line on standard output.
 */
#include <iostream>

#include "editor/Factories.h"
#include "engine/TarvoFXEngine.h"

std::shared_ptr<Plugin> instantiatePlugin() {
  std::cout << "Instantiating plugin" << std::endl;
  return std::make_shared<TarvoFXEngine>();
}
