// A small lilv host that measures the Tarvo FX plug-in against other LV2
// plug-ins doing the same jobs, block by block, in the thread's CPU time
// (time the scheduler gives other processes does not count).
//
//   lv2_peer_host [--runs N] PEER...
//
// Each PEER is "NUMBER|URI" or "NUMBER|URI|symbol=value,symbol=value":
// the effect number (0 to 15) it stands beside, the peer's URI, and control
// values that differ from the peer's defaults. Effects with no peer are
// measured alone all the same. Everything runs at 48 kHz in 256-frame
// blocks of the benchmarks' test signal (noise and a sine at -12 dBFS):
//   - our plug-in at rest (its Init preset);
//   - our plug-in with one effect's amount at 1 and the rest at their rest
//     values, beside its peer: the mean per block, the instances taking
//     turns of 50 blocks (40 turns each); "marginal" is that mean less the
//     plug-in at rest, measured in the same turns;
//   - the two chains: every effect on (FILTER at 0.25) but PITCH against
//     every peer but PITCH's, then every effect against every peer, in
//     effect-number order: mean and p99 of 3,750 blocks (20 s) timed one by
//     one, the two chains taking turns of 375 blocks.
// Taking turns, ours and the peers share whatever load the machine has. A
// peer with one audio input and one output runs as two instances, one per
// channel. Every instance plays 400 blocks before it is timed. The table
// shows the median over the runs; the chains also print every run. A
// warning follows the table when a peer or a chain played silence or
// non-finite values (not doing the job it is measured for).
//
// The plug-in is found by its URI through LV2_PATH, as any host finds it.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "bench/BenchSignal.h"
#include "engine/AudioSettings.h"
#include "engine/effects/FXChain.h"
#include "platform/audiounit/PortSymbol.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace {

constexpr const char* kOurUri = "urn:tarvofx:auv3";
constexpr std::uint32_t kFrames = 256;
constexpr double kRate = benchsignal::kRate;
constexpr int kLeadIn = 400;
constexpr int kAloneRuns = 40, kAloneRunBlocks = 50;
constexpr int kChainBlocks = 3750;  // 20 s
constexpr int kChainTurnBlocks = 375;
constexpr std::uint32_t kAtomCapacity = 8192;

double threadMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// urid:map and urid:unmap; only called while instances are made.
struct UridMap {
  std::vector<std::string> uris;
  LV2_URID_Map map{this, &UridMap::mapUri};
  LV2_URID_Unmap unmap{this, &UridMap::unmapUri};

  static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri) {
    auto* self = static_cast<UridMap*>(handle);
    for (size_t i = 0; i < self->uris.size(); ++i)
      if (self->uris[i] == uri) return static_cast<LV2_URID>(i + 1);
    self->uris.emplace_back(uri);
    return static_cast<LV2_URID>(self->uris.size());
  }
  static const char* unmapUri(LV2_URID_Unmap_Handle handle, LV2_URID urid) {
    auto* self = static_cast<UridMap*>(handle);
    return urid >= 1 && urid <= self->uris.size() ? self->uris[urid - 1].c_str() : nullptr;
  }
  LV2_URID id(const char* uri) { return map.map(map.handle, uri); }
};

// The lilv world and the features every instance gets.
struct Host {
  LilvWorld* world = lilv_world_new();
  UridMap urids;
  std::int32_t minBlock = static_cast<std::int32_t>(kFrames);
  std::int32_t maxBlock = static_cast<std::int32_t>(kFrames);
  std::int32_t sequenceSize = static_cast<std::int32_t>(kAtomCapacity);
  float sampleRate = static_cast<float>(kRate);
  std::vector<LV2_Options_Option> options;
  LV2_Feature mapFeature{LV2_URID__map, &urids.map};
  LV2_Feature unmapFeature{LV2_URID__unmap, &urids.unmap};
  LV2_Feature optionsFeature{LV2_OPTIONS__options, nullptr};
  LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
  std::vector<const LV2_Feature*> features;

