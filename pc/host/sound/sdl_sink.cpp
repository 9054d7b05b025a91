#include "pc/host/sound/sdl_sink.h"

#include <SDL.h>

#include <stdexcept>

#include "pc/audio/sample_clock.h"
#include "pc/host/stderr_muted.h"

namespace pc::host {
namespace {

// SDL's audio down, and SDL itself when nothing else of it runs (the window may).
void quit_audio() {
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (SDL_WasInit(0) == 0) SDL_Quit();
}

}  // namespace

SdlSink::SdlSink(DeviceFeed& feed, const std::string& driver) : feed_(feed) {
  // Signals belong to the program, not to the audio library.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (driver.empty()) {
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  } else {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, driver.c_str());
  }
  // The drivers and their devices are probed in these two calls.
  if (with_stderr_muted([] { return SDL_InitSubSystem(SDL_INIT_AUDIO); }) != 0) {
    const std::string why = SDL_GetError();
    if (SDL_WasInit(0) == 0) SDL_Quit();
    throw std::runtime_error(why);
  }
  SDL_AudioSpec want{};
  want.freq = audio::kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kDeviceBufferSamples;
  want.callback = &SdlSink::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = with_stderr_muted([&] { return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0); });
  if (device_ == 0) {
    // A driver without a device would keep its threads (ALSA's hot-plug watch, say) for
    // nothing.
    const std::string why = SDL_GetError();
    quit_audio();
    throw std::runtime_error(why);
  }
}

SdlSink::~SdlSink() {
  if (abandoned_) return;
  SDL_CloseAudioDevice(device_);
  quit_audio();
}

Nanoseconds SdlSink::ahead() const {
  return audio::duration_of_samples(2 * kDeviceBufferSamples);
}

void SdlSink::start() {
  SDL_PauseAudioDevice(device_, 0);
}

void SdlSink::stop() {
  // Once paused, the device calls back no more.
  SDL_PauseAudioDevice(device_, 1);
}

void SdlSink::abandon() {
  // Closing it would wait for the sound server to play out its buffer.
  stop();
  abandoned_ = true;
}

void SdlSink::callback(void* self, std::uint8_t* stream, int bytes) {
  // The block is heard once the device's buffer ahead of it has played.
  static_cast<SdlSink*>(self)->feed_.fill(reinterpret_cast<std::int16_t*>(stream),
                                          static_cast<std::size_t>(bytes) / 2,
                                          audio::duration_of_samples(kDeviceBufferSamples));
}

}  // namespace pc::host
