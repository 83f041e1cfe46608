/*
 * Draws the table of keys and the short note over the finished picture. Both functions enter the
 * overlay space, save the GL state they change, draw through drawText and then undo these steps in
 * reverse order, so the scene's state is as before. The table's rows come from one shared list,
 * and its backdrop grows with their number.
 */
#include "app/KeysOverlay.h"

#include <GL/gl.h>

namespace {

// Places in the 640 by 480 overlay space.
constexpr float keysX = 170.0f;
constexpr float effectsX = 255.0f;
constexpr float firstRowY = 135.0f;
constexpr float rowHeight = 14.0f;
constexpr float noteX = 50.0f;
constexpr float noteY = 45.0f;

}  // namespace

// The list is built on the first call and lives until the program ends, so the reference stays
// valid. It only describes the keys, so a change to what a key does must be repeated here.
const std::vector<KeyRow>& keyTableRows()
{
    static const std::vector<KeyRow> rows = {
        {"H", "these keys; H or Escape hides them"},
        {"Escape", "quit"},
        {"F1", "full screen or a window"},
        {"P", "snapshot (PNG)"},
        {"R", "record the music (FLAC)"},
        {"T", "statistics"},
        {"M", "mirrors on or off"},
        {"0 - 9", "one to ten passes"},
        {"Left, Right", "shrink or grow the feedback"},
        {"Up", "kick the rotation"},
        {"Down", "respawn the swarm"},
        {"G", "reflection glide on or off"},
        {"S", "sound off or on"},
        {"L", "listen to the desktop, or our music"},
        {"+ -", "music volume"},
        {"mouse across", "number of reflections"},
        {"mouse down", "kick the rotation"},
    };
    return rows;
}

void drawKeyTable(const BitmapFont& font)
{
    if (!font.hasGlyphs)
        return;
    const auto& rows = keyTableRows();
    beginOverlay2D();
    // Covers the switches, the blend function and the colour changed below.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    // With lighting on, the text would take its colour from the material, not from glColor.
    glDisable(GL_LIGHTING);
    // The overlay's downward y reverses the winding of the rectangle, so culling could remove it.
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    // Dark enough behind the text to read it over the brightest picture.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.0f, 0.0f, 0.0f, 0.8f);
    // With 17 rows the backdrop runs from 107 to 373, and the baselines from 135 to 359.
    glRectf(keysX - 20.0f, firstRowY - 2.0f * rowHeight, 500.0f,
            firstRowY + rowHeight * static_cast<float>(rows.size()));
    glDisable(GL_BLEND);
    float y = firstRowY;
    for (const KeyRow& row : rows) {
        drawText(font, keysX, y, row.keys);
        drawText(font, effectsX, y, row.effect);
        y += rowHeight;
    }
    glPopAttrib();
    endOverlay2D();
}

void drawNote(const BitmapFont& font, const std::string& text)
{
    // An empty text means there is no note to show, so no state is touched.
    if (text.empty())
        return;
    beginOverlay2D();
    // The switches are enough here, since drawText restores the colour itself.
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    drawText(font, noteX, noteY, text.c_str());
    glPopAttrib();
    endOverlay2D();
}
