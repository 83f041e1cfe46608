// The kaleidoscope view: construction order, frame order, wedge copies and feedback
// passes. The content and the music are reached only through their operations.
#include "scene/Kaleidoscope.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "common/Random.h"
#include "common/StderrLines.h"
#include "common/VirtualKeys.h"
#include "scene/ButtonSwarm.h"
#include "scene/FrameClock.h"
#include "sound/MusicGenerator.h"
#include "soundserver/SharedClock.h"

namespace {

bool listenMode = false;
long stepCount = 0;
// One step is one block of heard sound.
constexpr double blockSeconds = MusicGenerator::blockFrames / 22050.0;
constexpr double blockNs = blockSeconds * 1e9;
// The camera on the z axis, and the plane the content lies in.
constexpr double eyeDistance = 5.5;
constexpr double contentZ = 1.0;

}  // namespace

long Kaleidoscope::stepsTaken()
{
    return stepCount;
}

std::unique_ptr<WedgeContent> defaultContent(SceneState& scene)
{
    return makeButtonSwarm(scene);
}

Kaleidoscope::Kaleidoscope(int width, int height, WedgeContentFactory makeContent,
                           const SceneOptions& options)
    : music_(options.music)
{
    seedRandom(options.seed ? *options.seed : static_cast<unsigned>(std::time(nullptr) % 256));
    random15();

    passes = 1;
    this->width = width;
    this->height = height > 0 ? height : 1;
    mirrorsOff = false;
    nbrReflections = 10.0f;
    requestedAngle = 36.0f;
    setAngle(36.0f);

    glViewport(0, 0, this->width, this->height);
    loadProjection();

    mirrorsThisFrame = true;
    // The content reads the clock while it spawns; a later scene continues the time line.
    if (FrameClock::process().started())
        updateClock();
    else
        now = 0.0f;

    swarm = makeContent(*this);
    swarm->init();
    swarm->snap();
    stepSeconds_ = now;

    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);

    glGenTextures(2, feedbackTextures);
    const std::vector<unsigned char> black(feedbackSize * feedbackSize * 4, 0);
    for (GLuint texture : feedbackTextures) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, 4, feedbackSize, feedbackSize, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, black.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    glBindTexture(GL_TEXTURE_2D, 0);

    if (!music_) {
    } else if (listenMode) {
        listenMode = false;
        setListening(true);
    } else {
        MusicGenerator::start(levelMeters);
    }
    startClock();
}

Kaleidoscope::~Kaleidoscope()
{
    listen_.reset();
    MusicGenerator::stop();
    swarm.reset();
    // Tests and mode switches build many scenes in one context; do not leave textures behind.
    glDeleteTextures(2, feedbackTextures);
}

void Kaleidoscope::loadProjection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(90.0, static_cast<double>(width) / height, 1.0, 20.0);
    glMatrixMode(GL_MODELVIEW);
}

void Kaleidoscope::reshape(int newWidth, int newHeight)
{
    width = newWidth;
    height = newHeight > 0 ? newHeight : 1;
    glViewport(0, 0, width, height);
    loadProjection();
}

void Kaleidoscope::setAngle(float angle)
{
    // A zero or negative angle would divide by zero below and leave no wedge to draw; an
    // infinite one leaves no copy but the logo.
    if (!(angle > 0.0f) || !std::isfinite(angle))
        return;
    requestedAngle = angle;
    nbrReflections = 360.0f / angle;
    // Set outright, not by a step: nothing to glide from.
    previousReflections = nbrReflections;
    shownAngle = angle;
    ms.rebuild(angle);
}

void Kaleidoscope::startClock()
{
    if (FrameClock::process().started())
        return;
    FrameClock::process().start();
    now = 0.0f;
}

void Kaleidoscope::updateClock()
{
    now = FrameClock::process().seconds();
}

FrameMoment Kaleidoscope::liveMoment(std::int64_t showNs)
{
    FrameMoment m;
    // The clock as it will read when the frame is shown.
    const std::int64_t ahead = showNs - steadyNowNs();
    m.now = FrameClock::process().seconds() + 0.001 * std::floor(ahead * 1e-6);
    if (listen_) {
        m.meters = listen_->at(showNs);
        m.heardBlocks = static_cast<double>(showNs - listenSinceNs_) / blockNs;
        // A capture's reading is known only as it is heard: each step takes the latest.
        const LevelMeters* reading = m.meters;
        m.stepMeters = [reading](long) { return reading; };
    } else if (music_) {
        // Never waits: the music is queued far enough ahead to ride out a slow frame.
        MusicGenerator::renderBlocksDueNow(levelMeters);
        m.meters = MusicGenerator::heardMeters(showNs);
        m.heardBlocks = MusicGenerator::heardBlocks(showNs);
        m.stepMeters = [](long step) {
            return MusicGenerator::metersAtFrame(MusicGenerator::preRollFrames +
                                                 static_cast<double>(step) * MusicGenerator::blockFrames);
        };
    }
    return m;
}

