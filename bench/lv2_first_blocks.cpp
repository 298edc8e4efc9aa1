// The first blocks after activation beside the steady blocks: the LV2
// plug-in as a lilv host loads it (from LV2_PATH, or the bundle folder given
// with --lv2-path), restored to its "Init" preset, activated and run in
// 64-frame blocks at 48 kHz (a budget of 1333 us) on a music-like signal.
// Every run() is timed in the thread's CPU time.
//
//   lv2_first_blocks [--lv2-path DIR] [--runs N] [--config rest|on|both] [--trace]
//                    [--reactivate]
//
// Each run makes a fresh instance, so its delay lines are fresh memory, and
// plays 16 s: the first block, the slowest block of the first 4 s, and the
// blocks from 12 s to 16 s (past the longest recording ring's first lap) as
// the steady ones. "rest" plays the preset as it is; "on" sets every
// amount to 1 (FILTER to 0.25) on the control ports of a fresh instance
// (no preset restored) before activation, so every effect switches on in
// the first block. With --reactivate the instance first plays 6 s (untimed),
// is deactivated and activated again, as a host switching it off and on,
// and the blocks after that activation are the ones timed; the activation
// itself is timed too. Pin it to one core
// (taskset -c N) and alternate it with another build's bundle to compare.
//
// Prints per configuration: the first block (median and largest over the
// runs), the slowest block of the first 4 s and of the steady 4 s (median
// and largest over the runs: on a busy machine both hold the odd block the
// system delayed), the steady p50 and p99 (all runs' steady blocks
// together), and the first block's median over the steady p99.
// --trace also prints, per run, the first 12 blocks and every block of the
// first 4 s that took more than twice the run's steady p99.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "bench/Lv2UridMap.h"

namespace {

constexpr char kPluginUri[] = "urn:tarvofx:auv3";
constexpr double kRate = 48000;
constexpr std::uint32_t kFrames = 64;
constexpr int kFirstBlocks = 3000;        // 4 s
constexpr int kSteadyFrom = 9000;         // 12 s
constexpr int kTotalBlocks = 12000;       // 16 s
constexpr int kBeforeReactivation = 4500;  // 6 s
constexpr std::uint32_t kAtomCapacity = 4096;

using lv2bench::UridMap;

double threadMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

// Noise plus a sine at -12 dBFS, 10 s, left and right.
struct Signal {
  std::vector<float> left, right;
  Signal() {
    const size_t frames = static_cast<size_t>(kRate) * 10;
    left.resize(frames);
    right.resize(frames);
    std::uint32_t seed = 12345;
    auto noise = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<float>(seed >> 8) / 16777216.0f * 2.0f - 1.0f;
    };
    for (size_t f = 0; f < frames; ++f) {
      const float sine = 0.25f * static_cast<float>(std::sin(2 * M_PI * 220.0 * f / kRate));
      left[f] = sine + 0.1f * noise();
      right[f] = sine + 0.1f * noise();
    }
  }
};

struct Restore {
  const LilvPlugin* plugin;
  std::vector<float>* values;
  LV2_URID atomFloat;
};

void setPortValue(const char* symbol, void* data, const void* value, std::uint32_t size,
                  std::uint32_t type) {
  auto* r = static_cast<Restore*>(data);
  if (type != r->atomFloat || size != sizeof(float)) return;
  const std::uint32_t ports = lilv_plugin_get_num_ports(r->plugin);
  for (std::uint32_t i = 0; i < ports; ++i) {
    const LilvPort* port = lilv_plugin_get_port_by_index(r->plugin, i);
    if (std::strcmp(lilv_node_as_string(lilv_port_get_symbol(r->plugin, port)), symbol) == 0)
      std::memcpy(&(*r->values)[i], value, sizeof(float));
  }
}

struct RunTimes {
  double activation = 0;  // --reactivate: the second activation
  double first = 0;
  double slowestEarly = 0;
  std::vector<double> steady;
  std::vector<double> early;  // every block of the first 4 s
};