  Host() {
    lilv_world_load_all(world);
    const LV2_URID atomInt = urids.id(LV2_ATOM__Int), atomFloat = urids.id(LV2_ATOM__Float);
    options = {
        {LV2_OPTIONS_INSTANCE, 0, urids.id(LV2_BUF_SIZE__minBlockLength), sizeof(std::int32_t), atomInt,
         &minBlock},
        {LV2_OPTIONS_INSTANCE, 0, urids.id(LV2_BUF_SIZE__maxBlockLength), sizeof(std::int32_t), atomInt,
         &maxBlock},
        {LV2_OPTIONS_INSTANCE, 0, urids.id(LV2_BUF_SIZE__nominalBlockLength), sizeof(std::int32_t),
         atomInt, &maxBlock},
        {LV2_OPTIONS_INSTANCE, 0, urids.id(LV2_BUF_SIZE__sequenceSize), sizeof(std::int32_t), atomInt,
         &sequenceSize},
        {LV2_OPTIONS_INSTANCE, 0, urids.id("http://lv2plug.in/ns/ext/parameters#sampleRate"),
         sizeof(float), atomFloat, &sampleRate},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    optionsFeature.data = options.data();
    features = {&mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr};
  }
  ~Host() { lilv_world_free(world); }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  const LilvPlugin* plugin(const std::string& uri) {
    LilvNode* node = lilv_new_uri(world, uri.c_str());
    const LilvPlugin* p = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
    lilv_node_free(node);
    return p;
  }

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
  Processor(Host& host, const LilvPlugin* plugin, const Controls& controls, const std::string& preset = {})
      : host_(host) {
    LilvNode* audio = lilv_new_uri(host.world, LV2_CORE__AudioPort);
    LilvNode* control = lilv_new_uri(host.world, LV2_CORE__ControlPort);
    LilvNode* atom = lilv_new_uri(host.world, LV2_ATOM__AtomPort);
    LilvNode* input = lilv_new_uri(host.world, LV2_CORE__InputPort);
    const std::uint32_t ports = lilv_plugin_get_num_ports(plugin);
    std::vector<std::uint32_t> audioIn, audioOut;
    for (std::uint32_t i = 0; i < ports; ++i) {
      const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
      if (lilv_port_is_a(plugin, port, audio))
        (lilv_port_is_a(plugin, port, input) ? audioIn : audioOut).push_back(i);
    }
    const bool dualMono = audioIn.size() == 1 && audioOut.size() == 1;
    if (!dualMono && (audioIn.size() < 2 || audioOut.size() < 2)) {
      error_ = "neither mono nor stereo audio ports";
    } else {
      LilvNodes* required = lilv_plugin_get_required_features(plugin);
      LILV_FOREACH(nodes, it, required) {
        const char* uri = lilv_node_as_uri(lilv_nodes_get(required, it));
        if (!host.supports(uri)) error_ = std::string("needs ") + uri;
      }
      lilv_nodes_free(required);
    }
    for (int part = 0; error_.empty() && part < (dualMono ? 2 : 1); ++part) {
      Part p;
      p.instance = lilv_plugin_instantiate(plugin, kRate, host.features.data());
      if (p.instance == nullptr) {
        error_ = "cannot be instantiated";
        break;
      }
      p.values.assign(ports, 0.0f);
      p.sequences.resize(ports);
      for (std::uint32_t i = 0; i < ports; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        const bool in = lilv_port_is_a(plugin, port, input);
        if (lilv_port_is_a(plugin, port, control)) {
          LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
          lilv_port_get_range(plugin, port, &def, &min, &max);
          p.values[i] = def ? lilv_node_as_float(def) : min ? lilv_node_as_float(min) : 0.0f;
          lilv_node_free(def);
          lilv_node_free(min);
          lilv_node_free(max);
          lilv_instance_connect_port(p.instance, i, &p.values[i]);
        } else if (lilv_port_is_a(plugin, port, atom)) {
          p.sequences[i].assign(kAtomCapacity / sizeof(std::uint64_t), 0);
          (in ? p.atomIn : p.atomOut).push_back(i);
          lilv_instance_connect_port(p.instance, i, p.sequences[i].data());
        } else if (!lilv_port_is_a(plugin, port, audio)) {
          // CV and anything else: a silent buffer.
          lilv_instance_connect_port(p.instance, i, silence_.data());
        }
      }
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
        for (std::uint32_t i = 0; i < ports; ++i)
          if (symbol == lilv_node_as_string(lilv_port_get_symbol(plugin, lilv_plugin_get_port_by_index(plugin, i))))
            p.pending.emplace_back(i, value);
      }
      // Audio ports past the first two (side-chains, extra outputs).
      for (size_t k = dualMono ? 1 : 2; k < audioIn.size(); ++k)
        lilv_instance_connect_port(p.instance, audioIn[k], silence_.data());
      for (size_t k = dualMono ? 1 : 2; k < audioOut.size(); ++k)
        lilv_instance_connect_port(p.instance, audioOut[k], scratch_.data());
      p.in = {audioIn[0], dualMono ? audioIn[0] : audioIn[1]};
      p.out = {audioOut[0], dualMono ? audioOut[0] : audioOut[1]};
      for (const std::string& symbol : unknownControls(plugin, controls))
        error_ = "has no control port " + symbol;
      lilv_instance_activate(p.instance);
      parts_.push_back(std::move(p));
    }
    dualMono_ = dualMono;
    lilv_node_free(audio);
    lilv_node_free(control);
    lilv_node_free(atom);
    lilv_node_free(input);
  }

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
      for (std::uint32_t i : p.atomIn) prepareInput(p, i);
      for (std::uint32_t i : p.atomOut) {
        auto* seq = reinterpret_cast<LV2_Atom*>(p.sequences[i].data());
        seq->size = kAtomCapacity - sizeof(LV2_Atom);
        seq->type = host_.urids.id(LV2_ATOM__Chunk);
      }
      lilv_instance_run(p.instance, kFrames);
      for (const auto& [port, value] : p.pending) p.values[port] = value;
      p.pending.clear();
    }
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

  static void setControl(const LilvPlugin* plugin, Part& p, const char* symbol, float value) {
    for (std::uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin); ++i)
      if (std::strcmp(symbol, lilv_node_as_string(lilv_port_get_symbol(
                                  plugin, lilv_plugin_get_port_by_index(plugin, i)))) == 0)
        p.values[i] = value;
  }

  struct Restoring {
    const LilvPlugin* plugin;
    Part* part;
    LV2_URID atomFloat, atomDouble, atomInt;
  };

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
      if (state == nullptr) break;
      Restoring r{plugin, &p, host_.urids.id(LV2_ATOM__Float), host_.urids.id(LV2_ATOM__Double),
                  host_.urids.id(LV2_ATOM__Int)};
      lilv_state_restore(state, p.instance, &Processor::restoredValue, &r, 0, host_.features.data());
      lilv_state_free(state);
      restored = true;
      break;
    }
    lilv_nodes_free(presets);
    lilv_node_free(rdfsLabel);
    lilv_node_free(presetClass);
    return restored;
  }

  static std::vector<std::string> unknownControls(const LilvPlugin* plugin, const Controls& controls) {
    std::vector<std::string> unknown;
    for (const auto& [symbol, value] : controls) {
      (void)value;
      bool found = false;
      for (std::uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin) && !found; ++i)
        found = symbol == lilv_node_as_string(
                              lilv_port_get_symbol(plugin, lilv_plugin_get_port_by_index(plugin, i)));
      if (!found) unknown.push_back(symbol);
    }
    return unknown;
  }

  // An empty event sequence, except in the first block: the transport
  // rolling at 120 beats per minute from beat 0.
  void prepareInput(Part& p, std::uint32_t port) {
    auto* buffer = reinterpret_cast<std::uint8_t*>(p.sequences[port].data());
    UridMap& u = host_.urids;
    if (started_) {
      auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(buffer);
      seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
      seq->atom.type = u.id(LV2_ATOM__Sequence);
      seq->body.unit = 0;
      seq->body.pad = 0;
      return;
    }
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &u.map);
    lv2_atom_forge_set_buffer(&forge, buffer, kAtomCapacity);
    LV2_Atom_Forge_Frame sequence, object;
    lv2_atom_forge_sequence_head(&forge, &sequence, 0);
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

  Host& host_;
  std::vector<Part> parts_;
  bool dualMono_ = false;
  bool started_ = false;
  std::string error_;
  std::vector<float> silence_ = std::vector<float>(kFrames, 0.0f);
  std::vector<float> scratch_ = std::vector<float>(kFrames, 0.0f);
};

