/*
 * Host loads every installed LV2 bundle into one lilv world and builds the URID map, the options
 * array and the feature list that each instance receives. Processor reads a plug-in's ports,
 * checks its required features against that list, then makes one instance, or two when the plug-in
 * has exactly one audio input and one output, one per channel. It connects control, atom and spare
 * ports to buffers it owns, can restore a named preset, and applies the given controls. Each run()
 * call reconnects the caller's four channel buffers and refreshes the atom buffers before running
 * each instance. A non-empty error() means construction stopped early, so the instance list may be
 * empty or incomplete.
 */
#pragma once

// The lv2_peer_host's plug-in side: a lilv world with the features plug-ins
// commonly ask for (urid:map and unmap, options with the block length and
// sample rate, bounded block length), and any LV2 effect as a stereo
// processor of fixed 256-frame blocks at 48 kHz.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchSignal.h"
#include "bench/Lv2UridMap.h"

namespace lv2bench {

constexpr std::uint32_t kFrames = 256;
constexpr double kRate = benchsignal::kRate;
// Size in bytes of each atom port's buffer, input or output.
constexpr std::uint32_t kAtomCapacity = 8192;

// The lilv world and the features every instance gets.
struct Host {
  // The world is made before the constructor body loads the bundles into it, and the destructor
  // frees it; with copying deleted, only one Host owns it.
  LilvWorld* world = lilv_world_new();
  UridMap urids;
  // Equal minimum and maximum make the block length fixed at 256. The options point at these
  // fields by address, so a Host must stay where it was built.
  std::int32_t minBlock = static_cast<std::int32_t>(kFrames);
  std::int32_t maxBlock = static_cast<std::int32_t>(kFrames);
  std::int32_t sequenceSize = static_cast<std::int32_t>(kAtomCapacity);
  float sampleRate = static_cast<float>(kRate);
  std::vector<LV2_Options_Option> options;
  // These features point at members of urids, which is another reason a Host must not be copied.
  LV2_Feature mapFeature{LV2_URID__map, &urids.map};
  LV2_Feature unmapFeature{LV2_URID__unmap, &urids.unmap};
  LV2_Feature optionsFeature{LV2_OPTIONS__options, nullptr};
  LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
  std::vector<const LV2_Feature*> features;
  LV2_URID atomSequence = 0, atomChunk = 0;  // mapped once, for the blocks' event buffers