class Bench {
 public:
  Bench() {
    lilv_world_load_all(world_);
    plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_),
                                      lilv_new_uri(world_, kPluginUri));
    features_ = {&mapFeature_, &unmapFeature_, nullptr};
  }
  ~Bench() { lilv_world_free(world_); }
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;

  bool ok() const { return plugin_ != nullptr; }

  RunTimes run(bool allOn, bool reactivate) {
    RunTimes times;
    LilvInstance* instance = lilv_plugin_instantiate(plugin_, kRate, features_.data());
    if (instance == nullptr) {
      std::fprintf(stderr, "the plug-in cannot be instantiated\n");
      std::exit(1);
    }
    const std::uint32_t ports = lilv_plugin_get_num_ports(plugin_);
    std::vector<float> values(ports, 0.0f);
    std::vector<std::vector<std::uint64_t>> atoms(ports);
    std::vector<float> outL(kFrames), outR(kFrames);
    LilvNode* audio = lilv_new_uri(world_, LV2_CORE__AudioPort);
    LilvNode* control = lilv_new_uri(world_, LV2_CORE__ControlPort);
    LilvNode* atom = lilv_new_uri(world_, LV2_ATOM__AtomPort);
    LilvNode* input = lilv_new_uri(world_, LV2_CORE__InputPort);
    std::vector<std::uint32_t> audioIn, audioOut, atomIn, atomOut;
    for (std::uint32_t i = 0; i < ports; ++i) {
      const LilvPort* port = lilv_plugin_get_port_by_index(plugin_, i);
      const bool in = lilv_port_is_a(plugin_, port, input);
      if (lilv_port_is_a(plugin_, port, control)) {
        LilvNode* def = nullptr;
        lilv_port_get_range(plugin_, port, &def, nullptr, nullptr);
        values[i] = def ? lilv_node_as_float(def) : 0.0f;
        lilv_node_free(def);
        lilv_instance_connect_port(instance, i, &values[i]);
      } else if (lilv_port_is_a(plugin_, port, atom)) {
        atoms[i].assign(kAtomCapacity / sizeof(std::uint64_t), 0);
        (in ? atomIn : atomOut).push_back(i);
        lilv_instance_connect_port(instance, i, atoms[i].data());
      } else if (lilv_port_is_a(plugin_, port, audio)) {
        (in ? audioIn : audioOut).push_back(i);
      }
    }
    lilv_node_free(audio);
    lilv_node_free(control);
    lilv_node_free(atom);
    lilv_node_free(input);
    if (allOn) {
      // The first 16 control ports are the amounts, in effect order. (Over
      // a restored preset the plug-in would take the ports as they stand.)
      for (std::uint32_t i = 0; i < 16 && i < ports; ++i) values[i] = i == 7 ? 0.25f : 1.0f;
    } else {
      restoreInit(instance, values);
    }
    lilv_instance_connect_port(instance, audioOut[0], outL.data());
    lilv_instance_connect_port(instance, audioOut[1], outR.data());
    lilv_instance_activate(instance);

    const LV2_URID sequence = urids_.map.map(urids_.map.handle, LV2_ATOM__Sequence);
    const LV2_URID chunk = urids_.map.map(urids_.map.handle, LV2_ATOM__Chunk);
    size_t at = 0;
    const int before = reactivate ? kBeforeReactivation : 0;
    for (int b = -before; b < kTotalBlocks; ++b) {
      if (reactivate && b == 0) {
        lilv_instance_deactivate(instance);
        const double start = threadMicros();
        lilv_instance_activate(instance);
        times.activation = threadMicros() - start;
      }
      if (at + kFrames > signal_.left.size()) at = 0;
      lilv_instance_connect_port(instance, audioIn[0], &signal_.left[at]);
      lilv_instance_connect_port(instance, audioIn[1], &signal_.right[at]);
      at += kFrames;
      for (std::uint32_t i : atomIn) {
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(atoms[i].data());
        seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
        seq->atom.type = sequence;
        seq->body.unit = 0;
        seq->body.pad = 0;
      }
      for (std::uint32_t i : atomOut) {
        auto* seq = reinterpret_cast<LV2_Atom*>(atoms[i].data());
        seq->size = kAtomCapacity - sizeof(LV2_Atom);
        seq->type = chunk;
      }
      const double start = threadMicros();
      lilv_instance_run(instance, kFrames);
      const double took = threadMicros() - start;
      if (b < 0) continue;
      if (b == 0) times.first = took;
      if (b < kFirstBlocks) {
        times.slowestEarly = std::max(times.slowestEarly, took);
        times.early.push_back(took);
      }
      if (b >= kSteadyFrom) times.steady.push_back(took);
    }
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
    return times;
  }

 private:
  void restoreInit(LilvInstance* instance, std::vector<float>& values) {
    LilvNode* presetClass = lilv_new_uri(world_, "http://lv2plug.in/ns/ext/presets#Preset");
    LilvNode* label = lilv_new_uri(world_, "http://www.w3.org/2000/01/rdf-schema#label");
    LilvNodes* presets = lilv_plugin_get_related(plugin_, presetClass);
    bool restored = false;
    LILV_FOREACH(nodes, it, presets) {
      const LilvNode* node = lilv_nodes_get(presets, it);
      lilv_world_load_resource(world_, node);
      LilvNode* name = lilv_world_get(world_, node, label, nullptr);
      const bool match = name != nullptr && std::strcmp(lilv_node_as_string(name), "Init") == 0;
      lilv_node_free(name);
      if (!match) continue;
      LilvState* state = lilv_state_new_from_world(world_, &urids_.map, node);
      if (state == nullptr) break;
      Restore r{plugin_, &values, urids_.map.map(urids_.map.handle, LV2_ATOM__Float)};
      lilv_state_restore(state, instance, &setPortValue, &r, 0, features_.data());
      lilv_state_free(state);
      restored = true;
      break;
    }
    lilv_nodes_free(presets);
    lilv_node_free(presetClass);
    lilv_node_free(label);
    if (!restored) {
      std::fprintf(stderr, "the plug-in has no preset Init\n");
      std::exit(1);
    }
  }

  LilvWorld* world_ = lilv_world_new();
  const LilvPlugin* plugin_ = nullptr;
  UridMap urids_;
  LV2_Feature mapFeature_{LV2_URID__map, &urids_.map};
  LV2_Feature unmapFeature_{LV2_URID__unmap, &urids_.unmap};
  std::vector<const LV2_Feature*> features_;
  Signal signal_;
};

