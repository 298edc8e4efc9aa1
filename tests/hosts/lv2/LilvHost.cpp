/*
 * Implements the test host: one lilv world, built on first use, holds the plug-in, its URID table
 * and its loaded presets, and each Instance draws its URIDs, forges and control defaults from it.
 * An Instance owns every port buffer, and connectAll hands them to the plug-in. addMidi and
 * addPosition append to atom sequences that stay open until run(), which sends them with one block
 * and then restarts both sequences empty. saveState and restoreState pass control values through
 * lilv callbacks that map port symbols onto the controls array. open() puts these steps in host
 * order: restore, connect, activate, then one block.
 */
#include "LilvHost.h"

#include <lv2/atom/util.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lilvhost {

namespace {

// Reads a restored port value as float only when its type and byte size agree, for Float, Double,
// Int or Long; e.g. an Int of size 4 holding 3 gives 3.0f, while an Int of size 8 gives NaN, which
// restoreState then drops.
float portNumber(const void* value, uint32_t size, uint32_t type, UridTable& urids) {
  if (type == urids.id(LV2_ATOM__Float) && size == sizeof(float)) return *static_cast<const float*>(value);
  if (type == urids.id(LV2_ATOM__Double) && size == sizeof(double))
    return static_cast<float>(*static_cast<const double*>(value));
  if (type == urids.id(LV2_ATOM__Int) && size == sizeof(std::int32_t))
    return static_cast<float>(*static_cast<const std::int32_t*>(value));
  if (type == urids.id(LV2_ATOM__Long) && size == sizeof(std::int64_t))
    return static_cast<float>(*static_cast<const std::int64_t*>(value));
  return NAN;
}

// Returns -1 for a symbol the plug-in has no port for; the temporary string node is freed before
// returning.
int portIndex(const char* symbol) {
  World& w = World::get();
  LilvNode* node = lilv_new_string(w.world, symbol);
  const LilvPort* port = lilv_plugin_get_port_by_symbol(w.plugin, node);
  lilv_node_free(node);
  return port ? static_cast<int>(lilv_port_get_index(w.plugin, port)) : -1;
}

}  // namespace

World& World::get() {
  // A function-local static, so the lambda runs once and the world is never freed; LV2_PATH must
  // be set before lilv_world_new and load_all so that discovery sees only the build folder.
  static World* w = [] {
    auto* created = new World;
    // Only the build's LV2 folder: the bundle must stand on its own.
    setenv("LV2_PATH", TARVO_BINARY_DIR "/lv2", 1);
    created->world = lilv_world_new();
    lilv_world_load_all(created->world);
    LilvNode* uri = lilv_new_uri(created->world, kPluginUri);
    created->plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(created->world), uri);
    lilv_node_free(uri);
    // When the URI is not found, plugin and presets_ stay null, and presets() then answers an
    // empty list.
    if (created->plugin) {
      LilvNode* type = lilv_new_uri(created->world, LV2_PRESETS__Preset);
      created->presets_ = lilv_plugin_get_related(created->plugin, type);
      lilv_node_free(type);
      // Loads each preset's own resource into the world so that its label and state can be read by
      // presets() and by lilv_state_new_from_world.
      LILV_FOREACH(nodes, i, created->presets_)
      lilv_world_load_resource(created->world, lilv_nodes_get(created->presets_, i));
    }
    return created;
  }();
  return *w;
}

std::vector<std::pair<std::string, std::string>> World::presets() {
  std::vector<std::pair<std::string, std::string>> found;
  if (!presets_) return found;
  LilvNode* label = lilv_new_uri(world, "http://www.w3.org/2000/01/rdf-schema#label");
  LILV_FOREACH(nodes, i, presets_) {
    const LilvNode* preset = lilv_nodes_get(presets_, i);
    // A preset with no label is listed with an empty name rather than skipped.
    LilvNodes* labels = lilv_world_find_nodes(world, preset, label, nullptr);
    const std::string name = labels && lilv_nodes_size(labels) > 0
                                 ? lilv_node_as_string(lilv_nodes_get_first(labels))
                                 : "";
    lilv_nodes_free(labels);
    found.emplace_back(lilv_node_as_uri(preset), name);
  }
  lilv_node_free(label);
  return found;
}

// The first URI whose label matches wins; the returned node belongs to presets_ and lives as long
// as the world.
const LilvNode* World::preset(const std::string& name) {
  for (const auto& [uri, label] : presets())
    if (label == name) {
      LILV_FOREACH(nodes, i, presets_)
      if (uri == lilv_node_as_uri(lilv_nodes_get(presets_, i))) return lilv_nodes_get(presets_, i);
    }
  return nullptr;
}