void Kaleidoscope::update(const FrameMoment& moment)
{
    const auto frameNow = static_cast<float>(moment.now);
    const LevelMeters* shown = flashGuard_.apply(moment.meters, moment.now);
    const StepSchedule::Plan plan = steps_.plan(moment.heardBlocks);
    // Steps the swarm did not take (a new clock, a long stall) leave its time behind.
    if (plan.skipped)
        stepSeconds_ = std::max(stepSeconds_, static_cast<double>(frameNow));
    for (int i = 0; i < plan.count; ++i) {
        const long step = plan.first + i;
        levelMeters = moment.stepMeters ? moment.stepMeters(step) : nullptr;
        now = static_cast<float>(stepSeconds_);
        previousReflections = nbrReflections;
        swarm->update();
        // What the wedge's rebuild does to the count after every step.
        nbrReflections = 360.0f / requestedAngle;
        stepSeconds_ += blockSeconds;
        ++stepCount;
    }
    stepBlend = static_cast<float>(plan.blend);
    now = frameNow;
    levelMeters = shown;
    const float reflections = previousReflections + stepBlend * (nbrReflections - previousReflections);
    shownAngle = reflections > 0.0f ? 360.0f / reflections : requestedAngle;
}

void Kaleidoscope::guardFrame()
{
    if (probe_.readQueued(0, 0, width, height, now))
        flashGuard_.shown(probe_.rgb(), probe_.width(), probe_.height(), probe_.stamp());
}

void Kaleidoscope::draw(int flags)
{
    draw(flags, steadyNowNs());
}

void Kaleidoscope::draw(int flags, std::int64_t showNs)
{
    drawAt(flags, liveMoment(showNs));
}

void Kaleidoscope::drawAt(int flags, const FrameMoment& moment)
{
    mirrorsThisFrame = (flags & allowMirrors) && swarm->allowsMirrors() && !mirrorsOff;

    glDrawBuffer(GL_BACK);
    // The picture is layered by drawing order alone. With the depth test off, whatever
    // the content does, the depth buffer never needs clearing: only colour is cleared.
    glDisable(GL_DEPTH_TEST);
    glLoadIdentity();
    gluLookAt(0.0, 0.0, eyeDistance, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);

    update(moment);
    if (shownAngle > 0.0f && std::isfinite(shownAngle))
        ms.rebuild(shownAngle);

    // The capture viewport has the window's aspect at a height of 512, so the projection
    // stays valid; its centred square is what the next pass shows.
    const int c = width * feedbackSize / height;
    const int x0 = (c - feedbackSize) / 2;
    // Before the frame's clear: a software renderer would otherwise fill the whole frame
    // once for the clear and again for the copies.
    canvasReady_ = drawWedgeOnce && mirrorsThisFrame &&
                   (passes > 1 ? drawCanvas(c, feedbackSize) : drawCanvas(width, height));
    glClear(GL_COLOR_BUFFER_BIT);
    // Only the square that is copied is drawn and cleared: the rest of the frame stays as
    // the first clear left it, and a software renderer is spared most of its pixels.
    if (passes > 1) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(x0, 0, feedbackSize, feedbackSize);
    }
    for (int i = 0; i <= passes - 2; ++i) {
        glViewport(0, 0, c, feedbackSize);
        drawWedges(false, i);
        glBindTexture(GL_TEXTURE_2D, feedbackTextures[i % 2]);
        glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, x0, 0, feedbackSize, feedbackSize, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);

    glViewport(0, 0, width, height);
    drawWedges(true, passes - 1);
    glFlush();
}

bool Kaleidoscope::drawCanvas(int viewportWidth, int viewportHeight)
{
    // Content that was not flat last frame is not asked to prepare a pass for nothing.
    if (!(swarm->flatReach() > 0.0f))
        return false;
    swarm->beginDraw(false, 0);
    const float reach = swarm->flatReach();
    // The content's plane as the projection shows it: a 90 degree field at its distance.
    const float pixelsPerUnit = static_cast<float>(viewportHeight / (2.0 * (eyeDistance - contentZ)));
    // Nothing beyond the viewport's corners is seen.
    const float corner = 0.5f * std::hypot(static_cast<float>(viewportWidth), static_cast<float>(viewportHeight)) /
                         pixelsPerUnit;
    const bool drawn = reach > 0.0f && canvas_.begin(ms, std::min(reach, corner), pixelsPerUnit);
    if (drawn) {
        swarm->drawSprites();
        canvas_.end();
    }
    swarm->endDraw();
    return drawn;
}

void Kaleidoscope::drawContent(int pass)
{
    if (pass == 0)
        swarm->drawSprites();
    else
        swarm->drawFeedback(feedbackTextures[(pass - 1) % 2]);
}

bool Kaleidoscope::placesOverBlack(bool isFinal) const
{
    // A capture is cleared black and holds no logo.
    if (!isFinal)
        return true;
    // In the final pass the logo is drawn first; the copies replace what is under them
    // only while they stay clear of it, as the eye sees it in their plane, by two pixels.
    // A logo that may lie anywhere (nearest 0) has no clearance; one at or behind the
    // eye is not seen.
    const WedgeContent::Underlay logo = swarm->finalUnderlay();
    const double pixelsPerUnit = height / (2.0 * (eyeDistance - contentZ));
    const double clearance = logo.nearest * (eyeDistance - contentZ) / (eyeDistance - logo.z);
    return canvas_.placedReach() < clearance - 2.0 / pixelsPerUnit;
}