// The test signal, one array per channel.
struct Signal {
  std::vector<float> left, right;
  Signal() {
    const std::vector<float>& s = benchsignal::testSignal();
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
      left.push_back(s[i]);
      right.push_back(s[i + 1]);
    }
  }
  // Block b's start; the signal holds a whole number of blocks.
  size_t at(long b) const { return (static_cast<size_t>(b) * kFrames) % left.size(); }
};

// A chain of processors in order, ping-ponging between two stereo buffers.
class Chain {
 public:
  explicit Chain(std::vector<std::unique_ptr<Processor>> stages) : stages_(std::move(stages)) {}

  void block(const Signal& signal, long b) {
    const size_t at = signal.at(b);
    const float* inL = signal.left.data() + at;
    const float* inR = signal.right.data() + at;
    for (size_t k = 0; k < stages_.size(); ++k) {
      std::vector<float>* out = buffers_[k % 2];
      stages_[k]->run(inL, inR, out[0].data(), out[1].data());
      inL = out[0].data();
      inR = out[1].data();
    }
    last_ = stages_.empty() ? nullptr : buffers_[(stages_.size() - 1) % 2];
  }

  // The last block's output level (RMS over both channels): a processor
  // that plays silence or non-finite values is not doing the job measured.
  double lastLevel() const {
    if (last_ == nullptr) return 0;
    double sum = 0;
    for (int c = 0; c < 2; ++c)
      for (float v : last_[c]) sum += static_cast<double>(v) * v;
    return std::sqrt(sum / (2.0 * kFrames));
  }

