// The swarm of sixty buttons that fills the kaleidoscope's wedge: motion with the music,
// the modes that choose the buttons' pictures, steering by mouse and keys, and the glide
// of the reflection count to an even number. Drawing lives in SwarmDrawing.cpp.
#pragma once
#include <memory>
#include <vector>

#include "scene/ButtonSprite.h"
#include "scene/MaskedImage.h"
#include "scene/SceneState.h"
#include "scene/WedgeContent.h"

class ButtonSwarm : public WedgeContent {
public:
    static constexpr int spriteCount = 60;

    // The one swarm that exists; set by the constructor, cleared by the destructor.
    static ButtonSwarm* current;

    std::vector<ButtonSprite> sprites;  // index order is the order of every loop
    SceneState& scene;
    float spinRate = 0.0f;    // radians per frame by which the whole swarm turns
    float ss = 2.4f;          // half-width of the feedback quad
    float lastSs = 2.4f;      // ss at the step before, for the frames in between
    int modeStep = 0;         // cycle completions in the current mode
    int modeLength = 0;       // completions after which the next mode starts
    bool sameCell;            // renewed sprites all take swarmCell
    int swarmCell = 0;
    int nbrCells = 32;
    int targetRef = 8;        // even reflection count to glide to
    float refSpeed = 0.0f;    // glide speed, reflections per frame
    bool snapRef = true;      // whether the glide runs
    MaskedImage atlas;
    MaskedImage logo;
    // The sprites' quads of the frame being drawn, built once for all its wedge copies.
    std::vector<float> quads;
    // How far those quads reach from the centre; 0 when one leaves the plane z = 1.
    float quadsReach = 0.0f;

    explicit ButtonSwarm(SceneState& owner);
    ~ButtonSwarm() override;
    ButtonSwarm(const ButtonSwarm&) = delete;
    ButtonSwarm& operator=(const ButtonSwarm&) = delete;

    void init() override;
    void update() override;
    void snap() override;
    void beginDraw(bool isFinal, int pass) override;
    void drawSprites() override;
    void drawFeedback(unsigned texture) override;
    float flatReach() const override;
    Underlay finalUnderlay() const override;
    void endDraw() override;
    bool allowsMirrors() const override;
    void handleKey(int key) override;
    void steer(float x, float y) override;

    // The frame's quads of every sprite, from the meters and the scene's stepBlend.
    void buildQuads();
    // The sixty sprites with all vectors zero; init's first step.
    void createSprites();
    void spawnAll();
    void startMode(float seconds);
    void advanceMode();

    // Meter k of the scene's current block; 0 before the music has set one.
    double meter(int k) const;
    // All five; silence before the music has set them.
    const LevelMeters& meters() const;
    // Uniform in [0, 1], both ends included, from the process-wide 15-bit source.
    static float rnd();
    // 0..nbrCells; nbrCells itself when rnd is exactly 1 (shows cell 0 by wrapping).
    int randomCell() const;
};

std::unique_ptr<WedgeContent> makeButtonSwarm(SceneState& scene);
