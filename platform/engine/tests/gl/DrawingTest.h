// What the drawing tests share: a small off-screen view, frames read back, colour classes and
// counts of pixels of a class in a region.
#pragma once

#include <engine/SceneControl.h>

#include <testdata/LoadedFiles.h>
#include <testdata/RequireDisplay.h>

#include <osg/NodeVisitor>
#include <osg/PagedLOD>
#include <osg/ProxyNode>

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

inline bool IsSpace(const QColor& c)
{
    return c.red() < 20 && c.green() < 20 && c.blue() < 30;
}

// The globe (whatever of the Earth shows there), not space around it.
inline bool IsGlobe(const QColor& c)
{
    return !IsSpace(c);
}

inline bool IsYellow(const QColor& c)
{
    return c.red() > 150 && c.green() > 150 && c.blue() < 90;
}

// Where a yellow model is not drawn, the Earth's picture shows (no place of it is this yellow).
inline bool IsNotYellow(const QColor& c)
{
    return !IsYellow(c);
}

inline bool IsRed(const QColor& c)
{
    return c.red() > 150 && c.green() < 80 && c.blue() < 80;
}

// Of a colour (0xRRGGBB), lit or not, such as a level's plain texture: its strongest channel stands out.
inline bool OfColour(const QColor& c, unsigned rgb)
{
    const int drawn[3] = {c.red(), c.green(), c.blue()};
    const int given[3] = {int(rgb >> 16 & 0xff), int(rgb >> 8 & 0xff), int(rgb & 0xff)};
    const int strongest = int(std::max_element(given, given + 3) - given);
    for (int i = 0; i < 3; ++i)
        if (i != strongest && drawn[strongest] < 40 + 1.4 * drawn[i])
            return false;
    return true;
}

// Share (0 to 1) of the pixels of a region that are of a class.
inline double Share(const QImage& picture, const QRect& region, const std::function<bool(const QColor&)>& isClass)
{
    int count = 0, all = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x, ++all)
            count += isClass(picture.pixelColor(x, y));
    return all ? double(count) / all : 0.0;
}

// Share of the pixels of a region that differ between two pictures.
inline double ChangedShare(const QImage& a, const QImage& b, const QRect& region)
{
    int changed = 0, all = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x, ++all) {
            QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            changed += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 30;
        }
    return all ? double(changed) / all : 0.0;
}

using testdata::LoadedFiles;

// Whether the paged level (or proxy) naming a file has been given what it read for it (the tile,
// or the stand-in of a tile that could not be read).
struct FileMerged : osg::NodeVisitor
{
    explicit FileMerged(const std::string& name) : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), name(name) {}
    void apply(osg::PagedLOD& lod) override
    {
        for (unsigned i = 0; i < lod.getNumFileNames(); ++i)
            Check(lod, lod.getFileName(i), i);
        traverse(lod);
    }
    void apply(osg::ProxyNode& proxy) override
    {
        for (unsigned i = 0; i < proxy.getNumFileNames(); ++i)
            Check(proxy, proxy.getFileName(i), i);
        traverse(proxy);
    }
    std::string name;
    bool merged = false;
    std::vector<const osg::Node*> given;   // what each paged level naming the file was given

private:
    void Check(const osg::Group& level, const std::string& file, unsigned index)
    {
        if (file != name || index >= level.getNumChildren())
            return;
        merged = true;
        given.push_back(level.getChild(index));
    }
};

// Draws until the picture passes the check (tiles are read in the background), at most 15 s.
inline QImage DrawFramesUntil(SceneControl& control, const std::function<bool(const QImage&)>& done)
{
    QElapsedTimer clock;
    clock.start();
    QImage picture;
    do {
        picture = control.ReadPixels();
        if (done(picture))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (clock.elapsed() < 15000);
    return picture;
}

class DrawingTest : public ::testing::Test
{
protected:
    static const int kWidth = 160;
    static const int kHeight = 120;

    void SetUp() override
    {
        control.OnSize(kWidth, kHeight);
        REQUIRE_DISPLAY(control.Initialize(0));
    }

    QColor Centre(const QImage& picture) const { return picture.pixelColor(picture.width() / 2, picture.height() / 2); }
    QRect Whole() const { return QRect(0, 0, kWidth, kHeight); }
    QRect Middle(int half) const { return QRect(kWidth / 2 - half, kHeight / 2 - half, 2 * half, 2 * half); }

    QImage DrawUntil(const std::function<bool(const QImage&)>& done) { return DrawFramesUntil(control, done); }

    QImage DrawUntilCentreChanges(const QColor& from)
    {
        return DrawUntil([&](const QImage& picture) { return Centre(picture) != from; });
    }

    SceneControl control;
};
