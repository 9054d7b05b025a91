#pragma once

#include "copydrill/console/base/break_flag.h"
#include "copydrill/console/console.h"
#include "copydrill/drill/character_sending.h"
#include "copydrill/drill/character_table.h"
#include "copydrill/drill/drill_course.h"
#include "copydrill/drill/round_state.h"
#include "copydrill/sound/music_player.h"
#include "copydrill/sound/tone_player.h"
#include "copydrill/sound/variable_registry.h"
#include "copydrill/title/title_animation.h"
#include "history/course_source.h"
#include "history/drill_log.h"
#include "pc/machine_fwd.h"

namespace copydrill {

// How the drill draws its characters: each one equally likely, as designed, or by the course
// (--course) from the record `source` reads, begun again with `reset` (--course-reset).
struct CourseChoice {
  history::CourseSource* source = nullptr;  // none: as designed
  bool reset = false;
};

// Everything the copying drill is made of, over one machine, wired together; its rounds go to
// `log`.
struct DrillParts {
  explicit DrillParts(pc::Machine& machine, history::DrillLog drill_log = history::DrillLog(),
                      CourseChoice course_choice = {})
      : log(drill_log),
        tones(machine, break_flag),
        music(tones, variables),
        console(machine, tones, break_flag, built_in_data_records()),
        sending(round, variables, music) {
    if (course_choice.source != nullptr) course.emplace(*course_choice.source, course_choice.reset);
  }
  DrillParts(const DrillParts&) = delete;
  DrillParts& operator=(const DrillParts&) = delete;

  history::DrillLog log;
  BreakFlag break_flag;
  TonePlayer tones;
  VariableRegistry variables;
  MusicPlayer music;
  Console console;
  TitleAnimation title;
  CharacterTable table;
  RoundState round;
  CharacterSending sending;
  std::optional<DrillCourse> course;  // --course
};

}  // namespace copydrill
