// The window as a module beside the program (gorvel-window.so): only a start that chooses the
// window loads it, so a start in a terminal never pays for the video system.

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "platform/window/font.hpp"
#include "platform/window/module.hpp"
#include "platform/window/window.hpp"

extern "C" platform::Backend* gorvel_open_window(platform::Speaker* speaker, int scaling,
                                                 platform::ExitNote* note, char* error,
                                                 int error_size) {
  using platform::window::Font;
  std::string why;
  try {
    auto font = std::make_unique<Font>();
    std::unique_ptr<platform::window::Window> window;
    if (platform::window::find_font(platform::window::kFontPaths, *font, why))
      window = platform::window::Window::open(*font, speaker,
                                              static_cast<platform::window::Scaling>(scaling), why);
    if (window) return new platform::GuardedBackend(std::move(window), note);
  } catch (const std::exception& e) {
    why = std::string("cannot open a window: ") + e.what();
  } catch (...) {
    why = "cannot open a window";
  }
  if (error && error_size > 0) std::snprintf(error, error_size, "%s", why.c_str());
  return nullptr;
}
