// The title as the user sees it: the model drawn flat, the rule check, the last frame of the
// animation, and what one frame pass costs on this machine (the pass is paced at 40 ms).
#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

#include "copydrill/testing/title_model_check.h"
#include "copydrill/testing/title_picture.h"
#include "copydrill/testing/video_graphics.h"
#include "copydrill/title/title_animation.h"
#include "copydrill/title/title_model.h"
#include "pc/video.h"

int main(int argc, char** argv) {
  using namespace copydrill;
  std::vector<std::string> problems;
  const std::vector<TitleVertex> vertices =
      parse_title_vertex_records(title_vertex_records(), problems);
  const TitleModelReport report = check_title_model(vertices, title_edges);
  problems.insert(problems.end(), report.problems.begin(), report.problems.end());

  std::string out;
  out += "The model drawn flat (" + std::to_string(vertices.size()) + " vertices, " +
         std::to_string(title_edges.size()) + " edges, " + std::to_string(report.strokes) +
         " strokes):\n\n" + title_picture(vertices, title_edges) + "\n";
  out += problems.empty() ? "model rules: all hold\n" : "model rules: broken\n";
  for (const std::string& problem : problems) out += "  " + problem + "\n";

  // The animation without a key, on a plain screen, timed on the wall clock.
  pc::Video video(pc::Adapter::colour, 4);
  VideoGraphics graphics(video);
  TitleAnimation title;
  title.set_up();
  std::size_t item = 0;
  title.load_vertices([&] {
    const TitleVertex& v = vertices[item / 3];
    const int value = item % 3 == 0 ? v.x : item % 3 == 1 ? v.y : v.z;
    ++item;
    return static_cast<float>(value);
  });
  int frames = 0;
  const auto start = std::chrono::steady_clock::now();
  while (title.frame_pass(graphics, [] { return false; }) == PassOutcome::drawn) ++frames;
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const double per_pass_us =
      std::chrono::duration<double, std::micro>(elapsed).count() / (frames + 1);
  out += "\nThe last frame (" + std::to_string(frames) +
         " drawn), pixels 78-224 x 50-149, 3 x 5 pixels a character:\n\n" +
         pixels_as_text(video.snapshot(), 78, 50, 147, 100, 3, 5);
  char line[160];
  std::snprintf(line, sizeof line,
                "\nframe pass (erase + draw of 43 lines): %.1f us on average over %d passes "
                "(paced at 40000 us)\n",
                per_pass_us, frames + 1);
  out += line;

  std::fputs(out.c_str(), stdout);
  if (argc > 1) std::ofstream(argv[1]) << out;
  return problems.empty() ? 0 : 1;
}
