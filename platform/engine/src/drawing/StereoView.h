// Stereo drawing through OpenSceneGraph's display settings: which picture each eye gets, how far
// apart the eyes are and at what distance the two pictures meet.
#pragma once

namespace osgViewer { class Viewer; }

struct StereoSettings
{
    int mode = 11;             // 0 anaglyph, 1 quad buffer, 2 side by side, 3 above and below; else none
    int parallax = 0;          // 0 negative (the scene stands out of the screen), 1 positive (behind it)
    double separation = 0.065; // metres between the eyes
};

// Sets the viewer up for the settings; targetDistance is the eye's distance to what it looks at,
// which scales the separation to the globe. Quad buffer stereo needs a window with a stereo
// visual: without one the view stays mono. True when the way of drawing changed: the frame after
// such a change is drawn with the render stages of the one before, so one more is needed.
bool ApplyStereo(osgViewer::Viewer& viewer, const StereoSettings& settings, double targetDistance);
