#pragma once
// Score files as bytes, for building the lists a test starts from and reading back the ones
// the game wrote.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace test {

using Bytes = std::vector<uint8_t>;

// A printable name as the file holds it: each byte but the space XOR 0xB7 (the fixture of
// the file format pins this).
inline std::string scrambled(const std::string& name) {
  std::string s = name;
  for (char& c : s)
    if (c != ' ') c = static_cast<char>(static_cast<uint8_t>(c) ^ 0xB7);
  return s;
}

// One record: the 13-byte name field, then the score high byte first, each 0x0A as 0x0D 0x0A.
inline void add_record(Bytes& out, const std::string& name, int points) {
  std::string field = scrambled(name);
  field.resize(13, ' ');
  auto put = [&](uint8_t c) {
    if (c == 0x0A) out.push_back(0x0D);
    out.push_back(c);
  };
  for (char c : field) put(static_cast<uint8_t>(c));
  put(static_cast<uint8_t>((points >> 8) & 0xFF));
  put(static_cast<uint8_t>(points & 0xFF));
}

inline Bytes list_file(const std::vector<std::pair<std::string, int>>& entries) {
  Bytes out;
  for (const auto& [name, points] : entries) add_record(out, name, points);
  return out;
}

// A full list of 40 with the scores `top`, `top` - 1, ... and names "Speler 1", "Speler 2", ...
inline std::vector<std::pair<std::string, int>> full_list(int top) {
  std::vector<std::pair<std::string, int>> l;
  for (int k = 0; k < 40; ++k) l.emplace_back("Speler " + std::to_string(k + 1), top - k);
  return l;
}

}  // namespace test
