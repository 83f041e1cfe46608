// What H shows over the picture, the table of keys and mouse, and the one-line note, in
// the overlay's font. Drawn after the snapshot is taken, so snapshots never hold them.
#pragma once
#include <string>
#include <vector>

#include "app/BitmapFont.h"

struct KeyRow {
    const char* keys;
    const char* effect;
};

// The table's rows, in the order shown.
const std::vector<KeyRow>& keyTableRows();
// The table on a darkened box in the middle of the picture; nothing without glyphs.
void drawKeyTable(const BitmapFont& font);
// One line near the top left, above where the statistics stand.
void drawNote(const BitmapFont& font, const std::string& text);
