#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "copydrill/title/title_model.h"
#include "pc/machine_time.h"

namespace copydrill {

using CoordinateSet = std::array<float, kTitleCoordinateSlots>;

// The ten coordinate sets; slot k belongs to vertex k. Zero at start and never cleared, so the
// first erase works on zero previous positions and touches only pixel (0, 0).
struct TitleCoordinates {
  CoordinateSet base_x{}, base_y{}, base_z{};  // as loaded
  CoordinateSet work_x{}, work_y{}, work_z{};  // turned and scaled for this frame
  CoordinateSet screen_x{}, screen_y{};        // pixel position in this frame
  CoordinateSet previous_x{}, previous_y{};    // where the vertex was last drawn
};

// The animation's constants, in single precision.
inline constexpr float kTitleAngleStep = 0.1f;
inline constexpr float kTitleAngleLimit = 6.28f;
inline constexpr float kTitleStartScale = 0.01f;
inline constexpr float kTitleScaleStep = 0.015f;
inline constexpr float kTitleStopScale = 0.8f;
inline constexpr float kTitleStopAngle = 0.1f;
inline constexpr float kTitleCentreColumn = 150.0f;
inline constexpr float kTitleCentreRow = 100.0f;
inline constexpr int kTitleStarCount = 500;

// Pace: every frame pass takes 40 ms of machine time, the pause at the end 2 s.
inline constexpr pc::Nanoseconds kTitlePassPeriod = pc::milliseconds(40);
inline constexpr pc::Nanoseconds kTitleFinalPause = pc::seconds(2);

// Reads 3 x vertex_count numbers: for vertices 1 to vertex_count, x, y, then z.
void load_title_vertices(TitleCoordinates& sets, int vertex_count,
                         const std::function<float()>& read_number);

// The steps of one frame, each over vertices 1 to vertex_count.
void copy_base_to_work(TitleCoordinates& sets, int vertex_count);
void rotate_about_x(TitleCoordinates& sets, int vertex_count, float cos_a, float sin_a);
void rotate_about_y(TitleCoordinates& sets, int vertex_count, float cos_a, float sin_a);
void scale_model(TitleCoordinates& sets, int vertex_count, float scale);
void to_screen(TitleCoordinates& sets, int vertex_count);

// The angle for the next frame: 0.1 on, and 6.28 off once it is beyond 6.28.
float step_title_angle(float angle);
// True when the frame just computed is not drawn and the title ends with its pause.
bool title_should_stop(float scale, float angle);

// The graphics operations the title draws with, on the 320 x 200 four-colour screen.
class TitleGraphics {
 public:
  virtual ~TitleGraphics() = default;
  virtual void plot_point(float column, float row, std::uint8_t colour) = 0;
  virtual void draw_line(float column1, float row1, float column2, float row2,
                         std::uint8_t colour) = 0;
};

// Draws the previous frame's lines again in colour 0: same ends, same direction, same order.
void erase_frame(TitleGraphics& graphics, const TitleCoordinates& sets,
                 std::span<const TitleEdge> edges);
// Draws this frame's lines in colour 1 and remembers where they went.
void draw_frame(TitleGraphics& graphics, TitleCoordinates& sets, std::span<const TitleEdge> edges,
                int vertex_count);

// 500 dots, each from three numbers: column, row, colour.
void draw_star_field(TitleGraphics& graphics, const std::function<float()>& next_random);

enum class PassOutcome { drawn, key_pressed, stopped };
enum class TitleEnd { key_pressed, finished };

// What the title needs of the console.
class TitleConsole : public TitleGraphics {
 public:
  // The 320 x 200 four-colour screen with its 40-column text layer, colour on.
  virtual void select_graphics_screen() = 0;
  virtual void clear_display() = 0;
  // The next item of the built-in data, read as a number.
  virtual float read_data_number() = 0;
  virtual float next_random() = 0;
  // Reads a key without waiting; true when one was waiting (it is then used up).
  virtual bool take_key() = 0;
  virtual pc::Nanoseconds now() = 0;
  virtual void sleep_until(pc::Nanoseconds deadline) = 0;
};

// The title's state: the values persist after the title (nothing reads them again).
class TitleAnimation {
 public:
  // title_scale to its start and vertex_count to the model's.
  void set_up();
  // Reads 3 x vertex_count numbers, with the vertex_count that set_up gave; the character
  // table's loader calls it again after a rewind to pass over the vertex records.
  void load_vertices(const std::function<float()>& read_number);
  // One frame pass; `take_key` is asked once, after the copy and before anything is drawn.
  PassOutcome frame_pass(TitleGraphics& graphics, const std::function<bool()>& take_key);
  // Frame passes until a key or the stop, paced on the console's clock.
  TitleEnd run_frame_passes(TitleConsole& console);

  float title_angle() const { return title_angle_; }
  float title_scale() const { return title_scale_; }
  int vertex_count() const { return vertex_count_; }
  const TitleCoordinates& coordinates() const { return sets_; }

 private:
  float title_angle_ = 0.0f;
  float title_scale_ = 0.0f;
  int vertex_count_ = 0;
  TitleCoordinates sets_;
};

// The whole title: set-up, graphics screen, model, star field, frame passes.
TitleEnd run_title(TitleAnimation& title, TitleConsole& console);

}  // namespace copydrill
