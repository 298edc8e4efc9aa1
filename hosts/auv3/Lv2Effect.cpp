#include "hosts/auv3/Lv2Effect.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>

#include "engine/TarvoFXEngine.h"
#include "hosts/auv3/LumoEffectAU.h"
#include "hosts/auv3/Lv2Uris.h"
#include "platform/audiounit/AudioFormat.h"

namespace {

// The order in which changed ports reach the unit: the XY position, then the
// scene, then the amounts and the volume for the scene that plays.
constexpr std::uint32_t kPortOrder[Lv2Effect::kParameterPorts] = {16, 17, 18, 0,  1,  2,  3,
                                                                  4,  5,  6,  7,  8,  9,  10,
                                                                  11, 12, 13, 14, 15, 19};
constexpr std::uint32_t kFirstXYPort = 16, kLastXYPort = 18, kSceneParameter = 18;

// A number atom as a double; NaN for any other atom (or none).
double number(const LV2_Atom* atom, const Lv2Effect::Urids& u) {
  if (atom == nullptr) return NAN;
  if (atom->type == u.atomFloat && atom->size >= sizeof(float))
    return static_cast<double>(reinterpret_cast<const LV2_Atom_Float*>(atom)->body);
  if (atom->type == u.atomDouble && atom->size >= sizeof(double))
    return reinterpret_cast<const LV2_Atom_Double*>(atom)->body;
  if (atom->type == u.atomInt && atom->size >= sizeof(std::int32_t))
    return static_cast<double>(reinterpret_cast<const LV2_Atom_Int*>(atom)->body);
  if (atom->type == u.atomLong && atom->size >= sizeof(std::int64_t))
    return static_cast<double>(reinterpret_cast<const LV2_Atom_Long*>(atom)->body);
  return NAN;
}

}  // namespace

Lv2Effect::Lv2Effect(double sampleRate, const Urids& urids) : urids_(urids), sampleRate_(sampleRate) {
  const AudioFormat format = AudioFormat::standard(sampleRate, 2);
  if (!format.isValid()) throw std::invalid_argument("The plug-in cannot run at this sample rate");
  unit_ = std::make_shared<LumoEffectAU>(LumoEffectAU::extensionDescription());
  AudioUnitError error;
  for (std::size_t i = 0; i < unit_->inputBusses().count(); ++i)
    if (!unit_->inputBusses().at(i)->setFormat(format, &error)) throw std::invalid_argument(error.message);
  for (std::size_t i = 0; i < unit_->outputBusses().count(); ++i)
    if (!unit_->outputBusses().at(i)->setFormat(format, &error)) throw std::invalid_argument(error.message);
  unit_->setMaximumFramesToRender(kMaxFrames);

  // The unit asks for the host's musical context and transport at the start
  // of each render call: the position this binding keeps from time:Position.
  unit_->musicalContextBlock = [this](double* tempo, double*, std::int64_t*, double* beatPosition,
                                      std::int64_t*, double*) {
    if (tempo) *tempo = bpm_;
    if (beatPosition) *beatPosition = beat_;
    return true;
  };
  unit_->transportStateBlock = [this](std::uint32_t* flags, double* samplePosition, double*, double*) {
    if (flags) *flags = speed_ != 0.0 ? TransportStateFlags::moving : 0u;
    if (samplePosition) *samplePosition = sampleTime_;
    return true;
  };
  // The host's input for the piece being rendered; an unconnected port is
  // silence. The list is pointed at the host's own memory, so nothing is
  // copied here: the render block only reads it (it interleaves it for the
  // plug-in), as renderPiece always hands it output memory of its own.
  pull_ = [this](std::uint32_t*, const AudioTimeStamp*, std::uint32_t frames, std::int64_t,
                 AudioBufferList* list) -> std::int32_t {
    const std::uint32_t channels = std::min<std::uint32_t>(list->numberBuffers, 2);
    for (std::uint32_t c = 0; c < channels; ++c) {
      AudioBuffer& buffer = list->buffers[c];
      if (buffer.data == nullptr || buffer.dataByteSize / sizeof(float) < frames)
        return AudioUnitStatus::invalidParameter;
      const float* source = in_[c] ? in_[c] + pieceOffset_ : silentInput_.data();
      buffer.data = const_cast<float*>(source);
      buffer.dataByteSize = frames * static_cast<std::uint32_t>(sizeof(float));
    }
    return AudioUnitStatus::ok;
  };

  renderEvents_.resize(kParameterPorts + kMaxMidiEvents);
  silentInput_.assign(kMaxFrames, 0.0f);
  for (auto& scratch : scratchOutput_) scratch.assign(kMaxFrames, 0.0f);
  engine_ = dynamic_cast<TarvoFXEngine*>(unit_->getPlugin().get());
  // Port values equal to what the unit plays are no change.
  const auto& parameters = unit_->parameterTree()->allParameters();
  for (std::uint32_t i = 0; i < kParameterPorts; ++i) {
    seen_[i] = i < parameters.size() ? parameters[i]->value() : 0.0f;
    controls_[i] = &seen_[i];
    published_[i].store(seen_[i], std::memory_order_relaxed);
    echo_[i].store(NAN, std::memory_order_relaxed);
  }
  // The forge needs only the sequence and object types it writes.
  forge_.Sequence = urids_.atomSequence;
  forge_.Object = urids_.atomObject;
  if (engine_ != nullptr)
    seenStateSerial_.store(engine_->stateSerial(), std::memory_order_relaxed);
}

