// A simple coloured figure that fills the wedge until the button swarm takes its place:
// asymmetric, so mirrored copies are told from direct ones, and turning with the clock.
#pragma once
#include <memory>

#include "scene/WedgeContent.h"

std::unique_ptr<WedgeContent> makeTestFigure(SceneState& scene);