  Host() {
    lilv_world_load_all(world);
    const LV2_URID atomInt = urids.id(LV2_ATOM__Int), atomFloat = urids.id(LV2_ATOM__Float);
    // Each option's value points at a Host field, and the nominal length reuses maxBlock. The
    // all-zero entry ends the array.
    options = {{LV2_OPTIONS_INSTANCE, 0, urids.id(LV2_BUF_SIZE__minBlockLength),
                sizeof(std::int32_t), atomInt, &minBlock},
               {LV2_OPTIONS_INSTANCE, 0, urids.id(LV2_BUF_SIZE__maxBlockLength),
                sizeof(std::int32_t), atomInt, &maxBlock},
               {LV2_OPTIONS_INSTANCE, 0, urids.id(LV2_BUF_SIZE__nominalBlockLength),
                sizeof(std::int32_t), atomInt, &maxBlock},
               {LV2_OPTIONS_INSTANCE, 0, urids.id(LV2_BUF_SIZE__sequenceSize), sizeof(std::int32_t),
                atomInt, &sequenceSize},
               {LV2_OPTIONS_INSTANCE, 0, urids.id("http://lv2plug.in/ns/ext/parameters#sampleRate"),
                sizeof(float), atomFloat, &sampleRate},
               {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    // This is set only after options has been filled, because the vector's storage is fixed only
    // from that point.
    optionsFeature.data = options.data();
    atomSequence = urids.id(LV2_ATOM__Sequence);
    atomChunk = urids.id(LV2_ATOM__Chunk);
    // The trailing nullptr ends the list that lilv and the plug-ins walk.
    features = {&mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr};
  }
  ~Host() { lilv_world_free(world); }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Returns null when no loaded plug-in has this URI.
  const LilvPlugin* plugin(const std::string& uri) {
    LilvNode* node = lilv_new_uri(world, uri.c_str());
    const LilvPlugin* p = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
    lilv_node_free(node);
    return p;
  }

  // Matches by exact string against the host's own feature list, skipping the terminating null.
  bool supports(const char* featureUri) const {
    for (const LV2_Feature* f : features)
      if (f != nullptr && std::strcmp(f->URI, featureUri) == 0) return true;
    return false;
  }
};

using Controls = std::map<std::string, float>;

// One plug-in as a stereo processor: one instance, or two for a plug-in with
// one audio input and one output (left and right).
class Processor {
 public:
  // `preset`: the label of one of the plug-in's presets to restore first
  // (its state and port values); `controls` are set over it.
  Processor(Host& host, const LilvPlugin* plugin, const Controls& controls,
            const std::string& preset = {})
      : host_(host) {
    // These nodes are freed at the end of the constructor, whichever path it takes.
    LilvNode* audio = lilv_new_uri(host.world, LV2_CORE__AudioPort);
    LilvNode* control = lilv_new_uri(host.world, LV2_CORE__ControlPort);
    LilvNode* atom = lilv_new_uri(host.world, LV2_ATOM__AtomPort);
    LilvNode* input = lilv_new_uri(host.world, LV2_CORE__InputPort);
    const std::uint32_t ports = lilv_plugin_get_num_ports(plugin);
    std::vector<std::uint32_t> audioIn, audioOut;
    for (std::uint32_t i = 0; i < ports; ++i) {
      const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
      // Only the audio and input classes are checked, so an audio port that is not an input counts
      // as an output.
      if (lilv_port_is_a(plugin, port, audio))
        (lilv_port_is_a(plugin, port, input) ? audioIn : audioOut).push_back(i);
    }
    // For example, one input and two outputs fits neither shape and is rejected.
    const bool dualMono = audioIn.size() == 1 && audioOut.size() == 1;
    if (!dualMono && (audioIn.size() < 2 || audioOut.size() < 2)) {
      error_ = "neither mono nor stereo audio ports";
    } else {
      LilvNodes* required = lilv_plugin_get_required_features(plugin);
      LILV_FOREACH(nodes, it, required) {
        const char* uri = lilv_node_as_uri(lilv_nodes_get(required, it));
        // Every unsupported feature overwrites error_, so the last one is the one reported.
        if (!host.supports(uri)) error_ = std::string("needs ") + uri;
      }
      lilv_nodes_free(required);
    }
    // The loop runs once for a stereo plug-in and twice for dual mono, and it stops at the first
    // error.
    for (int part = 0; error_.empty() && part < (dualMono ? 2 : 1); ++part) {
      Part p;
      p.instance = lilv_plugin_instantiate(plugin, kRate, host.features.data());
      if (p.instance == nullptr) {
        error_ = "cannot be instantiated";
        break;
      }
      // Both vectors are indexed by port number. The instance keeps pointers into their storage;
      // moving the Part into parts_ later keeps that storage in place.
      p.values.assign(ports, 0.0f);
      p.sequences.resize(ports);
      for (std::uint32_t i = 0; i < ports; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        const bool in = lilv_port_is_a(plugin, port, input);
        if (lilv_port_is_a(plugin, port, control)) {
          LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
          lilv_port_get_range(plugin, port, &def, &min, &max);
          // The control starts at its default, or its minimum if there is no default, or else 0.
          p.values[i] = def ? lilv_node_as_float(def) : min ? lilv_node_as_float(min) : 0.0f;
          lilv_node_free(def);
          lilv_node_free(min);
          lilv_node_free(max);
          lilv_instance_connect_port(p.instance, i, &p.values[i]);
        } else if (lilv_port_is_a(plugin, port, atom)) {
          // The buffer is stored as 64-bit words so the atoms are 8-byte aligned: 8192 bytes make
          // 1024 words.
          p.sequences[i].assign(kAtomCapacity / sizeof(std::uint64_t), 0);
          (in ? p.atomIn : p.atomOut).push_back(i);
          lilv_instance_connect_port(p.instance, i, p.sequences[i].data());
        } else if (!lilv_port_is_a(plugin, port, audio)) {
          // CV and anything else: a silent buffer.
          lilv_instance_connect_port(p.instance, i, silence_.data());
        }
      }
      // The preset is restored before the controls, so the given controls override it. A failed
      // restore frees the instance here, because it is not yet in parts_.
      if (!preset.empty() && !restorePreset(plugin, p, preset)) {
        error_ = "has no preset " + preset;
        lilv_instance_free(p.instance);
        break;
      }
      // Over a restored preset the controls change in the second block, as
      // a user's would after the preset loaded; else from the first.
      for (const auto& [symbol, value] : controls) {
        if (preset.empty()) {
          setControl(plugin, p, symbol.c_str(), value);
          continue;
        }
        // The value is queued for every port whose symbol matches.
        for (std::uint32_t i = 0; i < ports; ++i)
          if (symbol == lilv_node_as_string(
                            lilv_port_get_symbol(plugin, lilv_plugin_get_port_by_index(plugin, i))))
            p.pending.emplace_back(i, value);
      }
      // Audio ports past the first two (side-chains, extra outputs).
      for (size_t k = dualMono ? 1 : 2; k < audioIn.size(); ++k)
        lilv_instance_connect_port(p.instance, audioIn[k], silence_.data());
      for (size_t k = dualMono ? 1 : 2; k < audioOut.size(); ++k)
        lilv_instance_connect_port(p.instance, audioOut[k], scratch_.data());
      // In dual mono both entries name the same port, and run() uses only the first of each pair.
      p.in = {audioIn[0], dualMono ? audioIn[0] : audioIn[1]};
      p.out = {audioOut[0], dualMono ? audioOut[0] : audioOut[1]};
      // An unknown control only sets the error: the instance is still activated and kept, and the
      // loop then ends because error_ is no longer empty.
      for (const std::string& symbol : unknownControls(plugin, controls))
        error_ = "has no control port " + symbol;
      lilv_instance_activate(p.instance);
      parts_.push_back(std::move(p));
    }
    // This is recorded even when construction failed.
    dualMono_ = dualMono;
    lilv_node_free(audio);
    lilv_node_free(control);
    lilv_node_free(atom);
    lilv_node_free(input);
  }

  // Only instances that were instantiated and passed the preset step are in parts_, so each one
  // freed here was activated.
  ~Processor() {
    for (Part& p : parts_) {
      lilv_instance_deactivate(p.instance);
      lilv_instance_free(p.instance);
    }
  }
  Processor(const Processor&) = delete;
  Processor& operator=(const Processor&) = delete;

  const std::string& error() const { return error_; }
  bool dualMono() const { return dualMono_; }

  // Each buffer must hold kFrames floats. The buffers are reconnected on every call, so they can
  // differ from block to block. In dual mono the first instance processes the left channel and the
  // second the right.
  void run(const float* inL, const float* inR, float* outL, float* outR) {
    for (size_t k = 0; k < parts_.size(); ++k) {
      Part& p = parts_[k];
      const bool right = dualMono_ && k == 1;
      lilv_instance_connect_port(p.instance, p.in[0], const_cast<float*>(right ? inR : inL));
      lilv_instance_connect_port(p.instance, p.out[0], right ? outR : outL);
      if (!dualMono_) {
        lilv_instance_connect_port(p.instance, p.in[1], const_cast<float*>(inR));
        lilv_instance_connect_port(p.instance, p.out[1], outR);
      }
      // Input sequences are rewritten before every run, because the plug-in reads them fresh each
      // block.
      for (std::uint32_t i : p.atomIn) prepareInput(p, i);
      for (std::uint32_t i : p.atomOut) {
        auto* seq = reinterpret_cast<LV2_Atom*>(p.sequences[i].data());
        // Before each run the output atom is reset to a Chunk whose size is the room left after
        // its header, since the plug-in overwrites it while writing.
        seq->size = kAtomCapacity - sizeof(LV2_Atom);
        seq->type = host_.atomChunk;
      }
      lilv_instance_run(p.instance, kFrames);
      // Queued preset overrides are applied after the first run, so they take effect from the
      // second block; the list is then cleared so they apply only once.
      for (const auto& [port, value] : p.pending) p.values[port] = value;
      p.pending.clear();
    }
    // Once this is set, prepareInput writes only empty sequences.
    started_ = true;
  }

 private:
  struct Part {
    LilvInstance* instance = nullptr;
    std::vector<float> values;
    std::vector<std::vector<std::uint64_t>> sequences;
    std::vector<std::uint32_t> atomIn, atomOut;
    std::vector<std::pair<std::uint32_t, float>> pending;  // control values for the second block
    std::array<std::uint32_t, 2> in{}, out{};
  };

  // A symbol that matches no port is ignored here; unknownControls reports such symbols in the
  // constructor.
  static void setControl(const LilvPlugin* plugin, Part& p, const char* symbol, float value) {
    for (std::uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin); ++i)
      if (std::strcmp(symbol, lilv_node_as_string(lilv_port_get_symbol(
                                  plugin, lilv_plugin_get_port_by_index(plugin, i)))) == 0)
        p.values[i] = value;
  }

  // This is passed to restoredValue through the callback's void pointer.
  struct Restoring {
    const LilvPlugin* plugin;
    Part* part;
    LV2_URID atomFloat, atomDouble, atomInt;
  };

  // lilv calls this for each port value in the preset. Floats, doubles and 32-bit ints of the
  // right size are converted; any other value is skipped, and the port keeps its earlier value.
  static void restoredValue(const char* symbol, void* data, const void* value, std::uint32_t size,
                            std::uint32_t type) {
    auto* r = static_cast<Restoring*>(data);
    float v = 0;
    if (type == r->atomFloat && size == sizeof(float))
      std::memcpy(&v, value, sizeof v);
    else if (type == r->atomDouble && size == sizeof(double))
      v = static_cast<float>(*static_cast<const double*>(value));
    else if (type == r->atomInt && size == sizeof(std::int32_t))
      v = static_cast<float>(*static_cast<const std::int32_t*>(value));
    else
      return;
    setControl(r->plugin, *r->part, symbol, v);
  }

  // Each related preset's resource is loaded before its label is read. The first preset whose
  // label matches is restored, and false is returned when none matches.
  bool restorePreset(const LilvPlugin* plugin, Part& p, const std::string& label) {
    LilvWorld* world = host_.world;
    LilvNode* presetClass = lilv_new_uri(world, "http://lv2plug.in/ns/ext/presets#Preset");
    LilvNode* rdfsLabel = lilv_new_uri(world, "http://www.w3.org/2000/01/rdf-schema#label");
    LilvNodes* presets = lilv_plugin_get_related(plugin, presetClass);
    bool restored = false;
    LILV_FOREACH(nodes, it, presets) {
      const LilvNode* node = lilv_nodes_get(presets, it);
      lilv_world_load_resource(world, node);
      LilvNode* name = lilv_world_get(world, node, rdfsLabel, nullptr);
      const bool match = name != nullptr && label == lilv_node_as_string(name);
      lilv_node_free(name);
      if (!match) continue;
      LilvState* state = lilv_state_new_from_world(world, &host_.urids.map, node);
      // A matching preset whose state cannot be built ends the search and reports false.
      if (state == nullptr) break;
      Restoring r{plugin, &p, host_.urids.id(LV2_ATOM__Float), host_.urids.id(LV2_ATOM__Double),
                  host_.urids.id(LV2_ATOM__Int)};
      // lilv_state_restore restores the plug-in's state and reports port values to restoredValue,
      // which writes them into p.values.
      lilv_state_restore(state, p.instance, &Processor::restoredValue, &r, 0,
                         host_.features.data());
      lilv_state_free(state);
      restored = true;
      break;
    }
    lilv_nodes_free(presets);
    lilv_node_free(rdfsLabel);
    lilv_node_free(presetClass);
    return restored;
  }

  // Returns the control symbols that name no port of the plug-in, in map order.
  static std::vector<std::string> unknownControls(const LilvPlugin* plugin,
                                                  const Controls& controls) {
    std::vector<std::string> unknown;
    for (const auto& [symbol, value] : controls) {
      (void)value;
      bool found = false;
      for (std::uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin) && !found; ++i)
        found = symbol == lilv_node_as_string(lilv_port_get_symbol(
                              plugin, lilv_plugin_get_port_by_index(plugin, i)));
      if (!found) unknown.push_back(symbol);
    }
    return unknown;
  }

