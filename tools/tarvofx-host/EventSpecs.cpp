#include "tools/tarvofx-host/EventSpecs.h"

#include <algorithm>
#include <cmath>

#include "platform/audiounit/AudioUnitBase.h"
#include "platform/audiounit/PortSymbol.h"
#include "tools/tarvofx-host/NumberText.h"

namespace {

// "TEXT@FRAME" split; a missing frame is 0.
bool atFrame(const std::string& spec, std::string& text, std::int64_t& frame) {
  const size_t at = spec.rfind('@');
  text = spec.substr(0, at);
  frame = 0;
  return at == std::string::npos || (parseNumber(spec.substr(at + 1), frame) && frame >= 0);
}

}  // namespace

std::optional<HostFailure> EventSpecs::parameter(const std::string& spec, AudioUnitBase& unit,
                                                std::uint64_t frames, OfflineHost::ParameterChange& c) {
  std::string text;
  const auto tree = unit.parameterTree();
  const size_t eq = spec.find('=');
  if (!atFrame(spec, text, c.frame) || eq == std::string::npos || eq >= text.size())
    return HostFailure::usage("bad --param " + spec + " (NAME|ADDRESS=VALUE[@FRAME])");
  const std::string name = text.substr(0, eq);
  const AudioUnitParameter* parameter = nullptr;
  if (parseNumber(name, c.address)) {
    parameter = tree ? tree->parameterWithAddress(c.address) : nullptr;
  } else if (tree) {
    for (const auto& p : tree->allParameters())
      if (p->identifier() == name) parameter = p.get();
    if (parameter == nullptr)
      for (const auto& p : tree->allParameters())
        if (lv2PortSymbol(p->displayName()) == name) parameter = p.get();
  }
  if (parameter == nullptr) {
    const auto count = tree ? tree->allParameters().size() : 0;
    return HostFailure::usage("--param " + spec + ": the plug-in has no parameter " + name + " (" +
                 std::to_string(count) + " parameters, see --list-parameters)");
  }
  c.address = parameter->address();
  if (!parseNumber(text.substr(eq + 1), c.value) || !std::isfinite(c.value) ||
      c.value < parameter->minValue() || c.value > parameter->maxValue())
    return HostFailure::usage("--param " + spec + ": the value of " + parameter->identifier() + " goes from " +
                 shortNumber(parameter->minValue()) + " to " + shortNumber(parameter->maxValue()));
  if (static_cast<std::uint64_t>(c.frame) >= frames)
    return HostFailure::usage("--param " + spec + ": frame past the end of the render (" +
                 std::to_string(frames) + " frames)");
  return std::nullopt;
}

std::optional<HostFailure> EventSpecs::midi(const std::string& spec, std::uint64_t frames,
                                           OfflineHost::Midi& m) {
  std::string text;
  bool ok = atFrame(spec, text, m.frame);
  size_t start = 0;
  while (ok && start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    unsigned byte = 0;
    ok = parseNumber(text.substr(start, comma - start), byte, 16) && byte <= 0xFF;
    m.bytes.push_back(static_cast<std::uint8_t>(byte));
    start = comma + 1;
  }
  if (!ok || m.bytes.empty() || m.bytes.size() > 3)
    return HostFailure::usage("bad --midi " + spec + " (1 to 3 hex bytes, e.g. 90,3c,64@0)");
  if (static_cast<std::uint64_t>(m.frame) >= frames)
    return HostFailure::usage("--midi " + spec + ": frame past the end of the render (" +
                 std::to_string(frames) + " frames)");
  return std::nullopt;
}

