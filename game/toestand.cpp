/*
 * Moves the values one game hands the next between a Gorvel, a Toestand and a line of text, and
 * folds a round's state into one checksum. Copying, writing and reading all go through `elk`, with
 * the random state handled after it as a ninth value, so a field added there is carried by each of
 * them. `lees` fills a local Toestand and passes it on only once `mogelijk` agrees; `zet` makes no
 * such check itself.
 */
#include "game/toestand.hpp"

#include <charconv>
#include <cstdio>
#include <limits>

namespace game {

namespace {

// FNV-1a, 32 bits.
uint32_t fnv(const uint8_t* p, size_t n, uint32_t h) {
  for (size_t k = 0; k < n; ++k) h = (h ^ p[k]) * 16777619u;
  return h;
}

uint32_t fnv(int32 v, uint32_t h) {
  const auto u = static_cast<uint32_t>(v);
  const uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                        static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
  return fnv(b, 4, h);
}

// Reads a whole word as a number into `out`; false when it is none. A number beyond T's range
// clears `binnen`.
template <class T>
bool getal(std::string_view w, T& out, bool& binnen) {
  int64_t v = 0;
  auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  // from_chars takes no leading blank or plus sign, and the end test turns down "12x". A number
  // too long for 64 bits counts as none, but 40000 for an int16 only clears `binnen`, and `lees`
  // refuses it at the end.
  if (ec != std::errc() || end != w.data() + w.size()) return false;
  if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) binnen = false;
  out = static_cast<T>(v);
  return true;
}

}  // namespace

Toestand Toestand::van(const Gorvel& g) {
  Toestand t;
  elk(t, g, [](const char*, auto& mijn, const auto& zijn) { mijn = zijn; });
  t.rand = g.pc.rand_state();
  return t;
}

bool Toestand::mogelijk() const {
  return Nx >= 2 && Nx <= kMaxX && Nx % 2 == 0 && Ny >= 2 && Ny <= kMaxY && Ny % 2 == 0 &&
         (Deel == 6 || Deel == 8) && (Eigen == 0 || Eigen == 1) && Nm == Nx * Ny / Deel &&
         Ndx >= 0 && Ndx <= Nx / 2 && Ndy >= 0 && Ndy <= Ny / 2;
}

void Toestand::zet(Gorvel& g) const {
  elk(g, *this, [](const char*, auto& mijn, const auto& zijn) { mijn = zijn; });
  g.Dood = 1;  // as after a lost game: the next one begins at the menu
  g.pc.srand(rand);
}

void Toestand::schrijf(char* out, int size) const {
  int at = 0;
  auto deel = [&](const char* naam, long long v) {
    // snprintf returns the length it wanted, so `at` may pass `size` once the text is cut; this
    // test then keeps `size - at` from going negative.
    if (at < size)
      at += std::snprintf(out + at, static_cast<size_t>(size - at), "%s%s=%lld", at ? " " : "",
                          naam, v);
  };
  elk(*this, *this, [&](const char* naam, const auto& v, const auto&) { deel(naam, v); });
  deel("rand", rand);
}

Toestand::Fout Toestand::lees(std::string_view text, Toestand& out, std::string_view& woord) {
  bool gezien[16] = {};
  bool binnen = true;
  Toestand t;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    woord = text.substr(at, end - at);
    at = end + 1;
    if (woord.empty()) continue;
    const size_t eq = woord.find('=');
    const std::string_view naam = woord.substr(0, eq), getal_tekst = woord.substr(eq + 1);
    int k = 0, gevonden = -1;
    bool goed = false;
    auto probeer = [&](const char* n, auto& v) {
      if (gevonden < 0 && naam == n) {
        gevonden = k;
        goed = getal(getal_tekst, v, binnen);
      }
      ++k;
    };
    elk(t, t, [&](const char* n, auto& v, auto&) { probeer(n, v); });
    probeer("rand", t.rand);
    // A name given twice counts as unknown too. The missing '=' is tested before `goed`, so a bare
    // "Nx" gives kOnbekend, not kGeenGetal.
    if (eq == std::string_view::npos || gevonden < 0 || gezien[gevonden]) return Fout::kOnbekend;
    if (!goed) return Fout::kGeenGetal;
    gezien[gevonden] = true;
  }
  int k = 0;
  woord = {};
  auto kijk = [&](const char* n) {
    // `k` must count the names in the same order as `probeer` did; the first one not seen is
    // reported.
    if (woord.empty() && !gezien[k]) woord = n;
    ++k;
  };
  elk(t, t, [&](const char* n, auto&, auto&) { kijk(n); });
  kijk("rand");
  if (!woord.empty()) return Fout::kOntbreekt;
  if (!binnen || !t.mogelijk()) return Fout::kOnmogelijk;
  out = t;
  return Fout::kGeen;
}

uint32_t controle(const Gorvel& g) {
  uint32_t h = 2166136261u;
  for (int32 v : {int32{g.Nx}, int32{g.Ny}, int32{g.Nm}}) h = fnv(v, h);
  // Only the first Ny bytes of a column are in play: what an earlier, larger field left beyond
  // them must not change the sum.
  for (int a = 0; a < g.Nx; ++a) h = fnv(g.veld[a], static_cast<size_t>(g.Ny), h);
  for (int32 v : {int32{g.nv}, int32{g.nm}, int32{g.np}, g.klok, g.over, g.vorig, int32{g.Dood},
                  int32{g.x}, int32{g.y}, int32{g.dx}, int32{g.dy}, int32{g.Ndx}, int32{g.Ndy}})
    h = fnv(v, h);
  return h;
}

}  // namespace game