void Kaleidoscope::drawWedges(bool isFinal, int pass)
{
    glPushMatrix();

    if (!mirrorsThisFrame && pass == passes - 1) {
        glColor3f(1.0f, 0.0f, 0.0f);
        glBegin(GL_LINE_LOOP);
        glVertex2f(ms.apex.x, ms.apex.y);
        glVertex2f(ms.rimStart.x, ms.rimStart.y);
        glVertex2f(ms.rimEnd.x, ms.rimEnd.y);
        glEnd();
    }

    swarm->beginDraw(isFinal, pass);

    const bool clipped = swarm->allowsMirrors() && mirrorsThisFrame;
    if (clipped) {
        glEnable(GL_CLIP_PLANE0);
        glEnable(GL_CLIP_PLANE1);
    }
    const bool placing = canvasReady_ && clipped && pass == 0;
    const bool overBlack = placing && placesOverBlack(isFinal);
    const auto drawCopy = [&](int p) {
        if (placing)
            canvas_.place(overBlack);
        else
            drawContent(p);
    };

    for (int i = 0; i < ms.nbrRef; i += 2) {
        glPushMatrix();
        glRotatef(i * ms.angle, 0.0f, 0.0f, 1.0f);
        glFrontFace(GL_CCW);

        if (i + 1 < ms.nbrRef) {
            const auto& planes = (i + 2 == ms.nbrRef && ms.isPartial) ? ms.partialPlanes : ms.wedgePlanes;
            glClipPlane(GL_CLIP_PLANE0, planes[0]);
            glClipPlane(GL_CLIP_PLANE1, planes[1]);
            drawCopy(pass);
        }

        if (!mirrorsThisFrame) {
            glPopMatrix();
            break;
        }

        // Mirroring flips the winding, so the culled faces stay the same ones.
        glScalef(-1.0f, 1.0f, 1.0f);
        glFrontFace(GL_CW);
        const auto& planes = (i + 1 == ms.nbrRef && ms.isPartial) ? ms.partialPlanes : ms.wedgePlanes;
        glClipPlane(GL_CLIP_PLANE0, planes[0]);
        glClipPlane(GL_CLIP_PLANE1, planes[1]);
        drawCopy(pass);

        glPopMatrix();
    }

    if (placing)
        canvas_.endPlacing();
    glDisable(GL_CLIP_PLANE0);
    glDisable(GL_CLIP_PLANE1);
    glDisable(GL_CLIP_PLANE2);
    glFrontFace(GL_CCW);
    glPopMatrix();

    swarm->endDraw();
}

void Kaleidoscope::keyDown(int key)
{
    if (key >= '0' && key <= '9') {
        passes = key - '0' + 1;
    } else if (key == 'M') {
        mirrorsOff = !mirrorsOff;
    } else if (key == 'L') {
        setListening(!listenMode);
    } else if (key == 'S') {
        const bool on = !MusicGenerator::soundOn();
        MusicGenerator::setSoundOn(on);
        sayOnStderr(on ? "Prismoth: sound on." : "Prismoth: sound off; the music plays on silently.");
    } else if (key == vk::oemPlus || key == vk::add || key == vk::oemMinus || key == vk::subtract) {
        const double step = key == vk::oemPlus || key == vk::add ? MusicGenerator::volumeStepDb
                                                                 : -MusicGenerator::volumeStepDb;
        MusicGenerator::setVolumeDb(MusicGenerator::volumeDb() + step);
        const double db = MusicGenerator::volumeDb();
        const char* end = db == MusicGenerator::maxVolumeDb   ? ", the most"
                          : db == MusicGenerator::minVolumeDb ? ", the least"
                          : db == 0.0                         ? ", as mixed"
                                                              : "";
        if (db == 0.0)
            sayOnStderrf("Prismoth: music volume 0 dB%s.", end);
        else
            sayOnStderrf("Prismoth: music volume %+.3g dB%s.", db, end);
    } else {
        swarm->handleKey(key);
    }
}

void Kaleidoscope::setListening(bool on)
{
    if (on == listenMode)
        return;
    listenMode = on;
    // The steps count on another clock from here on.
    steps_.restart();
    if (on) {
        // Our music rests, keeping its state, as across a switch of windows.
        MusicGenerator::stop();
        listen_ = std::make_unique<ListenMeters>();
        listenSinceNs_ = steadyNowNs();
        levelMeters = listen_->at(listenSinceNs_);
    } else {
        listen_.reset();
        sayOnStderr("Prismoth: playing our own music again.");
        MusicGenerator::start(levelMeters);
    }
}

bool Kaleidoscope::listening()
{
    return listenMode;
}

void Kaleidoscope::listenFromStart(bool on)
{
    listenMode = on;
}
