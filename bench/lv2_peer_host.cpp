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
//     plug-in at rest, measured in the same turns. Two ratios follow each
//     peer: "whole", the plug-in with the effect on over the peer (plug-in
//     against plug-in), and "marginal", that marginal cost over the peer;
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
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchSignal.h"
#include "bench/Lv2Processor.h"
#include "engine/AudioSettings.h"
#include "engine/effects/FXChain.h"
#include "platform/audiounit/PortSymbol.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace {

using namespace lv2bench;

constexpr const char* kOurUri = "urn:tarvofx:auv3";
constexpr int kLeadIn = 400;
constexpr int kAloneRuns = 40, kAloneRunBlocks = 50;
constexpr int kChainBlocks = 3750;  // 20 s
constexpr int kChainTurnBlocks = 375;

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
void takeTurns(const std::vector<Chain*>& chains, const Signal& signal, int turns, int turn,
               Timed timed) {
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
std::vector<Spread> spreadsPerBlock(const std::vector<Chain*>& chains, const Signal& signal,
                                    double clock) {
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
    if (eq != std::string::npos)
      c[item.substr(0, eq)] = std::strtof(item.c_str() + eq + 1, nullptr);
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

  {
    Processor probe(host, ours, {}, "Init");
    if (!probe.error().empty()) {
      std::fprintf(stderr, "%s %s\n", kOurUri, probe.error().c_str());
      return 1;
    }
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
  for (size_t i = 0; i < fx.effects.size(); ++i)
    restAmounts[symbols[i]] = fx.effects[i]->isBipolar() ? 0.5f : 0.0f;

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
    for (const Peer* p : list)
      stages.push_back(std::make_unique<Processor>(host, p->plugin, p->controls));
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
    if (firstPeer[static_cast<size_t>(p.number)] == nullptr)
      firstPeer[static_cast<size_t>(p.number)] = &p;
  std::vector<const Peer*> chainWith, chainWithout;
  for (int i = 0; i < 16; ++i)
    if (const Peer* p = firstPeer[static_cast<size_t>(i)]) {
      chainWith.push_back(p);
      if (i != pitch) chainWithout.push_back(p);
    }

  auto checkLevel = [&](const Chain& c, const std::string& what) {
    const double level = c.lastLevel();
    if (!(level > 1e-6 && std::isfinite(level))) {
      const std::string note = "warning: " + what + " played " +
                               (std::isfinite(level) ? "silence" : "non-finite values");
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
  std::fprintf(
      table,
      "48 kHz, %u-frame blocks, thread CPU time per block in microseconds, median of %d runs\n",
      kFrames, runs);
  std::fprintf(table, "Tarvo FX at rest (its Init preset): %.2f\n\n", restMedian);
  std::fprintf(table, "%-12s %8s %8s  %-40s %8s %7s %8s\n", "effect", "ours", "marginal", "peer",
               "peer", "whole", "marginal");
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
      if (any)  // ours as on the line above
        std::fprintf(table, "%-12s %8s %8s  %-40.40s %8.2f %7.2f %8.2f\n", "", "", "",
                     usable[k].label.c_str(), p, p > 0 ? o / p : 0.0, p > 0 ? marginal / p : 0.0);
      else
        std::fprintf(table, "%-12s %8.2f %8.2f  %-40.40s %8.2f %7.2f %8.2f\n",
                     names[static_cast<size_t>(i)].c_str(), o, marginal, usable[k].label.c_str(), p,
                     p > 0 ? o / p : 0.0, p > 0 ? marginal / p : 0.0);
      any = true;
    }
    if (!any)
      std::fprintf(table, "%-12s %8.2f %8.2f  %-40s %8s %7s %8s\n",
                   names[static_cast<size_t>(i)].c_str(), o, marginal, "(no Debian peer)", "-",
                   "-", "-");
  }
  std::fprintf(table,
               "(whole: the whole plug-in with the effect on over the whole peer, the fair "
               "comparison; marginal: our cost less the plug-in at rest over the whole peer, what "
               "the effect itself adds; the first peer of an effect stands in the peers' chain)\n\n");

  auto printChains = [&](const char* title, const std::vector<ChainRun>& list, size_t ourCount,
                         size_t peerCount) {
    std::vector<double> om, op, pm, pp;
    for (const ChainRun& c : list) {
      om.push_back(c.ours.mean);
      op.push_back(c.ours.p99);
      pm.push_back(c.peers.mean);
      pp.push_back(c.peers.p99);
    }
    std::fprintf(table,
                 "%-40s ours (%zu on) mean %7.1f p99 %7.1f | %zu peers mean %7.1f p99 %7.1f | mean "
                 "ratio %.2f\n",
                 title, ourCount, median(om), median(op), peerCount, median(pm), median(pp),
                 median(pm) > 0 ? median(om) / median(pm) : 0.0);
    for (size_t r = 0; r < list.size(); ++r)
      std::fprintf(table, "  run %zu%33s ours mean %7.1f p99 %7.1f | peers mean %7.1f p99 %7.1f\n",
                   r + 1, "", list[r].ours.mean, list[r].ours.p99, list[r].peers.mean,
                   list[r].peers.p99);
  };
  printChains("chain without PITCH (FILTER at 0.25)", without, 15, chainWithout.size());
  printChains("chain with PITCH (FILTER at 0.25)", with, 16, chainWith.size());
  for (const std::string& note : notes) std::fprintf(table, "%s\n", note.c_str());
  std::fclose(table);
  return 0;
}