double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
  return v[i];
}

double median(std::vector<double> v) { return quantile(std::move(v), 0.5); }

// --trace: per run, the first blocks and the slow blocks of the first 4 s.
void trace(const RunTimes& r, double slow) {
  std::printf("  first blocks:");
  for (size_t b = 0; b < 12 && b < r.early.size(); ++b) std::printf(" %.0f", r.early[b]);
  std::printf("\n  over %.0f us:", slow);
  for (size_t b = 0; b < r.early.size(); ++b)
    if (r.early[b] > slow) std::printf(" #%zu %.0f", b, r.early[b]);
  std::printf("\n");
}

void report(const char* name, const std::vector<RunTimes>& runs, bool reactivate) {
  std::vector<double> firsts, early, late, steady, activations;
  for (const RunTimes& r : runs) {
    activations.push_back(r.activation);
    firsts.push_back(r.first);
    early.push_back(r.slowestEarly);
    late.push_back(*std::max_element(r.steady.begin(), r.steady.end()));
    steady.insert(steady.end(), r.steady.begin(), r.steady.end());
  }
  const double p99 = quantile(steady, 0.99);
  std::printf("%-4s %2zu runs | first block med %6.1f max %6.1f | slowest of 0-4 s med %6.1f max "
              "%6.1f | of 12-16 s med %6.1f max %6.1f | steady p50 %4.1f p99 %5.1f | "
              "first(med)/p99 %5.2f (us, thread CPU)\n",
              name, runs.size(), median(firsts), *std::max_element(firsts.begin(), firsts.end()),
              median(early), *std::max_element(early.begin(), early.end()), median(late),
              *std::max_element(late.begin(), late.end()), quantile(steady, 0.5), p99,
              median(firsts) / p99);
  if (reactivate)
    std::printf("%-4s second activation med %.0f max %.0f (us, thread CPU)\n", name, median(activations),
                *std::max_element(activations.begin(), activations.end()));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  bool tracing = false;
  bool reactivate = false;
  std::string config = "both";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--trace") {
      tracing = true;
    } else if (a == "--reactivate") {
      reactivate = true;
    } else if (a == "--config" && i + 1 < argc) {
      config = argv[++i];
    } else if (a == "--lv2-path" && i + 1 < argc) {
      setenv("LV2_PATH", argv[++i], 1);
    } else {
      std::fprintf(stderr,
                   "usage: %s [--lv2-path DIR] [--runs N] [--config rest|on|both] [--trace] "
                   "[--reactivate]\n",
                   argv[0]);
      return 2;
    }
  }
#ifdef TARVO_BENCH_LV2_DIR
  setenv("LV2_PATH", TARVO_BENCH_LV2_DIR, 0);
#endif
  // The plug-in keeps its user presets in a documents folder of its own.
  const std::filesystem::path documents =
      std::filesystem::temp_directory_path() / "tarvofx-lv2-first-blocks-documents";
  std::filesystem::create_directories(documents);
  setenv("TARVOFX_DOCUMENTS_DIR", documents.c_str(), 0);
  Bench bench;
  if (!bench.ok()) {
    std::fprintf(stderr, "no plug-in %s on LV2_PATH\n", kPluginUri);
    return 1;
  }
  for (const char* name : {"rest", "on"}) {
    if (config != "both" && config != name) continue;
    std::vector<RunTimes> times;
    for (int r = 0; r < runs; ++r) {
      times.push_back(bench.run(std::strcmp(name, "on") == 0, reactivate));
      if (tracing) trace(times.back(), 2 * quantile(times.back().steady, 0.99));
    }
    report(name, times, reactivate);
  }
  return 0;
}
