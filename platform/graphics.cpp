#include "platform/pc.hpp"

// The graphics screen is not available yet: initgraph reports failure and nothing is drawn.

namespace platform {

void Pc::detectgraph(int* driver, int* mode) {
  *driver = 9;
  *mode = 2;
}

void Pc::initgraph(int*, int*, const char*) {
  graphics_on_ = false;
  graph_result_ = -2;
}

void Pc::setfillstyle(int, int color) {
  fill_color_ = color;
}
void Pc::bar(int, int, int, int) {}
void Pc::setcolor(int color) {
  draw_color_ = color;
}
void Pc::line(int, int, int, int) {}
void Pc::closegraph() {}

}  // namespace platform