void Lv2Effect::expectEcho(std::uint32_t port, float value) {
  if (port < kParameterPorts) echo_[port].store(value, std::memory_order_release);
}

Lv2Effect::~Lv2Effect() {
  if (unit_->renderResourcesAllocated()) unit_->deallocateRenderResources();
  unit_->musicalContextBlock = nullptr;
  unit_->transportStateBlock = nullptr;
}

void Lv2Effect::connectPort(std::uint32_t port, void* data) {
  // An unconnected control port reads as the value last seen: no change.
  if (port < kParameterPorts)
    controls_[port] = data != nullptr ? static_cast<const float*>(data) : &seen_[port];
  else if (port == kAudioInLeft || port == kAudioInRight)
    in_[port - kAudioInLeft] = static_cast<const float*>(data);
  else if (port == kAudioOutLeft || port == kAudioOutRight)
    out_[port - kAudioOutLeft] = static_cast<float*>(data);
  else if (port == kEvents)
    events_ = data;
  else if (port == kNotify)
    notify_ = data;
  else if (port == kTime)
    time_ = data;
}

bool Lv2Effect::activate() {
  active_ = false;
  if (unit_->renderResourcesAllocated()) unit_->deallocateRenderResources();
  // A new activation starts counting anew, as a new instance does; without
  // the host's time that includes the steady 120 beats a minute from beat 0.
  // A host that gave a position keeps it: it is the host's, not ours.
  sampleTime_ = 0;
  if (!hostTime_) {
    bpm_ = 120;
    beat_ = 0;
    speed_ = 1;
  }
  try {
    AudioUnitError error;
    if (!unit_->allocateRenderResources(&error)) return false;
    render_ = unit_->renderBlock();
  } catch (const std::bad_alloc&) {
    // Short of memory: no render resources, and run() plays silence.
    render_ = nullptr;
    if (unit_->renderResourcesAllocated()) unit_->deallocateRenderResources();
    return false;
  }
  active_ = true;
  return true;
}

void Lv2Effect::deactivate() {
  active_ = false;
  if (unit_->renderResourcesAllocated()) unit_->deallocateRenderResources();
}

std::vector<std::uint8_t> Lv2Effect::stateDocument() {
  Dictionary state = unit_->fullState();
  return state["data"];
}