  // An empty event sequence, except in the first block: the transport
  // rolling at 120 beats per minute from beat 0.
  void prepareInput(Part& p, std::uint32_t port) {
    auto* buffer = reinterpret_cast<std::uint8_t*>(p.sequences[port].data());
    if (started_) {
      auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(buffer);
      // An empty sequence is just the body header; a unit of 0 leaves event times in frames.
      seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
      seq->atom.type = host_.atomSequence;
      seq->body.unit = 0;
      seq->body.pad = 0;
      return;
    }
    UridMap& u = host_.urids;
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &u.map);
    // The forge may write into the whole atom buffer.
    lv2_atom_forge_set_buffer(&forge, buffer, kAtomCapacity);
    LV2_Atom_Forge_Frame sequence, object;
    lv2_atom_forge_sequence_head(&forge, &sequence, 0);
    // One event at frame 0 carries the position: rolling at speed 1, with bar, bar beat and beat
    // all at zero.
    lv2_atom_forge_frame_time(&forge, 0);
    lv2_atom_forge_object(&forge, &object, 0, u.id(LV2_TIME__Position));
    lv2_atom_forge_key(&forge, u.id(LV2_TIME__speed));
    lv2_atom_forge_float(&forge, 1.0f);
    lv2_atom_forge_key(&forge, u.id(LV2_TIME__beatsPerMinute));
    lv2_atom_forge_float(&forge, static_cast<float>(benchsignal::kTempo));
    lv2_atom_forge_key(&forge, u.id(LV2_TIME__beatsPerBar));
    lv2_atom_forge_float(&forge, 4.0f);
    lv2_atom_forge_key(&forge, u.id(LV2_TIME__bar));
    lv2_atom_forge_long(&forge, 0);
    lv2_atom_forge_key(&forge, u.id(LV2_TIME__barBeat));
    lv2_atom_forge_float(&forge, 0.0f);
    lv2_atom_forge_key(&forge, u.id(LV2_TIME__beat));
    lv2_atom_forge_double(&forge, 0.0);
    lv2_atom_forge_pop(&forge, &object);
    lv2_atom_forge_pop(&forge, &sequence);
  }

  // The Host must outlive the Processor, which uses its world, URIDs and features in every block.
  Host& host_;
  std::vector<Part> parts_;
  bool dualMono_ = false;
  bool started_ = false;
  std::string error_;
  // One silent buffer is shared by every instance for side-chain and CV inputs; scratch_ takes
  // surplus outputs and is overwritten each block. Both are one block long.
  std::vector<float> silence_ = std::vector<float>(kFrames, 0.0f);
  std::vector<float> scratch_ = std::vector<float>(kFrames, 0.0f);
};

}  // namespace lv2bench
