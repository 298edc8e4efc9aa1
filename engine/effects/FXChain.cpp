/*
 * Builds the sixteen effects once, in index order, and records beside each one its object's
 * address and size. prepare has every effect touch what it keeps outside its object and then
 * touches the objects' own pages; reset puts every effect back to a new one's state.
 */
#include "engine/effects/FXChain.h"

#include <utility>

#include "engine/effects/MemoryTouch.h"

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

template <class Effect>
void FXChain::add(AudioSettings& settings, int index) {
  auto effect = std::make_shared<Effect>(settings, index);
  // Taken from the concrete type before the pointer is moved, so the extent covers the whole
  // derived object, including buffers held inside it, such as DubDelayEffect's chunk arrays.
  extents.push_back({effect.get(), sizeof(Effect)});
  effects.push_back(std::move(effect));
}

FXChain::FXChain(AudioSettings& settings) {
  // Sixteen matches the adds below, so neither vector reallocates while the chain is built.
  effects.reserve(16);
  extents.reserve(16);
  add<BitcrushEffect>(settings, 0);
  add<PitchEffect>(settings, 1);
  add<CombEffect>(settings, 2);
  add<RingModEffect>(settings, 3);
  add<ReverbEffect>(settings, 4);
  add<StutterEffect>(settings, 5);
  add<GateEffect>(settings, 6);
  add<FilterEffect>(settings, 7);
  add<CutterEffect>(settings, 8);
  add<RevDelayEffect>(settings, 9);
  add<DubDelayEffect>(settings, 10);
  add<TempoDelayEffect>(settings, 11);
  add<FormantEffect>(settings, 12);
  add<VibroFlangeEffect>(settings, 13);
  add<DirtyEffect>(settings, 14);
  add<VinylEffect>(settings, 15);
}

void FXChain::prepare() {
  // The lines first: the small state every block reads is touched last,
  // so that it is still in the caches when the first block comes.
  for (const auto& effect : effects) effect->prepare();
  for (const Extent& e : extents) memorytouch::touchPages(e.start, e.bytes);
}

void FXChain::reset() {
  for (const auto& effect : effects) effect->reset();
}
