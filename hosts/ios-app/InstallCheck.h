#pragma once

#include <string>

// What the standalone app needs from its installation before the editor can
// show: the data folder, its font and icons (read and checked here as the
// editor's loaders would read them, without GL). Empty when all is well;
// else one sentence
// naming what is wrong and where. Main thread.
std::string findInstallProblem();
