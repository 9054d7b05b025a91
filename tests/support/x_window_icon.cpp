// x_window_icon ID FILE: writes the first icon an X window gives the window manager
// (_NET_WM_ICON: width, height, then ARGB pixels) to FILE as a PAM image of RGBA rows.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: x_window_icon WINDOW-ID FILE\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x_window_icon: cannot open the display\n");
    return 1;
  }
  const Window window = std::strtoul(argv[1], nullptr, 0);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  const int status =
      XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 1L << 20,
                         False, XA_CARDINAL, &type, &format, &count, &left, &data);
  // Format 32 comes as longs, whatever their size.
  const auto* values = reinterpret_cast<const unsigned long*>(data);
  if (status != Success || format != 32 || count < 2 || count < 2 + values[0] * values[1]) {
    std::fprintf(stderr, "x_window_icon: the window has no icon\n");
    return 1;
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  std::fprintf(out, "P7\nWIDTH %lu\nHEIGHT %lu\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
               values[0], values[1]);
  for (unsigned long i = 0; i < values[0] * values[1]; ++i) {
    const unsigned long argb = values[2 + i];
    const unsigned char rgba[4] = {
        static_cast<unsigned char>(argb >> 16), static_cast<unsigned char>(argb >> 8),
        static_cast<unsigned char>(argb), static_cast<unsigned char>(argb >> 24)};
    std::fwrite(rgba, 1, 4, out);
  }
  std::fclose(out);
  XFree(data);
  XCloseDisplay(display);
  return 0;
}