Instance::Instance(double sampleRate)
    : inL(kMaxFrames), inR(kMaxFrames), outL(kMaxFrames), outR(kMaxFrames) {
  World& w = World::get();
  // Without a plug-in, instance_ stays null and operator bool reports false.
  if (!w.plugin) return;
  u_.midiEvent = w.urids.id(LV2_MIDI__MidiEvent);
  u_.position = w.urids.id(LV2_TIME__Position);
  u_.bpm = w.urids.id(LV2_TIME__beatsPerMinute);
  u_.speed = w.urids.id(LV2_TIME__speed);
  u_.barBeat = w.urids.id(LV2_TIME__barBeat);
  u_.bar = w.urids.id(LV2_TIME__bar);
  u_.beatsPerBar = w.urids.id(LV2_TIME__beatsPerBar);
  u_.sequence = w.urids.id(LV2_ATOM__Sequence);
  u_.chunk = w.urids.id(LV2_ATOM__Chunk);
  u_.object = w.urids.id(LV2_ATOM__Object);
  u_.stateChanged = w.urids.id(LV2_STATE__StateChanged);
  // Two forges let the events and time sequences be open at the same time, each with its own
  // frame.
  lv2_atom_forge_init(&forge_, w.urids.map());
  lv2_atom_forge_init(&timeForge_, w.urids.map());
  instance_ = lilv_plugin_instantiate(w.plugin, sampleRate, w.urids.features());
  // The controls start at the description's defaults, as a host sets them.
  for (std::uint32_t i = 0; i < kControls; ++i) {
    LilvNode* def = nullptr;
    lilv_port_get_range(w.plugin, lilv_plugin_get_port_by_index(w.plugin, i), &def, nullptr, nullptr);
    controls[i] = def ? lilv_node_as_float(def) : 0.0f;
    lilv_node_free(def);
  }
  // Opens both sequences, so even the first run hands the plug-in valid empty sequences.
  clearEvents();
}

Instance::~Instance() {
  if (instance_) lilv_instance_free(instance_);
}

void Instance::connectAll(bool notify) {
  // A null notify connection lets tests check that the plug-in copes without that output.
  lilv_instance_connect_port(instance_, kNotify, notify ? notify_.data() : nullptr);
  for (std::uint32_t i = 0; i < kControls; ++i) lilv_instance_connect_port(instance_, i, &controls[i]);
  lilv_instance_connect_port(instance_, kInL, inL.data());
  lilv_instance_connect_port(instance_, kInR, inR.data());
  lilv_instance_connect_port(instance_, kOutL, outL.data());
  lilv_instance_connect_port(instance_, kOutR, outR.data());
  lilv_instance_connect_port(instance_, kEvents, sequence_.data());
  lilv_instance_connect_port(instance_, kTime, timeSequence_.data());
}

void Instance::openSequence() {
  // Idempotent: events keep accumulating in the same sequence until run() resets open_ through
  // clearEvents.
  if (open_) return;
  lv2_atom_forge_set_buffer(&forge_, sequence_.data(), sequence_.size());
  lv2_atom_forge_sequence_head(&forge_, &frame_, 0);
  open_ = true;
}

void Instance::openTimeSequence() {
  if (timeOpen_) return;
  lv2_atom_forge_set_buffer(&timeForge_, timeSequence_.data(), timeSequence_.size());
  lv2_atom_forge_sequence_head(&timeForge_, &timeFrame_, 0);
  timeOpen_ = true;
}

void Instance::clearEvents() {
  open_ = false;
  openSequence();
  timeOpen_ = false;
  openTimeSequence();
}

void Instance::addMidi(std::uint32_t frame, const std::uint8_t* bytes, std::uint32_t size) {
  openSequence();
  lv2_atom_forge_frame_time(&forge_, frame);
  lv2_atom_forge_atom(&forge_, size, u_.midiEvent);
  lv2_atom_forge_write(&forge_, bytes, size);
}

void Instance::addPosition(const Position& p, PositionPort port) {
  if (port == PositionPort::Time) {
    openTimeSequence();
    writePosition(timeForge_, p);
  } else {
    openSequence();
    writePosition(forge_, p);
  }
}

