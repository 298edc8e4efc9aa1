// The plug-in as a host restores and automates it: a saved state whose
// "data" bytes are the input's, a series of parameter-tree writes with any
// addresses and values, transport and tempo of any value, then render
// resources and a few renders of any block length over any input samples.
// Nothing may crash and every output sample must be finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "FuzzBytes.h"
#include "FuzzUnit.h"

using fuzzing::FuzzBytes;
using fuzzing::FuzzHost;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::useTemporaryDocuments();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzBytes in(data, size);
  FuzzHost host;

  // The saved state comes first, so seeds can be plain preset documents
  // behind a two-byte length.
  Dictionary state = host.unit->fullState();
  state["data"] = in.bytes(in.u16());
  host.unit->setFullState(state);

  const std::uint32_t writes = in.below(24);
  auto tree = host.unit->parameterTree();
  for (std::uint32_t i = 0; i < writes; ++i) {
    const std::uint8_t how = in.u8();
    const std::uint64_t address = (how & 1) ? in.u64() : in.below(24);
    const float value = (how & 2) ? in.anyFloat() : static_cast<float>(in.u8()) / 64.0f - 1.0f;
    if (AudioUnitParameter* parameter = tree->parameterWithAddress(address))
      parameter->setValue(value);
    else if (!tree->allParameters().empty())
      tree->allParameters()[address % tree->allParameters().size()]->setValue(value);
  }

  host.tempo = (in.u8() & 1) ? static_cast<double>(in.anyFloat()) : 60.0 + in.u8();
  host.beat = static_cast<double>(in.anyFloat());
  host.transport = in.u8();
  host.contextAnswers = (in.u8() & 1) == 0;

  if (!host.allocate(in)) return 0;
  const std::uint32_t renders = 1 + in.below(4);
  for (std::uint32_t r = 0; r < renders; ++r) {
    const std::uint32_t frames = in.below(FuzzHost::kMaxFrames + 1);
    const bool lend = (in.u8() & 1) != 0;
    host.render(in, frames, nullptr, lend);
    // The state written mid-stream reads back and restores.
    if (in.u8() == 0xA5) host.saveAndRestoreWhileRendering();
  }
  // What the host reads back is a number.
  for (const auto& parameter : tree->allParameters())
    if (!std::isfinite(parameter->value())) std::abort();
  host.unit->deallocateRenderResources();
  return 0;
}
