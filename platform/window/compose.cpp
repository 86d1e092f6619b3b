#include "platform/window/compose.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/cp437.hpp"
#include "platform/io.hpp"
#include "platform/keys.hpp"
#include "platform/path.hpp"

namespace platform::window::compose {

namespace {

bool space(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// One line of a table, as far as trimming needs it.
struct Rule {
  enum Kind { kNothing, kSequence, kOther, kInclude } kind = kNothing;
  std::string keys;   // the events, each without spaces, separated by '\n'
  int count = 0;      // how many events
  bool shown = true;  // whether the result is text the screen can show (or not text at all)
};

Rule parse(std::string_view line, bool (*shown)(char32_t)) {
  Rule r;
  size_t at = 0;
  while (at < line.size() && space(line[at])) ++at;
  if (at == line.size() || line[at] == '#') return r;
  if (line.substr(at).starts_with("include")) {
    r.kind = Rule::kInclude;
    return r;
  }
  r.kind = Rule::kOther;
  const size_t colon = line.find(':', at);
  if (colon == std::string_view::npos) return r;
  // The events: each ends with its keysym's closing bracket, modifiers before it.
  std::string keys;
  int count = 0;
  bool open = false;
  for (size_t i = at; i < colon; ++i) {
    const char c = line[i];
    if (space(c)) continue;
    if (c == '"') return r;
    keys += c;
    if (c == '<') open = true;
    if (c == '>') {
      if (!open) return r;
      open = false;
      ++count;
      keys += '\n';
    }
  }
  if (open || count == 0 || keys.back() != '\n') return r;
  // The result: text in quotes, a keysym, or both. Text with escapes is kept as it is.
  size_t q = colon + 1;
  while (q < line.size() && space(line[q])) ++q;
  bool text_shown = true;
  if (q < line.size() && line[q] == '"') {
    const size_t end = line.find('"', q + 1);
    if (end == std::string_view::npos) return r;
    const std::string_view text = line.substr(q + 1, end - q - 1);
    if (text.find('\\') == std::string_view::npos && !text.empty()) {
      text_shown = false;
      const auto* s = reinterpret_cast<const uint8_t*>(text.data());
      for (size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const int n = utf8_next(s + i, text.size() - i, c);
        if (n == 0) {
          text_shown = true;  // not UTF-8: left to Xlib as it is
          break;
        }
        i += n;
        if (shown(c)) text_shown = true;
      }
    }
  }
  r.kind = Rule::kSequence;
  r.keys = std::move(keys);
  r.count = count;
  r.shown = text_shown;
  return r;
}

// The events of `keys` but the last: the sequence's last key but one.
std::string_view parent(const std::string& keys) {
  const size_t cut = keys.rfind('\n', keys.size() - 2);
  return std::string_view(keys).substr(0, cut == std::string::npos ? 0 : cut + 1);
}

template <typename F>
void each_line(std::string_view table, F f) {
  for (size_t at = 0; at < table.size();) {
    size_t end = table.find('\n', at);
    if (end == std::string_view::npos) end = table.size();
    f(table.substr(at, end - at));
    at = end + 1;
  }
}

constexpr const char* kLocaleRoot = "/usr/share/X11/locale";
// The memory file the trimmed table is read from, while the window opens.
int g_fd = -1;

// A small file, mapped for reading: its pages are the system's cache, given back whole when it
// is unmapped, where a copy on the heap would stay in the process after it is freed. Empty if
// it cannot be read or is not small.
class Mapped {
 public:
  explicit Mapped(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    constexpr off_t kMost = 4 << 20;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= kMost) {
      void* at = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (at != MAP_FAILED) text_ = {static_cast<const char*>(at), static_cast<size_t>(st.st_size)};
    }
    close(fd);
  }
  ~Mapped() {
    if (!text_.empty()) munmap(const_cast<char*>(text_.data()), text_.size());
  }
  Mapped(const Mapped&) = delete;
  Mapped& operator=(const Mapped&) = delete;
  std::string_view text() const { return text_; }

 private:
  std::string_view text_;
};

// The value for `key` in one of Xlib's locale lists ("key: value" or "key value" a line), or
// the key for `value` when `reverse` (compose.dir lists "file: locale").
std::string look_up(const char* file, std::string_view want, bool reverse) {
  Path path(kLocaleRoot);
  path.add("/").add(file);
  const Mapped list(path.c_str());
  std::string found;
  each_line(list.text(), [&](std::string_view line) {
    if (!found.empty() || line.empty() || line[0] == '#') return;
    size_t i = 0;
    while (i < line.size() && !space(line[i])) ++i;
    std::string_view first = line.substr(0, i);
    while (i < line.size() && space(line[i])) ++i;
    size_t j = i;
    while (j < line.size() && !space(line[j])) ++j;
    const std::string_view second = line.substr(i, j - i);
    if (first.ends_with(':')) first.remove_suffix(1);
    if (first.empty() || second.empty()) return;
    if (reverse ? second == want : first == want) found = reverse ? first : second;
  });
  return found;
}

bool shown_on_screen(char32_t c) {
  return cp437_from_unicode(c) >= 0x20;
}

bool readable(const char* dir, const char* leaf) {
  if (!dir || !*dir) return false;
  Path path(dir);
  path.add(leaf);
  return path.ok() && access(path.c_str(), R_OK) == 0;
}

}  // namespace

namespace {

// The lines of `table` that `trimmed` keeps, each handed to `put` with its line end.
template <typename Put>
void trim(std::string_view table, bool (*shown)(char32_t), Put put) {
  // The middles of the kept sequences, and the sequences whose text shows: a sequence also
  // given a result elsewhere in the table is kept, as the later one counts.
  std::set<std::string, std::less<>> middles, shown_keys;
  bool include = false;
  each_line(table, [&](std::string_view line) {
    const Rule r = parse(line, shown);
    if (r.kind == Rule::kInclude) include = true;
    if (r.kind != Rule::kSequence || !r.shown) return;
    shown_keys.insert(r.keys);
    for (size_t at = 0;
         (at = r.keys.find('\n', at)) != std::string::npos && at + 1 < r.keys.size();)
      middles.emplace(r.keys.substr(0, ++at));
  });
  if (include) {
    put(table);
    return;
  }
  each_line(table, [&](std::string_view line) {
    Rule r = parse(line, shown);
    if (r.kind == Rule::kNothing) return;
    if (r.kind == Rule::kSequence && !r.shown && r.count > 1 && middles.contains(parent(r.keys)) &&
        !shown_keys.contains(r.keys) && !middles.contains(r.keys))
      return;
    if (r.kind == Rule::kSequence && !r.shown)
      for (size_t at = 0;
           (at = r.keys.find('\n', at)) != std::string::npos && at + 1 < r.keys.size();)
        middles.emplace(r.keys.substr(0, ++at));
    put(line);
    put("\n");
  });
}

}  // namespace

std::string trimmed(std::string_view table, bool (*shown)(char32_t)) {
  std::string out;
  trim(table, shown, [&](std::string_view text) { out.append(text); });
  return out;
}

bool use_trimmed() {
  // The player's own table, or another place for the tables, is theirs to keep; where Xlib
  // keeps the table built from the file it reads, it maps that in and builds no tree.
  if (std::getenv("XCOMPOSEFILE") || std::getenv("XLOCALEDIR") || std::getenv("XCOMPOSECACHE"))
    return false;
  if (readable(home(), "/.XCompose") || readable(home(), "/.compose-cache")) return false;
  const char* locale = std::setlocale(LC_CTYPE, nullptr);
  if (!locale) return false;
  std::string name = look_up("locale.alias", locale, false);
  if (name.empty()) name = locale;
  const std::string file = look_up("compose.dir", name, true);
  if (file.empty() || file.find("..") != std::string::npos) return false;
  Path path(kLocaleRoot);
  path.add("/").add(file.c_str());
  if (!path.ok()) return false;
  const Mapped table(path.c_str());
  if (table.text().empty()) return false;
  const int fd = memfd_create("gorvel-compose", MFD_CLOEXEC);
  if (fd < 0) return false;
  // Written out as it is made, a buffer at a time: no copy of the table stays on the heap.
  char buf[16384];
  size_t used = 0;
  bool ok = true;
  trim(table.text(), shown_on_screen, [&](std::string_view text) {
    while (!text.empty()) {
      const size_t n = std::min(text.size(), sizeof buf - used);
      std::memcpy(buf + used, text.data(), n);
      used += n;
      text.remove_prefix(n);
      if (used == sizeof buf) {
        ok = ok && write_all(fd, buf, used);
        used = 0;
      }
    }
  });
  ok = ok && write_all(fd, buf, used);
  Path name_of_fd("/proc/self/fd/");
  name_of_fd.add(fd);
  if (!ok || !name_of_fd.ok() || setenv("XCOMPOSEFILE", name_of_fd.c_str(), 1) != 0) {
    close(fd);
    return false;
  }
  g_fd = fd;
  return true;
}

void restore() {
  if (g_fd < 0) return;
  unsetenv("XCOMPOSEFILE");
  close(g_fd);
  g_fd = -1;
}

}  // namespace platform::window::compose
