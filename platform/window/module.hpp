#pragma once
// The window machine lives in a module of its own (gorvel-window.so), loaded only when the
// window is chosen: a start in a terminal never loads the video system.

#include "platform/machine.hpp"
#include "platform/modules.hpp"

// Opens the window, its pixels scaled as `scaling` (a platform::window::Scaling) says. `speaker`
// sounds the PC's beep for the bell and must outlive the window. Returns the window's machine,
// which closes the window when deleted and throws nothing: where the window ends the program it
// writes to `note` (of a platform::ForeignBackend, which throws it in the program). Or nullptr,
// with a one-line reason in `error` (of `error_size` bytes), when no window can be opened here.
extern "C" platform::Backend* gorvel_open_window(platform::Speaker* speaker, int scaling,
                                                 platform::ExitNote* note, char* error,
                                                 int error_size);
