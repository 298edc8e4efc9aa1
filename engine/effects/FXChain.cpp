#include "engine/effects/FXChain.h"

#include "engine/effects/BitcrushEffect.h"
#include "engine/effects/PitchEffect.h"
#include "engine/effects/CombEffect.h"
#include "engine/effects/RingModEffect.h"
#include "engine/effects/ReverbEffect.h"
#include "engine/effects/StutterEffect.h"
#include "engine/effects/GateEffect.h"
#include "engine/effects/FilterEffect.h"
#include "engine/effects/CutterEffect.h"
#include "engine/effects/RevDelayEffect.h"
#include "engine/effects/DubDelayEffect.h"
#include "engine/effects/TempoDelayEffect.h"
#include "engine/effects/FormantEffect.h"
#include "engine/effects/VibroFlangeEffect.h"
#include "engine/effects/DirtyEffect.h"
#include "engine/effects/VinylEffect.h"

FXChain::FXChain(AudioSettings& settings) {
  effects.reserve(16);
  effects.push_back(std::make_shared<BitcrushEffect>(settings, 0));
  effects.push_back(std::make_shared<PitchEffect>(settings, 1));
  effects.push_back(std::make_shared<CombEffect>(settings, 2));
  effects.push_back(std::make_shared<RingModEffect>(settings, 3));
  effects.push_back(std::make_shared<ReverbEffect>(settings, 4));
  effects.push_back(std::make_shared<StutterEffect>(settings, 5));
  effects.push_back(std::make_shared<GateEffect>(settings, 6));
  effects.push_back(std::make_shared<FilterEffect>(settings, 7));
  effects.push_back(std::make_shared<CutterEffect>(settings, 8));
  effects.push_back(std::make_shared<RevDelayEffect>(settings, 9));
  effects.push_back(std::make_shared<DubDelayEffect>(settings, 10));
  effects.push_back(std::make_shared<TempoDelayEffect>(settings, 11));
  effects.push_back(std::make_shared<FormantEffect>(settings, 12));
  effects.push_back(std::make_shared<VibroFlangeEffect>(settings, 13));
  effects.push_back(std::make_shared<DirtyEffect>(settings, 14));
  effects.push_back(std::make_shared<VinylEffect>(settings, 15));
}