std::string Lv2Effect::portRecord() const {
  // A restore not yet followed by a block: the host shows the ports it
  // restored, which only a state with a record names.
  const bool restored = restored_.load(std::memory_order_acquire);
  if (restored && !restoredRecord_) return {};
  // Written and read without the locale, so a session saved under one
  // decimal separator reads back under any other.
  std::string text;
  char number[32];
  for (std::uint32_t i = 0; i < kParameterPorts; ++i) {
    const float v = restored ? restoredPorts_[i] : published_[i].load(std::memory_order_relaxed);
    if (i > 0) text += ' ';
    const auto written = std::to_chars(number, number + sizeof number, v);
    text.append(number, written.ptr);
  }
  return text;
}

bool Lv2Effect::parsePortRecord(const std::string& text, float* values) {
  float parsed[kParameterPorts];
  const char* p = text.data();
  const char* const end = p + text.size();
  const auto skipSpace = [&] {
    while (p != end && (*p == ' ' || *p == '\n')) ++p;
  };
  for (std::uint32_t i = 0; i < kParameterPorts; ++i) {
    skipSpace();
    float v = 0;
    const auto read = std::from_chars(p, end, v);
    if (read.ec != std::errc() || !std::isfinite(v)) return false;
    parsed[i] = v;
    p = read.ptr;
  }
  skipSpace();
  if (p != end) return false;
  std::copy(parsed, parsed + kParameterPorts, values);
  return true;
}

void Lv2Effect::restoreDocument(const std::uint8_t* bytes, std::size_t size, const std::string& ports) {
  Dictionary state;
  state["data"].assign(bytes, bytes + size);
  unit_->setFullState(state);
  // What a restore changes is the host's doing: nothing to tell it.
  if (engine_ != nullptr)
    seenStateSerial_.store(engine_->stateSerial(), std::memory_order_relaxed);
  restoredRecord_ = parsePortRecord(ports, restoredPorts_);
  if (!restoredRecord_) {
    // A state that does not say what the host's ports held: what the restored
    // unit plays is no change.
    const auto& parameters = unit_->parameterTree()->allParameters();
    for (std::uint32_t i = 0; i < kParameterPorts && i < parameters.size(); ++i)
      restoredPorts_[i] = parameters[i]->value();
  }
  restored_.store(true, std::memory_order_release);
}

void Lv2Effect::silenceOutputs(std::uint32_t frames) noexcept { silence(frames); }

void Lv2Effect::silence(std::uint32_t frames) {
  for (float* out : out_)
    if (out) std::fill(out, out + frames, 0.0f);
}

void Lv2Effect::collectParameterEvents() {
  parameterEventCount_ = 0;
  const bool restored = restored_.load(std::memory_order_acquire);
  if (!restored) {
    // Most blocks: no port moved. Compared as bits, which is cheap; a value
    // that is not a number, or a difference that is none as a number (-0
    // and +0), takes the full look below, which judges it.
    std::uint32_t moved = 0;
    for (std::uint32_t i = 0; i < kParameterPorts; ++i)
      moved |= std::bit_cast<std::uint32_t>(*controls_[i]) ^ std::bit_cast<std::uint32_t>(seen_[i]);
    if (moved == 0) return;
  }
  if (restored && engine_ != nullptr) {
    // The restored state plays before the block's port changes land on it.
    engine_->adoptPending();
  }
  for (const std::uint32_t i : kPortOrder) {
    const float value = *controls_[i];
    if (!std::isfinite(value)) continue;
    bool changed = value != seen_[i];
    if (restored)
      changed = changed && value != restoredPorts_[i] && (restoredRecord_ || i == kSceneParameter);
    if (value != seen_[i]) {
      seen_[i] = value;
      published_[i].store(value, std::memory_order_relaxed);
    }
    if (!changed) continue;
    // Any change ends the wait for an echo; the echo itself changes nothing.
    const float echo = echo_[i].load(std::memory_order_acquire);
    if (!std::isnan(echo)) {
      echo_[i].store(NAN, std::memory_order_relaxed);
      if (echo == value) continue;
    }
    if ((i < kFirstXYPort || i > kLastXYPort) && engine_ != nullptr && i < engine_->params.size() &&
        engine_->params[i]->value.load(std::memory_order_acquire) == value)
      continue;  // what plays already
    RenderEvent& e = renderEvents_[parameterEventCount_++];
    e.parameter = ParameterEvent{};
    e.parameter.eventType = RenderEventType::parameter;
    e.parameter.eventSampleTime = static_cast<std::int64_t>(sampleTime_);
    e.parameter.parameterAddress = i;
    e.parameter.value = value;
  }
  if (restored) restored_.store(false, std::memory_order_release);
}

