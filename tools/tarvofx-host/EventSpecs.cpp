/*
 * Turns the --param and --midi texts into render events, filling the caller's ParameterChange or
 * Midi and returning a status-2 failure on the first problem. Both first go through atFrame, which
 * splits off the "@FRAME" suffix. parameter then finds the parameter in the unit's tree and
 * range-checks the value, while midi reads comma-separated hex bytes. Both reject a frame at or
 * past the render's length.
 */
#include "tools/tarvofx-host/EventSpecs.h"

#include <algorithm>
#include <cmath>

#include "platform/audiounit/AudioUnitBase.h"
#include "platform/audiounit/PortSymbol.h"
#include "tools/tarvofx-host/NumberText.h"

namespace {

// "TEXT@FRAME" split; a missing frame is 0. What is wrong with the frame
// goes into `why` (empty: it is fine).
void atFrame(const std::string& spec, std::string& text, std::int64_t& frame, std::string& why) {
  // The last '@' is taken; with none, substr(0, npos) keeps the whole spec as text.
  const size_t at = spec.rfind('@');
  text = spec.substr(0, at);
  frame = 0;
  if (at == std::string::npos) return;
  const std::string given = spec.substr(at + 1);
  const NumberText read = readNumber(given, frame);
  // Text that is no number gets its own message; a number that does not read cleanly or is
  // negative is reported as outside the render.
  if (read == NumberText::notANumber) why = "the frame " + notANumber<std::int64_t>(given);
  else if (read != NumberText::ok || frame < 0) why = "the frame " + given + " is not in the render";
}

}  // namespace

std::optional<HostFailure> EventSpecs::parameter(const std::string& spec, AudioUnitBase& unit,
                                                std::uint64_t frames, OfflineHost::ParameterChange& c) {
  std::string text, why;
  const auto tree = unit.parameterTree();
  // '=' is searched in the whole spec but must fall inside the text before '@': for "x@a=1" the
  // text is "x", eq is 3, and the spec is refused as bad syntax.
  const size_t eq = spec.find('=');
  atFrame(spec, text, c.frame, why);
  if (eq == std::string::npos || eq >= text.size())
    return HostFailure::usage("bad --param " + spec + " (NAME|ADDRESS=VALUE[@FRAME])");
  if (!why.empty()) return HostFailure::usage("--param " + spec + ": " + why);
  const std::string name = text.substr(0, eq);
  const AudioUnitParameter* parameter = nullptr;
  // A name that reads as a number is an address. Otherwise identifiers are searched first, then
  // LV2 port symbols of display names. Neither loop stops early, so the last match in a pass wins.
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
    // Without a parameter tree the count shown is 0.
    const auto count = tree ? tree->allParameters().size() : 0;
    return HostFailure::usage("--param " + spec + ": the plug-in has no parameter " + name + " (" +
                              std::to_string(count) + " parameters, see --list-parameters)");
  }
  // A parameter found by name or symbol gives the change its real address.
  c.address = parameter->address();
  const std::string value = text.substr(eq + 1);
  const NumberText read = readNumber(value, c.value);
  // A non-empty mistake means the text is no float; a number that reads but not cleanly, or lies
  // outside min to max, is reported with the range, e.g. "goes from 0 to 1".
  const std::string mistake = numberMistake<float>(value, read);
  if (!mistake.empty()) return HostFailure::usage("--param " + spec + ": " + mistake);
  if (read != NumberText::ok || c.value < parameter->minValue() || c.value > parameter->maxValue())
    return HostFailure::usage("--param " + spec + ": the value of " + parameter->identifier() + " goes from " +
                              shortNumber(parameter->minValue()) + " to " + shortNumber(parameter->maxValue()));
  // atFrame refused negative frames, so the cast keeps the value; frame == frames is already past
  // the end.
  if (static_cast<std::uint64_t>(c.frame) >= frames)
    return HostFailure::usage("--param " + spec + ": frame past the end of the render (" +
                              std::to_string(frames) + " frames)");
  return std::nullopt;
}

std::optional<HostFailure> EventSpecs::midi(const std::string& spec, std::uint64_t frames,
                                           OfflineHost::Midi& m) {
  std::string text, why;
  atFrame(spec, text, m.frame, why);
  if (!why.empty()) return HostFailure::usage("--midi " + spec + ": " + why);
  bool ok = true;
  size_t start = 0;
  // '<=' makes a trailing or empty field go to parseNumber too instead of being skipped. "90,3c"
  // reads 0x90 (start 3), then 0x3C up to text.size() 5, and start becomes 6, ending the loop.
  while (ok && start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    unsigned byte = 0;
    // Base 16, and values above 0xFF are refused so each field fits one byte.
    ok = parseNumber(text.substr(start, comma - start), byte, 16) && byte <= 0xFF;
    m.bytes.push_back(static_cast<std::uint8_t>(byte));
    start = comma + 1;
  }
  // A fourth byte is read before this count refuses it.
  if (!ok || m.bytes.empty() || m.bytes.size() > 3)
    return HostFailure::usage("bad --midi " + spec + " (1 to 3 hex bytes, e.g. 90,3c,64@0)");
  if (static_cast<std::uint64_t>(m.frame) >= frames)
    return HostFailure::usage("--midi " + spec + ": frame past the end of the render (" +
                              std::to_string(frames) + " frames)");
  return std::nullopt;
}

