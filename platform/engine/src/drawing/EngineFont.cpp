/*
 * Loads the engine's single shared font once, taking the first listed font file that exists and
 * reads. It falls back to the library's default font. Screen texts are made in it.
 */
#include "drawing/EngineFont.h"

#include <osgDB/FileUtils>
#include <osgText/Font>

#include <mutex>

namespace {

const char* const kFontFiles[] = {
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    "/usr/share/fonts/wqy-microhei/wqy-microhei.ttc",
};

} // namespace

osgText::Font* EngineFont()
{
    static osg::ref_ptr<osgText::Font> font;
    static std::once_flag once;
    // call_once makes concurrent first calls load the font only once; the static ref_ptr then
    // keeps it for the program's life.
    std::call_once(once, [] {
        for (const char* file : kFontFiles) {
            // When a file exists but fails to read, the loop goes on to the next one.
            if (osgDB::fileExists(file) && (font = osgText::readRefFontFile(file)))
                return;
        }
        font = osgText::Font::getDefaultFont();
    });
    return font.get();
}

osgText::Text* MakeScreenText(float pixels, const osg::Vec4& colour)
{
    osg::ref_ptr<osgText::Text> text = new osgText::Text;
    // Drawn without the text shaders, like everything else the engine draws.
    text->setShaderTechnique(osgText::NO_TEXT_SHADER);
    text->setFont(EngineFont());
    text->setCharacterSize(pixels);
    text->setColor(colour);
    text->setDataVariance(osg::Object::DYNAMIC);
    // The text is handed back with no owner, so the caller must hold it.
    return text.release();
}
