/*
 * Makes the keyer for a timing style and hands its ownership to the caller; any style but standard
 * gets design timing.
 */
#include "grouptrainer/trainer/keyer.h"

#include "grouptrainer/trainer/design_keyer.h"
#include "grouptrainer/trainer/standard_keyer.h"

namespace grouptrainer {

std::unique_ptr<Keyer> make_keyer(TimingStyle style, Speaker& speaker) {
  if (style == TimingStyle::standard) return std::make_unique<StandardKeyer>(speaker);
  return std::make_unique<DesignKeyer>(speaker);
}

}  // namespace grouptrainer
