#pragma once

#include <functional>
#include <string>

#include "pc/machine_time.h"

namespace pc::page {

// What the page's test API (site/page_test.js, loaded with ?test) asks of the program: in the
// test mode on virtual time, how the simulated machine's key script goes on; on real time too,
// the screen. Without the test API the page asks nothing.
class PageTestApi {
 public:
  // Waits until the page says what follows the keys typed so far: a wait (its length) or the
  // end of the script (-1). `serve` runs while there are events to serve first.
  static Nanoseconds next_script_wait(const std::function<void()>& serve);
  // Answers the page's question for the screen JSON, if it asked.
  static void answer_screen(const std::function<std::string()>& screen_json);
};

}  // namespace pc::page