// Emits one time:Position object at p.frame; beatsPerBar is always written as 4, whatever the
// caller's Position holds.
void Instance::writePosition(LV2_Atom_Forge& forge, const Position& p) {
  lv2_atom_forge_frame_time(&forge, p.frame);
  LV2_Atom_Forge_Frame object;
  lv2_atom_forge_object(&forge, &object, 0, u_.position);
  lv2_atom_forge_key(&forge, u_.bpm);
  lv2_atom_forge_float(&forge, p.bpm);
  lv2_atom_forge_key(&forge, u_.speed);
  lv2_atom_forge_float(&forge, p.speed);
  lv2_atom_forge_key(&forge, u_.bar);
  lv2_atom_forge_long(&forge, p.bar);
  lv2_atom_forge_key(&forge, u_.barBeat);
  lv2_atom_forge_float(&forge, p.barBeat);
  lv2_atom_forge_key(&forge, u_.beatsPerBar);
  lv2_atom_forge_float(&forge, 4.0f);
  lv2_atom_forge_pop(&forge, &object);
}

void Instance::run(std::uint32_t frames) {
  openSequence();
  openTimeSequence();
  // An output sequence starts as a chunk the size of its buffer, and a
  // stale event must not pass for a new one.
  std::fill(notify_.begin(), notify_.end(), 0xee);
  auto* notify = reinterpret_cast<LV2_Atom*>(notify_.data());
  // The capacity the plug-in may fill, e.g. 4096 - 8 = 4088 bytes.
  notify->size = static_cast<std::uint32_t>(notify_.size() - sizeof(LV2_Atom));
  notify->type = u_.chunk;
  lilv_instance_run(instance_, frames);
  // Both sequences restart empty, so queued events go with exactly one block.
  clearEvents();
}

// Splits interleaved stereo into blocks, e.g. 1000 frames at block 256 run as 256, 256, 256, 232;
// block must not exceed kMaxFrames, the size of the port buffers.
std::vector<float> Instance::process(const std::vector<float>& input, std::uint32_t block) {
  const std::size_t frames = input.size() / 2;
  std::vector<float> output(input.size());
  for (std::size_t start = 0; start < frames; start += block) {
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(block, frames - start));
    for (std::uint32_t i = 0; i < n; ++i) {
      inL[i] = input[2 * (start + i)];
      inR[i] = input[2 * (start + i) + 1];
    }
    // Events queued before process() travel only with the first block, since run() clears them.
    run(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      output[2 * (start + i)] = outL[i];
      output[2 * (start + i) + 1] = outR[i];
    }
  }
  return output;
}

int Instance::stateChangedEvents() const {
  const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*>(notify_.data());
  // Checks the type and bounds the size by the buffer before walking it, so iteration stays inside
  // notify_ even if the plug-in wrote nothing or garbage.
  if (sequence->atom.type != u_.sequence || sequence->atom.size < sizeof(LV2_Atom_Sequence_Body) ||
      sequence->atom.size > notify_.size() - sizeof(LV2_Atom))
    return -1;
  int count = 0;
  LV2_ATOM_SEQUENCE_FOREACH(sequence, ev) {
    if (ev->body.type == u_.object &&
        reinterpret_cast<const LV2_Atom_Object*>(&ev->body)->body.otype == u_.stateChanged)
      ++count;
  }
  return count;
}

LilvState* Instance::saveState() {
  World& w = World::get();
  // Called by lilv once per port symbol; returning null for non-control ports leaves them out of
  // the saved state.
  auto getValue = [](const char* symbol, void* user, uint32_t* size, uint32_t* type) -> const void* {
    auto* self = static_cast<Instance*>(user);
    const int index = portIndex(symbol);
    if (index < 0 || index >= static_cast<int>(kControls)) return nullptr;
    *size = sizeof(float);
    *type = World::get().urids.id(LV2_ATOM__Float);
    // Points into controls, so the saved value is whatever the host last wrote there.
    return &self->controls[static_cast<std::size_t>(index)];
  };
  return lilv_state_new_from_instance(w.plugin, instance_, w.urids.map(), nullptr, nullptr, nullptr,
                                      nullptr, getValue, this,
                                      LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, w.urids.features());
}

void Instance::restoreState(const LilvState* state) {
  auto setValue = [](const char* symbol, void* user, const void* value, uint32_t size, uint32_t type) {
    auto* self = static_cast<Instance*>(user);
    const int index = portIndex(symbol);
    const float v = portNumber(value, size, type, World::get().urids);
    // The v == v test rejects the NaN that portNumber returns for unsupported types.
    if (index >= 0 && index < static_cast<int>(kControls) && v == v)
      self->controls[static_cast<std::size_t>(index)] = v;
  };
  lilv_state_restore(state, instance_, setValue, this, 0, World::get().urids.features());
}

void Instance::open(const LilvState* state, bool firstBlock) {
  // State goes in before the ports are connected and before activation, as a host restoring a
  // session does.
  if (state != nullptr) restoreState(state);
  connectAll();
  activate();
  // Runs 64 frames with the events queued so far, which clearEvents then drops.
  if (firstBlock) run(64);
}

}  // namespace lilvhost