 private:
  std::vector<std::unique_ptr<Processor>> stages_;
  std::vector<float> buffers_[2][2] = {{std::vector<float>(kFrames), std::vector<float>(kFrames)},
                                       {std::vector<float>(kFrames), std::vector<float>(kFrames)}};
  const std::vector<float>* last_ = nullptr;
};

// The cost of a thread-time reading, taken off each block timed alone.
double clockCost() {
  const double t0 = threadMicros();
  for (int i = 0; i < 10000; ++i) threadMicros();
  return (threadMicros() - t0) / 10000.0;
}

// The chains take turns of `turn` blocks, each chain's blocks following on
// from its own last one, the first chain of a turn rotating, so that a change
// of the machine's load falls on all alike. Each chain first plays kLeadIn
// blocks untimed. `timed` is called for every turn of every chain.
template <typename Timed>
void takeTurns(const std::vector<Chain*>& chains, const Signal& signal, int turns, int turn, Timed timed) {
  for (Chain* c : chains)
    for (long b = 0; b < kLeadIn; ++b) c->block(signal, b);
  for (int t = 0; t < turns; ++t)
    for (size_t k = 0; k < chains.size(); ++k) {
      const size_t which = (k + static_cast<size_t>(t)) % chains.size();
      const long first = kLeadIn + static_cast<long>(t) * turn;
      timed(which, *chains[which], first);
    }
}

