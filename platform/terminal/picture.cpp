#include "platform/terminal/picture.hpp"

namespace platform::terminal {

void show_picture(const Frame&, int, int) {}
void close_picture() {}

}  // namespace platform::terminal
