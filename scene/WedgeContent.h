// What the kaleidoscope asks of the content it repeats around the centre: the button
// swarm in the program, a recording stand-in in tests.
#pragma once
#include <memory>

struct SceneState;

class WedgeContent {
public:
    virtual ~WedgeContent() = default;

    // Loads textures and spawns; the GL context is current and the clock is valid.
    virtual void init() = 0;
    // One step of motion, once per block of heard sound; the frames between two steps are
    // drawn part-way between them (the scene's stepBlend).
    virtual void update() = 0;
    // Nothing blends from before the latest step: after a jump, a new scene.
    virtual void snap() {}
    // Sets the state for a pass and pushes one modelview matrix (the logo too, if final).
    virtual void beginDraw(bool isFinal, int pass) = 0;
    // Pass 0's content.
    virtual void drawSprites() = 0;
    // Later passes' content: the previous pass's picture.
    virtual void drawFeedback(unsigned texture) = 0;
    // How far from the centre pass 0's content reaches, as beginDraw last prepared it,
    // when all of it lies flat in the plane z = 1 and looks the same in every copy: the
    // scene may then draw it once and place its picture in each copy. 0: every copy
    // draws it itself.
    virtual float flatReach() const { return 0.0f; }
    // What beginDraw draws under the final pass's copies (the logo): how near the centre
    // it comes in its own plane z. Placed copies that stay clear of it may replace what
    // is under them instead of blending over it. A `nearest` of 0: it may lie anywhere.
    struct Underlay {
        float nearest = 0.0f;
        float z = 0.0f;
    };
    virtual Underlay finalUnderlay() const { return {}; }
    // Pops the matrix of beginDraw; blending and texturing off.
    virtual void endDraw() = 0;
    virtual bool allowsMirrors() const = 0;
    // Keys the scene does not take, by virtual-key code.
    virtual void handleKey(int key) = 0;
    // Pointer position divided by the desktop size.
    virtual void steer(float x, float y) = 0;
};

using WedgeContentFactory = std::unique_ptr<WedgeContent> (*)(SceneState& scene);
