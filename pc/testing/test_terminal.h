/*
 * Lets a test write bytes into an in-memory terminal and then read back what a user would see.
 * Glyphs, colours and the cursor's position are asked of libvterm at each call, while the cursor's
 * visibility, the title and the bell count are kept by callbacks that run inside write().
 * stray_control() does not use the emulator: it scans the raw bytes from the front and returns at
 * the first fault, as text a test can print.
 */
#pragma once

// For tests: a real terminal emulator (libvterm) that the renderer's bytes are fed into, and a
// check that bytes hold no control byte but the Esc of well-formed sequences.

#include <vterm.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace pc::host::testing_terminal {

class TestTerminal {
 public:
  // The callbacks are installed before the reset, so that properties the reset reports already
  // reach the members.
  TestTerminal(int rows, int columns) : vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // A lambda without captures converts to the C function pointer libvterm wants; the object
    // comes back through `user`. Returning 1 reports the event as handled.
    callbacks_.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      auto* self = static_cast<TestTerminal*>(user);
      if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean != 0;
      if (prop == VTERM_PROP_TITLE) self->title_ = value->string;
      return 1;
    };
    callbacks_.bell = [](void* user) {
      ++static_cast<TestTerminal*>(user)->bells_;
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~TestTerminal() { vterm_free(vt_); }
  // libvterm holds pointers to this object and to its callbacks_, which a copy would not take
  // over, and two owners would free vt_ twice.
  TestTerminal(const TestTerminal&) = delete;
  TestTerminal& operator=(const TestTerminal&) = delete;

  void write(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  VTermScreenCell cell(int row, int column) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
    return c;
  }
  char32_t glyph(int row, int column) const {
    const char32_t c = cell(row, column).chars[0];
    // libvterm gives 0 for a cell with nothing in it; as a space it compares equal to a written
    // blank. Combining characters, in the later elements of `chars`, are left out.
    return c == 0 ? U' ' : c;
  }
  std::uint32_t foreground_rgb(int row, int column) const { return rgb(cell(row, column).fg); }
  std::uint32_t background_rgb(int row, int column) const { return rgb(cell(row, column).bg); }
  int foreground_index(int row, int column) const {
    const VTermColor c = cell(row, column).fg;
    // -1 stands for a colour that is not held as a palette index, such as one given as RGB.
    return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -1;
  }
  int background_index(int row, int column) const {
    const VTermColor c = cell(row, column).bg;
    return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -1;
  }
  VTermPos cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }
  bool cursor_visible() const { return cursor_visible_; }
  const std::string& title() const { return title_; }  // as the last OSC 0 or 2 set it
  int bells() const { return bells_; }

 private:
  // Takes a copy because the conversion overwrites the colour in place. Red 12h, green 34h and
  // blue 56h give 123456h.
  std::uint32_t rgb(VTermColor c) const {
    vterm_screen_convert_color_to_rgb(screen_, &c);
    return (std::uint32_t{c.rgb.red} << 16) | (std::uint32_t{c.rgb.green} << 8) | c.rgb.blue;
  }

  VTerm* vt_;
  // Belongs to vt_ and is freed with it.
  VTermScreen* screen_;
  // Must live as long as vt_, which keeps its address; the entries left null are events not
  // listened to.
  VTermScreenCallbacks callbacks_{};
  bool cursor_visible_ = true;
  std::string title_;
  int bells_ = 0;
};

// Empty when `bytes` holds only printable UTF-8 (no C1 code points) and well-formed CSI
// (Esc [ ... final) and DCS (Esc P ... Esc \) sequences; else what is wrong and where.
inline std::string stray_control(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (b == 0x1B) {
      if (i + 1 >= bytes.size()) return "Esc at the end, offset " + std::to_string(i);
      const char kind = bytes[i + 1];
      std::size_t j = i + 2;
      if (kind == '[') {
        // Skips parameter and intermediate bytes, 20h to 3Fh. For Esc [ 3 1 m at offset 0, j stops
        // at 4, on the final byte, and i goes on from 5.
        while (j < bytes.size() && static_cast<std::uint8_t>(bytes[j]) >= 0x20 &&
               static_cast<std::uint8_t>(bytes[j]) <= 0x3F) {
          ++j;
        }
        if (j >= bytes.size() || static_cast<std::uint8_t>(bytes[j]) < 0x40 ||
            static_cast<std::uint8_t>(bytes[j]) > 0x7E) {
          return "malformed CSI at offset " + std::to_string(i);
        }
        i = j + 1;
      } else if (kind == 'P') {
        const std::size_t end = bytes.find("\x1b\\", j);
        if (end == std::string_view::npos) return "unterminated DCS at " + std::to_string(i);
        // The body may hold printable ASCII only, so an Esc that does not belong to the terminator
        // is caught here.
        for (std::size_t k = j; k < end; ++k) {
          const auto c = static_cast<std::uint8_t>(bytes[k]);
          if (c < 0x20 || c > 0x7E) return "control byte in DCS at " + std::to_string(k);
        }
        i = end + 2;
      } else {
        // Any other kind counts as stray, OSC (Esc ]) included.
        return "Esc " + std::string(1, kind) + " at offset " + std::to_string(i);
      }
    } else if (b < 0x20 || b == 0x7F) {
      return "control byte " + std::to_string(b) + " at offset " + std::to_string(i);
    } else if (b >= 0x80) {
      // Tested from the highest lead down; 80h to BFh start no sequence and give 0.
      std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
      if (length == 0 || i + length > bytes.size()) return "bad UTF-8 at " + std::to_string(i);
      char32_t c = b & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
      for (std::size_t k = 1; k < length; ++k) {
        c = (c << 6) | (static_cast<std::uint8_t>(bytes[i + k]) & 0x3F);
      }
      // A terminal may obey these as it does their Esc forms: C2h 9Bh decodes to 9Bh, the
      // one-character CSI.
      if (c >= 0x80 && c <= 0x9F) return "C1 control in UTF-8 at " + std::to_string(i);
      i += length;
    } else {
      ++i;
    }
  }
  return {};
}

}  // namespace pc::host::testing_terminal