// The mean per block of each chain, timed in turns of kAloneRunBlocks.
std::vector<double> meansPerBlock(const std::vector<Chain*>& chains, const Signal& signal) {
  std::vector<double> total(chains.size(), 0.0);
  takeTurns(chains, signal, kAloneRuns, kAloneRunBlocks, [&](size_t which, Chain& c, long first) {
    const double t0 = threadMicros();
    for (long b = first; b < first + kAloneRunBlocks; ++b) c.block(signal, b);
    total[which] += threadMicros() - t0;
  });
  for (double& t : total) t /= kAloneRuns * kAloneRunBlocks;
  return total;
}

struct Spread {
  double mean = 0, p99 = 0;
};

// Mean and p99 of each chain's blocks timed one by one, in turns of
// kChainTurnBlocks (long turns, so that the first block of a turn, which
// finds the caches cold, stays out of the p99).
std::vector<Spread> spreadsPerBlock(const std::vector<Chain*>& chains, const Signal& signal, double clock) {
  std::vector<std::vector<double>> micros(chains.size());
  takeTurns(chains, signal, kChainBlocks / kChainTurnBlocks, kChainTurnBlocks,
            [&](size_t which, Chain& c, long first) {
              for (long b = first; b < first + kChainTurnBlocks; ++b) {
                const double t0 = threadMicros();
                c.block(signal, b);
                micros[which].push_back(std::max(0.0, threadMicros() - t0 - clock));
              }
            });
  std::vector<Spread> spreads;
  for (std::vector<double>& m : micros) {
    Spread s;
    for (double v : m) s.mean += v;
    s.mean /= static_cast<double>(m.size());
    std::sort(m.begin(), m.end());
    s.p99 = m[static_cast<size_t>(std::ceil(0.99 * static_cast<double>(m.size()))) - 1];
    spreads.push_back(s);
  }
  return spreads;
}

struct Peer {
  int number = -1;
  std::string uri, label;
  Controls controls;
  const LilvPlugin* plugin = nullptr;
  bool dualMono = false;
};

Controls parseControls(const std::string& text) {
  Controls c;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(start, end - start);
    const size_t eq = item.find('=');
    if (eq != std::string::npos) c[item.substr(0, eq)] = std::strtof(item.c_str() + eq + 1, nullptr);
    start = end + 1;
  }
  return c;
}

bool parsePeer(const std::string& text, Peer& peer) {
  const size_t bar1 = text.find('|');
  if (bar1 == std::string::npos) return false;
  const size_t bar2 = text.find('|', bar1 + 1);
  peer.number = std::atoi(text.substr(0, bar1).c_str());
  peer.uri = text.substr(bar1 + 1, bar2 == std::string::npos ? std::string::npos : bar2 - bar1 - 1);
  if (bar2 != std::string::npos) peer.controls = parseControls(text.substr(bar2 + 1));
  return peer.number >= 0 && peer.number < 16 && !peer.uri.empty();
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__x86_64__) || defined(__i386__)
  _mm_setcsr(_mm_getcsr() | 0x8040u);  // as a host's audio thread
