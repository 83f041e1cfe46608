// The scene: repeats one wedge of content around the centre, mirrored and clipped,
// folds the picture into itself through feedback passes, keeps the frame clock, has the
// music make the blocks that are due, and steps the content once per block heard. Plain
// OpenGL 1.1 + GLU; the GL context must be current from construction to destruction.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "scene/FrameMoment.h"
#include "timing/StepSchedule.h"

#include "scene/FlashGuard.h"
#include "scene/FrameProbe.h"
#include "scene/SceneState.h"
#include "listen/ListenMeters.h"
#include "scene/WedgeCanvas.h"
#include "scene/WedgeContent.h"
#include "scene/WedgeGeometry.h"

// The content the program repeats in its wedges.
std::unique_ptr<WedgeContent> defaultContent(SceneState& scene);

// Numbers the snapshots of one run, from 1; it is never reset. The writer's thread
// counts it on as each snapshot is saved.
extern std::atomic<int> snapshotCounter;

struct SceneOptions {
    // Seeds the swarm and, through it, the music; unset, the time of day does.
    std::optional<unsigned> seed;
    // False: the scene starts no music and no listening, and its caller draws it with
    // drawAt at moments of its own (a video).
    bool music = true;
};

class Kaleidoscope : public SceneState {
public:
    // Bit of draw()'s flags that allows mirrors.
    static constexpr int allowMirrors = 0x10000;
    // Side of the square feedback textures, pixels.
    static constexpr int feedbackSize = 512;

    // Seeds the random generator, builds the content, the feedback textures and starts
    // the music and the clock.
    Kaleidoscope(int width, int height, WedgeContentFactory makeContent = defaultContent,
                 const SceneOptions& options = {});
    // Stops the music, then releases the content and the feedback textures.
    ~Kaleidoscope();
    Kaleidoscope(const Kaleidoscope&) = delete;
    Kaleidoscope& operator=(const Kaleidoscope&) = delete;

    // New viewport size; a zero height is taken as 1.
    void reshape(int newWidth, int newHeight);
    // Rebuilds the wedge geometry; angles that are not above zero or not finite are ignored.
    void setAngle(float angle);
    // One whole frame, update included, into the back buffer, for the steady time
    // showNs at which it will be shown: the music makes the blocks due, and the moment
    // comes from what is heard then.
    void draw(int flags, std::int64_t showNs);
    // The same, shown as soon as it is drawn.
    void draw(int flags);
    // One whole frame at a moment the caller gives: no music, no capture, no clock read.
    void drawAt(int flags, const FrameMoment& moment);
    // The moment a frame shown at showNs stands for, live: the music's blocks made first.
    FrameMoment liveMoment(std::int64_t showNs);
    // Flash guard and content motion: every step due by the moment, then the blend.
    void update(const FrameMoment& moment);
    // One pass of every wedge copy.
    void drawWedges(bool isFinal, int pass);
    // Digits set the passes, M the mirrors, L switches between our music and listening,
    // S switches the music's sound, + and - (either keyboard) step its volume; the rest
    // goes to the content.
    void keyDown(int key);
    // Listening to whatever the desktop plays instead of making music: now, and for every
    // later scene. While listening our music rests, silent; it goes on from its state.
    void setListening(bool on);
    static bool listening();
    // Whether the next scene starts listening.
    static void listenFromStart(bool on);
    // Asks for the picture as a PNG file in the working directory. The file is written
    // from the next complete frame, just before it is shown.
    void saveSnapshot();
    // Reads the asked-for snapshot from the back buffer and hands it to the writer, which
    // saves it in the background; call before the buffer swap.
    void writePendingSnapshot();
    // Waits up to bound for the snapshots handed over to be saved (or to have failed);
    // true when they are.
    static bool waitForSnapshots(std::chrono::milliseconds bound);
    // The end of the run: the same, and what is not saved within the bound is given up
    // with one line, no part of it left behind.
    static bool finishSnapshots(std::chrono::milliseconds bound);
    // Shows the flash guard the picture in the back buffer; call once a frame, after
    // draw() and before anything is drawn over the picture.
    void guardFrame();
    const FlashGuard& flashGuard() const { return flashGuard_; }
    // Steps the content has taken, all scenes of the run together.
    static long stepsTaken();
    void startClock();
    void updateClock();

    WedgeGeometry ms;
    std::unique_ptr<WedgeContent> swarm;
    bool mirrorsThisFrame = true;
    bool mirrorsOff = false;
    int passes = 1;  // 1..10
    unsigned feedbackTextures[2] = {0, 0};
    // Flat content is drawn once a frame and its picture placed in every copy; false:
    // every copy draws the content itself, the plain way the picture is defined by.
    bool drawWedgeOnce = true;
    const WedgeCanvas& wedgeCanvas() const { return canvas_; }

private:
    void loadProjection();
    bool music_ = true;
    // Which steps are due, and the scene time of the next one.
    StepSchedule steps_;
    double stepSeconds_ = 0.0;
    // While listening: the meters from the capture, and when listening began, from which
    // its steps count on the steady clock.
    std::unique_ptr<ListenMeters> listen_;
    std::int64_t listenSinceNs_ = 0;
    // Between the meters and the swarm, in every mode.
    FlashGuard flashGuard_;
    FrameProbe probe_;
    void drawContent(int pass);
    // Pass 0's content into the canvas, for a viewport of that size; false when the
    // copies must draw it themselves.
    bool drawCanvas(int viewportWidth, int viewportHeight);
    // Whether the placed copies of this pass go over black, and may replace it.
    bool placesOverBlack(bool isFinal) const;
    WedgeCanvas canvas_;
    bool canvasReady_ = false;
};
