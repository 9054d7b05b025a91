#include "pc/host/window/sdl_key_input.h"

#include <gtest/gtest.h>

namespace pc::host {
namespace {

// SDL's modifier bits as the mapper's modifiers (left and right alike; AltGr is typing).
TEST(SdlKeyInput, ModifierBits) {
  const struct {
    Uint16 sdl;
    pixels::KeyModifiers want;
  } cases[] = {
      {KMOD_NONE, {}},
      {KMOD_RSHIFT, {.shift = true}},
      {KMOD_LCTRL, {.ctrl = true}},
      {KMOD_RALT, {.alt = true}},
      {KMOD_MODE, {.alt_graph = true}},
      {static_cast<Uint16>(KMOD_NUM | KMOD_LSHIFT), {.shift = true, .num_lock = true}},
  };
  for (const auto& c : cases) {
    const pixels::KeyModifiers got = SdlKeyInput::modifiers_of(c.sdl);
    EXPECT_EQ(got.shift, c.want.shift) << c.sdl;
    EXPECT_EQ(got.ctrl, c.want.ctrl) << c.sdl;
    EXPECT_EQ(got.alt, c.want.alt) << c.sdl;
    EXPECT_EQ(got.alt_graph, c.want.alt_graph) << c.sdl;
    EXPECT_EQ(got.num_lock, c.want.num_lock) << c.sdl;
  }
}

TEST(SdlKeyInput, MalformedTextIsSkippedNotTyped) {
  SdlKeyInput input;
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_A;
  key.key.keysym.sym = SDLK_a;
  std::vector<pixels::KeyAction> out;
  input.handle(key, out);
  ASSERT_EQ(out.size(), 1u);  // its make code only: the character comes as text
  EXPECT_EQ(out[0].kind, pixels::KeyAction::Kind::pressed);
  out.clear();
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  SDL_strlcpy(text.text.text, "\xC3z\xE2\x82\xAC\xC3\xA9", sizeof text.text.text);  // bad, z, €, é
  input.handle(text, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].key, (Keystroke{'z', 0x1E}));
  EXPECT_EQ(out[1].key, (Keystroke{0x82, 0x1E}));
}

// Overlong forms are no characters, even of ones the PC has; nor are surrogates or values above
// U+10FFFF.
TEST(SdlKeyInput, OverlongTextIsSkippedNotTyped) {
  SdlKeyInput input;
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_A;
  key.key.keysym.sym = SDLK_a;
  std::vector<pixels::KeyAction> out;
  input.handle(key, out);
  out.clear();
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  // A and é overlong, a surrogate, U+110000, then z.
  SDL_strlcpy(text.text.text, "\xC1\x81\xE0\x83\xA9\xED\xA0\x80\xF4\x90\x80\x80z",
              sizeof text.text.text);
  input.handle(text, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].key, (Keystroke{'z', 0x1E}));
}

// A key pressed and let go is told by its place (scan code, and E0 for the right Ctrl and the
// grey keys), with the character the layout gave or not; its repeats are not presses, and a key
// with no place on the PC's keyboard is not told.
TEST(SdlKeyInput, PressesAndReleasesNameTheKeysPlace) {
  SdlKeyInput input;
  std::vector<pixels::KeyAction> out;
  for (const SDL_Scancode scancode :
       {SDL_SCANCODE_Q, SDL_SCANCODE_F10, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_APPLICATION,
        SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL, SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4}) {
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.keysym.scancode = scancode;
    input.handle(down, out);
    down.key.repeat = 1;
    input.handle(down, out);
    SDL_Event up{};
    up.type = SDL_KEYUP;
    up.key.keysym.scancode = scancode;
    input.handle(up, out);
  }
  std::vector<std::pair<bool, ScanKey>> changes;
  for (const pixels::KeyAction& action : out) {
    if (action.kind == pixels::KeyAction::Kind::pressed ||
        action.kind == pixels::KeyAction::Kind::released) {
      changes.emplace_back(action.kind == pixels::KeyAction::Kind::pressed, action.place);
    }
  }
  const std::vector<std::pair<bool, ScanKey>> want = {
      {true, {0x10, false}}, {false, {0x10, false}}, {true, {0x44, false}}, {false, {0x44, false}},
      {true, {0x2A, false}}, {false, {0x2A, false}}, {true, {0x1D, false}}, {false, {0x1D, false}},
      {true, {0x1D, true}},  {false, {0x1D, true}},  {true, {0x4B, true}},  {false, {0x4B, true}},
      {true, {0x4B, false}}, {false, {0x4B, false}},
  };
  EXPECT_EQ(changes, want);
}

}  // namespace
}  // namespace pc::host
