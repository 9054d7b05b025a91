/*
 * Turns the page's script answers into wait lengths, and builds the screen JSON only when the page
 * wants it.
 */
#include "pc/page/page_test_api.h"

extern "C" {
// From site/library.js, answered by site/page_test.js.
double web_next_script_wait_ms();  // -2: events to serve first
int web_screen_wanted();
void web_screen(const char* screen_json);
}

namespace pc::page {

Nanoseconds PageTestApi::next_script_wait(const std::function<void()>& serve) {
  for (;;) {
    const double wait = web_next_script_wait_ms();
    // Runs before the answer is looked at, so also ahead of a wait (1.5 ms returns 1,500,000) or
    // the end.
    serve();
    if (wait == -2) continue;
    return wait < 0 ? -1 : static_cast<Nanoseconds>(wait * 1e6);
  }
}

void PageTestApi::answer_screen(const std::function<std::string()>& screen_json) {
  if (web_screen_wanted() != 0) web_screen(screen_json().c_str());
}

}  // namespace pc::page
