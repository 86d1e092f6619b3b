// How a module's own copy of the C++ runtime ends the program on an exception nothing caught.
// The runtime's handler names the exception's type, and the demangler that takes brings in
// would be half the code of a module; this one gives the exception's text alone.

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>

namespace __gnu_cxx {

void __verbose_terminate_handler() {
  static bool ending = false;
  const char* what = nullptr;
  if (!ending) {
    ending = true;
    if (const std::exception_ptr e = std::current_exception()) {
      try {
        std::rethrow_exception(e);
      } catch (const std::exception& x) {
        what = x.what();
      } catch (...) {
      }
    }
  }
  const char head[] = "gorvel: terminate called";
  ssize_t ignored = write(2, head, sizeof head - 1);
  if (what) {
    ignored = write(2, ": ", 2);
    ignored = write(2, what, std::strlen(what));
  }
  ignored = write(2, "\n", 1);
  (void)ignored;
  std::abort();
}

}  // namespace __gnu_cxx
