#include "platform/terminal/run.hpp"

int main(int argc, char** argv) {
  return platform::terminal::run(argc, argv);
}