void Lv2Effect::readPosition(const void* body) {
  const auto* object = static_cast<const LV2_Atom_Object*>(body);
  // The first value of each key, as lv2_atom_object_get finds them (its
  // list of keys ends at the first key the host did not map), without its
  // variable arguments.
  enum { kBar, kBarBeat, kBeat, kBeatsPerBar, kBpm, kSpeed, kKeys };
  const std::uint32_t keys[kKeys] = {urids_.timeBar,          urids_.timeBarBeat,
                                     urids_.timeBeat,         urids_.timeBeatsPerBar,
                                     urids_.timeBeatsPerMinute, urids_.timeSpeed};
  const LV2_Atom* values[kKeys] = {};
  int queries = 0;
  while (queries < kKeys && keys[queries] != 0) ++queries;
  int matches = 0;
  LV2_ATOM_OBJECT_FOREACH(object, property) {
    if (matches == queries) break;
    for (int k = 0; k < queries; ++k)
      if (keys[k] == property->key && values[k] == nullptr) {
        values[k] = &property->value;
        ++matches;
        break;
      }
  }
  hostTime_ = true;
  const LV2_Atom *bar = values[kBar], *barBeat = values[kBarBeat], *beat = values[kBeat],
                 *beatsPerBar = values[kBeatsPerBar], *bpm = values[kBpm], *speed = values[kSpeed];
  const double tempo = number(bpm, urids_);
  if (std::isfinite(tempo) && tempo > 0) bpm_ = tempo;
  const double rate = number(speed, urids_);
  if (std::isfinite(rate)) speed_ = rate;
  // The position in beats: the host's own count when it gives one, else from
  // the bar and the beat within it.
  const double absolute = number(beat, urids_);
  if (std::isfinite(absolute)) {
    beat_ = absolute;
    return;
  }
  const double inBar = number(barBeat, urids_);
  if (!std::isfinite(inBar)) return;
  double perBar = number(beatsPerBar, urids_);
  if (!(std::isfinite(perBar) && perBar > 0)) perBar = 4;
  const double bars = number(bar, urids_);
  beat_ = (std::isfinite(bars) ? bars * perBar : 0.0) + inBar;
}

void Lv2Effect::advanceClock(std::uint32_t frames) {
  const double beats = static_cast<double>(frames) / sampleRate_ * bpm_ / 60.0 * speed_;
  if (std::isfinite(beats)) beat_ += beats;
  sampleTime_ += frames;
}

