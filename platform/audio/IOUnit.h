#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class AudioDevice;

// The input/output unit over the session's device. Element 0 is the output
// (its input scope takes the format the program renders), element 1 the
// input (its output scope gives the format the program receives). Per I/O
// cycle the unit calls the input callback, which may pull the captured
// samples with render(), and then the render callback, which fills the
// output. Configured on the main thread while uninitialised; the callbacks
// run on the device's audio thread. Failures answer a status code (0 = no
// error).
class IOUnit {
 public:
  using Status = std::int32_t;
  static constexpr Status noErr = 0;
  static constexpr Status errInvalidProperty = -10879;
  static constexpr Status errInvalidParameter = -10878;
  static constexpr Status errInvalidElement = -10877;
  static constexpr Status errFailedInitialization = -10875;
  static constexpr Status errTooManyFramesToProcess = -10874;
  static constexpr Status errFormatNotSupported = -10868;
  static constexpr Status errUninitialized = -10867;
  static constexpr Status errInvalidScope = -10866;
  static constexpr Status errCannotDoInCurrentContext = -10863;
  static constexpr Status errInitialized = -10849;

  enum class Scope { Global, Input, Output };
  // Interleaved 32-bit float samples.
  struct StreamFormat {
    double sampleRate = 0;
    int channels = 0;
  };
  struct Buffer {
    std::uint32_t numberChannels = 0;
    std::uint32_t dataByteSize = 0;
    void* data = nullptr;
  };
  struct BufferList {
    std::vector<Buffer> buffers;
  };
  struct TimeStamp {
    double sampleTime = 0;
  };
  using RenderFlags = std::uint32_t;
  // `data` is the output list for the render callback and null for the input
  // callback.
  using RenderCallback = Status (*)(void* refCon, RenderFlags* flags, const TimeStamp* timeStamp,
                                    std::uint32_t bus, std::uint32_t frames, BufferList* data);

  // The most frames one cycle carries.
  static constexpr int maximumFramesPerSlice = 4096;

  // A new unit on the session's device.
  static std::unique_ptr<IOUnit> newInstance();
  ~IOUnit();
  IOUnit(const IOUnit&) = delete;
  IOUnit& operator=(const IOUnit&) = delete;

  Status enableIO(Scope scope, int element, bool on);
  Status setStreamFormat(Scope scope, int element, StreamFormat format);
  Status setRenderCallback(RenderCallback callback, void* refCon);
  Status setInputCallback(RenderCallback callback, void* refCon);
  // Opens the device with the formats and the session's block length.
  Status initialize();
  Status uninitialize();
  Status start();
  Status stop();
  // From the input callback: the captured samples of the current cycle into
  // `data` (one interleaved buffer, or one buffer per channel).
  Status render(RenderFlags* flags, const TimeStamp* timeStamp, std::uint32_t bus, std::uint32_t frames,
                BufferList* data);

  bool isInitialized() const { return initialized_; }
  bool isRunning() const { return running_; }

 private:
  explicit IOUnit(std::shared_ptr<AudioDevice> device);
  // Audio thread: one I/O cycle.
  void cycle(const float* in, float* out, int frames);

  std::shared_ptr<AudioDevice> device_;
  bool outputEnabled_ = true;   // element 0, output scope
  bool inputEnabled_ = false;   // element 1, input scope
  StreamFormat outputFormat_;   // element 0, input scope
  StreamFormat inputFormat_;    // element 1, output scope
  RenderCallback renderCallback_ = nullptr;
  void* renderRefCon_ = nullptr;
  RenderCallback inputCallback_ = nullptr;
  void* inputRefCon_ = nullptr;
  bool initialized_ = false;
  bool running_ = false;

  // Audio thread state of the current cycle.
  const float* cycleInput_ = nullptr;
  int cycleFrames_ = 0;
  TimeStamp timeStamp_;
  BufferList outputList_;
};
