// The font of every text the engine draws: the installed Chinese font (WenQuanYi Micro Hei), or
// OpenSceneGraph's own when it is missing.
#pragma once

#include <osgText/Font>
#include <osgText/Text>

osgText::Font* EngineFont();
// A text in the engine's font, sized in pixels on the screen.
osgText::Text* MakeScreenText(float pixels, const osg::Vec4& colour);
