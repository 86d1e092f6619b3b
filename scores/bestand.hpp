#pragma once
// The score file as bytes: its records read into a list and a list written into them, and the
// scrambling of the names. Plain functions of their arguments, so the program's start can list
// the scores with the game's own reading.

#include <cstdint>

#include "game/gorvel.hpp"

namespace game {

constexpr int16 kPlaatsen = 40;
// Shown at the cursor while the game waits for a list that another game is writing.
constexpr const char kLijstBezet[] = "Even wachten, de lijst is bezet...";
constexpr int kNaamVeld = 13;  // the name field of a record, filled out with spaces
constexpr int kRecord = kNaamVeld + 2;
// Every byte of a record may stand on disk as two (0x0D 0x0A for each 0x0A), so this holds the
// whole of a full list; reading never needs a byte beyond it.
constexpr int kBestandMax = kPlaatsen * kRecord * 2;

// Reads the `n` bytes of a score file at `buf` into `lijst` (room for 40 entries): at most 40
// entries, up to the first one that scores higher than the one before it, with their names
// still scrambled. Returns the number of entries.
int16 lees_lijst(const uint8_t* buf, int n, int16 Deler, Naam* lijst);

// Writes the first `nnamen` entries of `lijst` as a score file into `buf` (room for
// kBestandMax bytes); returns its length.
int schrijf_lijst(const Naam* lijst, int16 nnamen, int16 Deler, uint8_t* buf);

// Whether `Score` enters a list of `nnamen` entries (`bestaat` false: there is no file yet).
bool komt_erin(int16 Score, bool bestaat, int16 nnamen, const Naam* lijst);

// A typed name (code page 437) as the list can hold it, bytes 0x20 to 0x7E only: each letter
// becomes its nearest ASCII letters (Zoë → Zoe, Müller → Muller, ß → ss, æ → ae), a letter or
// sign with no ASCII form and a control byte are dropped, and the whole stays within the name
// field (kNaamVeld - 1 bytes and the terminating zero).
void naam_in_ascii(char* naam);

// Scrambles a name, up to its terminating zero, or unscrambles it again.
void codeer_naam(char* naam);

}  // namespace game