void Lv2Effect::renderPiece(std::uint32_t offset, std::uint32_t frames, bool withParameters) {
  while (frames > 0) {
    const std::uint32_t n = std::min(frames, kMaxFrames);
    const double end = sampleTime_ + n;

    // This call's events: the block's parameter writes first, then the MIDI
    // that falls inside it, in time order.
    RenderEvent* head = nullptr;
    RenderEvent* last = nullptr;
    auto append = [&](RenderEvent& e) {
      e.head.next = nullptr;
      if (last)
        last->head.next = &e;
      else
        head = &e;
      last = &e;
    };
    if (withParameters)
      for (std::size_t i = 0; i < parameterEventCount_; ++i) append(renderEvents_[i]);
    withParameters = false;
    while (midiFirst_ < midiEventCount_) {
      RenderEvent& e = renderEvents_[kParameterPorts + midiFirst_];
      if (!(static_cast<double>(e.head.eventSampleTime) < end)) break;
      append(e);
      ++midiFirst_;
    }

    AudioBufferList output;
    output.numberBuffers = 2;
    for (std::uint32_t c = 0; c < 2; ++c) {
      float* memory = out_[c] ? out_[c] + offset : scratchOutput_[c].data();
      output.buffers[c] = AudioBuffer{1, n * static_cast<std::uint32_t>(sizeof(float)), memory};
    }
    AudioTimeStamp timestamp;
    timestamp.sampleTime = sampleTime_;
    std::uint32_t flags = 0;
    pieceOffset_ = offset;
    if (render_(&flags, &timestamp, n, 0, &output, head, pull_) != AudioUnitStatus::ok)
      for (std::uint32_t c = 0; c < 2; ++c)
        if (out_[c]) std::fill(out_[c] + offset, out_[c] + offset + n, 0.0f);
    advanceClock(n);
    offset += n;
    frames -= n;
  }
}

void Lv2Effect::writeNotifications(bool tell) {
  if (notify_ == nullptr) return;
  auto* out = static_cast<LV2_Atom_Sequence*>(notify_);
  // The host gives the buffer's capacity as the atom's size.
  const std::uint32_t capacity = out->atom.size;
  bool changed = false;
  if (engine_ != nullptr && tell) {
    const std::uint32_t serial = engine_->stateSerial();
    changed = serial != seenStateSerial_.load(std::memory_order_relaxed);
    if (changed) seenStateSerial_.store(serial, std::memory_order_relaxed);
  }
  if (urids_.atomSequence == 0 || capacity < sizeof(LV2_Atom_Sequence_Body)) {
    out->atom.size = 0;
    return;
  }
  if (!(changed && urids_.stateChanged != 0)) {
    // Nothing to tell: the empty sequence the forge would write, written
    // directly (its 16 bytes fit: the capacity holds at least the body).
    out->atom.size = sizeof(LV2_Atom_Sequence_Body);
    out->atom.type = urids_.atomSequence;
    out->body.unit = 0;
    out->body.pad = 0;
    return;
  }
  lv2_atom_forge_set_buffer(&forge_, static_cast<std::uint8_t*>(notify_), sizeof(LV2_Atom) + capacity);
  LV2_Atom_Forge_Frame sequence;
  if (lv2_atom_forge_sequence_head(&forge_, &sequence, 0) == 0) {
    out->atom.size = 0;
    return;
  }
  LV2_Atom_Forge_Frame object;
  if (lv2_atom_forge_frame_time(&forge_, 0) != 0 &&
      lv2_atom_forge_object(&forge_, &object, 0, urids_.stateChanged) != 0)
    lv2_atom_forge_pop(&forge_, &object);
  else
    out->atom.size = sizeof(LV2_Atom_Sequence_Body);  // no room: an empty sequence
  lv2_atom_forge_pop(&forge_, &sequence);
}

