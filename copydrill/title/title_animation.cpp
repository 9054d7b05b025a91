/*
 * Animates a line model that turns and grows over a field of dots until a key is pressed or the
 * last frame is reached. run_title prepares the state and the screen; frame_pass then takes the
 * coordinates from base to work to screen, and draw_frame keeps them as previous for the next
 * erase. The steps share one TitleCoordinates, so their order matters. Drawing, keys, numbers and
 * time come in through interfaces and callbacks.
 */
#include "copydrill/title/title_animation.h"

#include <cmath>

namespace copydrill {
namespace {

std::size_t slot(int vertex) {
  return static_cast<std::size_t>(vertex);
}

}  // namespace

void load_title_vertices(TitleCoordinates& sets, int vertex_count,
                         const std::function<float()>& read_number) {
  for (int v = 1; v <= vertex_count; ++v) {
    sets.base_x[slot(v)] = read_number();
    sets.base_y[slot(v)] = read_number();
    sets.base_z[slot(v)] = read_number();
  }
}

void copy_base_to_work(TitleCoordinates& sets, int vertex_count) {
  for (int v = 1; v <= vertex_count; ++v) {
    sets.work_x[slot(v)] = sets.base_x[slot(v)];
    sets.work_y[slot(v)] = sets.base_y[slot(v)];
    sets.work_z[slot(v)] = sets.base_z[slot(v)];
  }
}

void rotate_about_x(TitleCoordinates& sets, int vertex_count, float cos_a, float sin_a) {
  for (int v = 1; v <= vertex_count; ++v) {
    // Both old values are saved first, because the second formula needs the y that the first one
    // overwrites.
    const float y = sets.work_y[slot(v)];
    const float z = sets.work_z[slot(v)];
    sets.work_y[slot(v)] = y * cos_a - z * sin_a;
    sets.work_z[slot(v)] = y * sin_a + z * cos_a;
  }
}

// Works on the z that rotate_about_x left, so the two turns can't be swapped. A vertex (0, y, 0)
// has z = y sin A by now and moves to x = -y sin^2 A.
void rotate_about_y(TitleCoordinates& sets, int vertex_count, float cos_a, float sin_a) {
  for (int v = 1; v <= vertex_count; ++v) {
    const float x = sets.work_x[slot(v)];
    const float z = sets.work_z[slot(v)];
    sets.work_x[slot(v)] = x * cos_a - z * sin_a;
    sets.work_z[slot(v)] = x * sin_a + z * cos_a;
  }
}

void scale_model(TitleCoordinates& sets, int vertex_count, float scale) {
  for (int v = 1; v <= vertex_count; ++v) {
    sets.work_x[slot(v)] *= scale;
    sets.work_y[slot(v)] *= scale;
    sets.work_z[slot(v)] *= scale;
  }
}

void to_screen(TitleCoordinates& sets, int vertex_count) {
  // Parallel projection; model y points up, screen rows go down.
  for (int v = 1; v <= vertex_count; ++v) {
    sets.screen_x[slot(v)] = kTitleCentreColumn + sets.work_x[slot(v)];
    sets.screen_y[slot(v)] = kTitleCentreRow - sets.work_y[slot(v)];
  }
}

float step_title_angle(float angle) {
  angle += kTitleAngleStep;
  // Subtracting keeps the overshoot: about 6.3 becomes 0.02, not 0.
  if (angle > kTitleAngleLimit) angle -= kTitleAngleLimit;
  return angle;
}

bool title_should_stop(float scale, float angle) {
  return scale >= kTitleStopScale && angle < kTitleStopAngle;
}

void erase_frame(TitleGraphics& graphics, const TitleCoordinates& sets,
                 std::span<const TitleEdge> edges) {
  for (const TitleEdge& edge : edges) {
    graphics.draw_line(sets.previous_x[slot(edge.first)], sets.previous_y[slot(edge.first)],
                       sets.previous_x[slot(edge.second)], sets.previous_y[slot(edge.second)], 0);
  }
}

void draw_frame(TitleGraphics& graphics, TitleCoordinates& sets, std::span<const TitleEdge> edges,
                int vertex_count) {
  for (const TitleEdge& edge : edges) {
    graphics.draw_line(sets.screen_x[slot(edge.first)], sets.screen_y[slot(edge.first)],
                       sets.screen_x[slot(edge.second)], sets.screen_y[slot(edge.second)], 1);
  }
  for (int v = 1; v <= vertex_count; ++v) {
    sets.previous_x[slot(v)] = sets.screen_x[slot(v)];
    sets.previous_y[slot(v)] = sets.screen_y[slot(v)];
  }
}

void draw_star_field(TitleGraphics& graphics, const std::function<float()>& next_random) {
  for (int i = 0; i < kTitleStarCount; ++i) {
    // Taken in separate statements, because function arguments could be evaluated in any order.
    const float r1 = next_random();
    const float r2 = next_random();
    const float r3 = next_random();
    // Numbers from 0 up to but not including 1 give columns 0 to 319, rows 0 to 199 and colours 0
    // to 3.
    graphics.plot_point(std::floor(r1 * 320.0f), std::floor(r2 * 200.0f),
                        static_cast<std::uint8_t>(std::floor(r3 * 4.0f)));
  }
}

// Must come before load_vertices, which reads nothing while vertex_count_ is still 0. The angle
// keeps its value.
void TitleAnimation::set_up() {
  title_scale_ = kTitleStartScale;
  vertex_count_ = kTitleVertexCount;
}

void TitleAnimation::load_vertices(const std::function<float()>& read_number) {
  load_title_vertices(sets_, vertex_count_, read_number);
}

PassOutcome TitleAnimation::frame_pass(TitleGraphics& graphics,
                                       const std::function<bool()>& take_key) {
  // Starts from the base each pass, because title_angle_ is the total turn; turning the last
  // frame's result by it would turn too far.
  copy_base_to_work(sets_, vertex_count_);
  if (take_key()) return PassOutcome::key_pressed;
  title_angle_ = step_title_angle(title_angle_);
  // Once a pass, not once a vertex.
  const float cos_a = std::cos(title_angle_);
  const float sin_a = std::sin(title_angle_);
  rotate_about_x(sets_, vertex_count_, cos_a, sin_a);
  rotate_about_y(sets_, vertex_count_, cos_a, sin_a);
  scale_model(sets_, vertex_count_, title_scale_);
  // Stepped after use: pass 1 scales by 0.01 and leaves 0.025, so the stop test below sees the
  // scale of the next pass.
  title_scale_ += kTitleScaleStep;
  if (title_should_stop(title_scale_, title_angle_)) return PassOutcome::stopped;
  to_screen(sets_, vertex_count_);
  // The erase goes first: it needs the previous positions that draw_frame overwrites, and a later
  // erase would cut the new lines wherever both frames share pixels.
  erase_frame(graphics, sets_, title_edges);
  draw_frame(graphics, sets_, title_edges, vertex_count_);
  return PassOutcome::drawn;
}

TitleEnd TitleAnimation::run_frame_passes(TitleConsole& console) {
  // Each pass ends at its own deadline, continuing from the one before, so nothing drifts.
  pc::Nanoseconds deadline = console.now();
  const auto take_key = [&console] { return console.take_key(); };
  for (;;) {
    const PassOutcome outcome = frame_pass(console, take_key);
    if (outcome == PassOutcome::key_pressed) return TitleEnd::key_pressed;
    // The stopping pass counts its 40 ms too, so the final pause is added to the end of its
    // period.
    deadline += kTitlePassPeriod;
    if (outcome == PassOutcome::stopped) {
      // A key pressed during the pause is left for whoever reads next.
      console.sleep_until(deadline + kTitleFinalPause);
      return TitleEnd::finished;
    }
    console.sleep_until(deadline);
  }
}

TitleEnd run_title(TitleAnimation& title, TitleConsole& console) {
  title.set_up();
  console.select_graphics_screen();
  console.clear_display();
  title.load_vertices([&console] { return console.read_data_number(); });
  draw_star_field(console, [&console] { return console.next_random(); });
  return title.run_frame_passes(console);
}

}  // namespace copydrill