#endif
  int runs = 3;
  std::vector<Peer> peers;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
      continue;
    }
    Peer peer;
    if (!parsePeer(argv[i], peer)) {
      std::fprintf(stderr, "not a peer: %s (NUMBER|URI[|symbol=value,...])\n", argv[i]);
      return 2;
    }
    peers.push_back(peer);
  }

  // What plug-ins print goes to the standard error; the table alone to the
  // standard output.
  std::fflush(stdout);
  const int tableFd = dup(STDOUT_FILENO);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  FILE* table = fdopen(tableFd, "w");
  if (table == nullptr) return 1;

  Host host;
  const Signal signal;
  const LilvPlugin* ours = host.plugin(kOurUri);
  if (ours == nullptr) {
    std::fprintf(stderr, "%s not found: put its bundle's folder on LV2_PATH\n", kOurUri);
    return 1;
  }

  // Our amount ports, by the engine's effect names.
  AudioSettings settings;
  FXChain fx(settings);
  std::vector<std::string> names, symbols;
  for (const auto& effect : fx.effects) {
    names.push_back(effect->getName());
    symbols.push_back(lv2PortSymbol(effect->getName()));
  }
  const int pitch = 1, filter = 7;
  Controls restAmounts;  // every amount at the value the editor's sliders spring back to
  for (size_t i = 0; i < fx.effects.size(); ++i) restAmounts[symbols[i]] = fx.effects[i]->isBipolar() ? 0.5f : 0.0f;

  // Peers that load and run; the first for an effect number stands in the chain.
  std::vector<Peer> usable;
  std::vector<std::string> notes;
  for (Peer& p : peers) {
    p.plugin = host.plugin(p.uri);
    if (p.plugin == nullptr) {
      notes.push_back("peer " + p.uri + " not installed; left out");
      continue;
    }
    LilvNode* name = lilv_plugin_get_name(p.plugin);
    p.label = name ? lilv_node_as_string(name) : p.uri;
    lilv_node_free(name);
    Processor probe(host, p.plugin, p.controls);
    if (!probe.error().empty()) {
      notes.push_back("peer " + p.uri + " " + probe.error() + "; left out");
      continue;
    }
    p.dualMono = probe.dualMono();
    if (p.dualMono) p.label += " x2";
    usable.push_back(p);
  }

  auto oursWith = [&](const Controls& c) {
    std::vector<std::unique_ptr<Processor>> stages;
    Controls all = restAmounts;
    for (const auto& [symbol, value] : c) all[symbol] = value;
    stages.push_back(std::make_unique<Processor>(host, ours, all, "Init"));
    return Chain(std::move(stages));
  };
  auto peerChain = [&](const std::vector<const Peer*>& list) {
    std::vector<std::unique_ptr<Processor>> stages;
    for (const Peer* p : list) stages.push_back(std::make_unique<Processor>(host, p->plugin, p->controls));
    return Chain(std::move(stages));
  };
  auto allOn = [&](bool withPitch) {
    Controls c;
    for (int i = 0; i < 16; ++i) c[symbols[static_cast<size_t>(i)]] = 1.0f;
    c[symbols[filter]] = 0.25f;
    if (!withPitch) c.erase(symbols[pitch]);
    return c;
  };
  std::vector<const Peer*> firstPeer(16, nullptr);
  for (const Peer& p : usable)
    if (firstPeer[static_cast<size_t>(p.number)] == nullptr) firstPeer[static_cast<size_t>(p.number)] = &p;
  std::vector<const Peer*> chainWith, chainWithout;
  for (int i = 0; i < 16; ++i)
    if (const Peer* p = firstPeer[static_cast<size_t>(i)]) {
      chainWith.push_back(p);
      if (i != pitch) chainWithout.push_back(p);
    }

  auto checkLevel = [&](const Chain& c, const std::string& what) {
    const double level = c.lastLevel();
    if (!(level > 1e-6 && std::isfinite(level))) {
      const std::string note = "warning: " + what + " played " + (std::isfinite(level) ? "silence" : "non-finite values");
      if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(note);
    }
  };
  const double clock = clockCost();
  std::vector<double> rest;
  std::vector<std::vector<double>> alone(16), restBeside(16), peerAlone(usable.size());
  struct ChainRun {
    Spread ours, peers;
  };
  std::vector<ChainRun> without, with;
  for (int r = 0; r < runs; ++r) {
    for (int i = 0; i < 16; ++i) {
      // The plug-in at rest, the effect alone and its peers, taking turns.
      Chain atRest = oursWith({});
      Chain on = oursWith({{symbols[static_cast<size_t>(i)], 1.0f}});
      std::vector<Chain> peerChains;
      std::vector<size_t> peerIndex;
      for (size_t k = 0; k < usable.size(); ++k)
        if (usable[k].number == i) {
          peerChains.push_back(peerChain({&usable[k]}));
          peerIndex.push_back(k);
        }
      std::vector<Chain*> chains = {&atRest, &on};
      for (Chain& c : peerChains) chains.push_back(&c);
      const std::vector<double> means = meansPerBlock(chains, signal);
      rest.push_back(means[0]);
      restBeside[static_cast<size_t>(i)].push_back(means[0]);
      alone[static_cast<size_t>(i)].push_back(means[1]);
      for (size_t k = 0; k < peerChains.size(); ++k) {
        peerAlone[peerIndex[k]].push_back(means[2 + k]);
        checkLevel(peerChains[k], usable[peerIndex[k]].label);
      }
    }
    for (bool withPitch : {false, true}) {
      Chain oursChain = oursWith(allOn(withPitch));
      Chain peersChain = peerChain(withPitch ? chainWith : chainWithout);
      const std::vector<Spread> spreads = spreadsPerBlock({&oursChain, &peersChain}, signal, clock);
      checkLevel(oursChain, "our chain");
      checkLevel(peersChain, "the peers' chain");
      (withPitch ? with : without).push_back(ChainRun{spreads[0], spreads[1]});
    }
    std::fprintf(stderr, "run %d of %d done\n", r + 1, runs);
  }

  const double restMedian = median(rest);
  std::fprintf(table, "48 kHz, %u-frame blocks, thread CPU time per block in microseconds, median of %d runs\n",
              kFrames, runs);
  std::fprintf(table, "Tarvo FX at rest (its Init preset): %.2f\n\n", restMedian);
  std::fprintf(table, "%-12s %8s %8s  %-34s %8s %7s\n", "effect", "ours", "marginal", "peer", "peer", "ratio");
  for (int i = 0; i < 16; ++i) {
    const std::vector<double>& a = alone[static_cast<size_t>(i)];
    const std::vector<double>& r = restBeside[static_cast<size_t>(i)];
    std::vector<double> differences;
    for (size_t k = 0; k < a.size() && k < r.size(); ++k) differences.push_back(a[k] - r[k]);
    const double o = median(a);
    const double marginal = std::max(0.0, median(differences));
    bool any = false;
    for (size_t k = 0; k < usable.size(); ++k) {
      if (usable[k].number != i) continue;
      const double p = median(peerAlone[k]);
      std::fprintf(table, "%-12s %8.2f %8.2f  %-34.34s %8.2f %7.2f\n", any ? "" : names[static_cast<size_t>(i)].c_str(),
                  o, marginal, usable[k].label.c_str(), p, p > 0 ? marginal / p : 0.0);
      any = true;
    }
    if (!any)
      std::fprintf(table, "%-12s %8.2f %8.2f  %-34s %8s %7s\n", names[static_cast<size_t>(i)].c_str(), o, marginal,
                  "(no Debian peer)", "-", "-");
  }
  std::fprintf(table, "(ratio: our marginal cost over the peer's)\n\n");

  auto printChains = [&](const char* title, const std::vector<ChainRun>& list, size_t ourCount,
                         size_t peerCount) {
    std::vector<double> om, op, pm, pp;
    for (const ChainRun& c : list) {
      om.push_back(c.ours.mean);
      op.push_back(c.ours.p99);
      pm.push_back(c.peers.mean);
      pp.push_back(c.peers.p99);
    }
    std::fprintf(table, "%-40s ours (%zu on) mean %7.1f p99 %7.1f | %zu peers mean %7.1f p99 %7.1f | mean ratio %.2f\n",
                title, ourCount, median(om), median(op), peerCount, median(pm), median(pp),
                median(pm) > 0 ? median(om) / median(pm) : 0.0);
    for (size_t r = 0; r < list.size(); ++r)
      std::fprintf(table, "  run %zu%33s ours mean %7.1f p99 %7.1f | peers mean %7.1f p99 %7.1f\n", r + 1, "",
                  list[r].ours.mean, list[r].ours.p99, list[r].peers.mean, list[r].peers.p99);
  };
  printChains("chain without PITCH (FILTER at 0.25)", without, 15, chainWithout.size());
  printChains("chain with PITCH (FILTER at 0.25)", with, 16, chainWith.size());
  for (const std::string& note : notes) std::fprintf(table, "%s\n", note.c_str());
  std::fclose(table);
  return 0;
}