void Lv2Effect::readEvents(std::uint32_t frames, std::uint32_t& start, bool& first) {
  // Events mean nothing without the host's URIs.
  if (urids_.atomSequence == 0) return;
  const double blockStart = sampleTime_;
  const auto* events = static_cast<const LV2_Atom_Sequence*>(events_);
  const auto* time = static_cast<const LV2_Atom_Sequence*>(time_);
  const LV2_Atom_Event* e = events ? lv2_atom_sequence_begin(&events->body) : nullptr;
  const LV2_Atom_Event* t = time ? lv2_atom_sequence_begin(&time->body) : nullptr;
  for (;;) {
    const bool eventsLeft = e != nullptr && !lv2_atom_sequence_is_end(&events->body, events->atom.size, e);
    const bool timeLeft = t != nullptr && !lv2_atom_sequence_is_end(&time->body, time->atom.size, t);
    if (!eventsLeft && !timeLeft) break;
    const bool fromTime = timeLeft && (!eventsLeft || t->time.frames < e->time.frames);
    const LV2_Atom_Event* ev = fromTime ? t : e;
    if (fromTime)
      t = lv2_atom_sequence_next(t);
    else
      e = lv2_atom_sequence_next(e);
    // Events past the block's end play at its last frame.
    const std::int64_t at = std::clamp<std::int64_t>(ev->time.frames, 0, frames - 1);
    const auto frame = static_cast<std::uint32_t>(std::max<std::int64_t>(at, start));
    if (ev->body.type == urids_.midiEvent) {
      if (fromTime) continue;  // the time port carries positions only
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(ev + 1);
      // Messages longer than a render event holds arrive in pieces, as a
      // host hands system-exclusive data over.
      for (std::uint32_t done = 0; done < ev->body.size; done += 3) {
        if (midiEventCount_ >= kMaxMidiEvents) break;
        RenderEvent& r = renderEvents_[kParameterPorts + midiEventCount_++];
        r.midi = MidiEvent{};
        const std::uint32_t length = std::min<std::uint32_t>(3, ev->body.size - done);
        r.midi.eventType = ev->body.size > 3 ? RenderEventType::midiSysEx : RenderEventType::midi;
        r.midi.eventSampleTime = static_cast<std::int64_t>(blockStart) + frame;
        r.midi.length = static_cast<std::uint16_t>(length);
        std::memcpy(r.midi.data, bytes + done, length);
      }
    } else if ((ev->body.type == urids_.atomObject || ev->body.type == urids_.atomBlank) &&
               reinterpret_cast<const LV2_Atom_Object*>(&ev->body)->body.otype == urids_.timePosition) {
      // The position holds from its frame on: what comes before it is
      // rendered with the position the host gave earlier.
      if (frame > start) {
        renderPiece(start, frame - start, first);
        first = false;
        start = frame;
      }
      readPosition(&ev->body);
    }
  }
}

void Lv2Effect::run(std::uint32_t frames) {
  // A block without frames has no frame to carry an event: the news waits.
  writeNotifications(frames > 0);
  if (!active_ || !render_) {
    silence(frames);
    return;
  }
  // Control changes wait for a block that has frames to carry them.
  if (frames == 0) return;
  collectParameterEvents();
  midiEventCount_ = 0;
  midiFirst_ = 0;
  std::uint32_t start = 0;
  bool first = true;
  readEvents(frames, start, first);
  renderPiece(start, frames - start, first);
}

Lv2Effect::Urids Lv2Effect::Urids::mapAll(const std::function<std::uint32_t(const char* uri)>& id) {
  Urids u;
  u.atomBlank = id(LV2_ATOM__Blank);
  u.atomObject = id(LV2_ATOM__Object);
  u.atomSequence = id(LV2_ATOM__Sequence);
  u.atomFloat = id(LV2_ATOM__Float);
  u.atomDouble = id(LV2_ATOM__Double);
  u.atomInt = id(LV2_ATOM__Int);
  u.atomLong = id(LV2_ATOM__Long);
  u.atomString = id(LV2_ATOM__String);
  u.midiEvent = id(LV2_MIDI__MidiEvent);
  u.timePosition = id(LV2_TIME__Position);
  u.timeBar = id(LV2_TIME__bar);
  u.timeBarBeat = id(LV2_TIME__barBeat);
  u.timeBeat = id(LV2_TIME__beat);
  u.timeBeatsPerBar = id(LV2_TIME__beatsPerBar);
  u.timeBeatsPerMinute = id(LV2_TIME__beatsPerMinute);
  u.timeSpeed = id(LV2_TIME__speed);
  u.stateDocument = id(lv2uris::kStateDocument);
  u.statePorts = id(lv2uris::kStatePorts);
  u.stateChanged = id(LV2_STATE__StateChanged);
  return u;
}
