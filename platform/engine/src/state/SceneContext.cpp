/*
 * Builds the scene graph that every view draws: stars, globe, grid, terrain, a ground-depth node,
 * 3D layers, grid labels and atmosphere, all under one root. It also hands out per-layer download
 * folders inside one temporary folder, which is made on first use.
 */
#include "state/SceneContext.h"

#include "drawing/Globe.h"
#include "drawing/GroundPass.h"
#include "drawing/SkyDecorations.h"

#include <engine/SceneOption.h>
#include <engine/Sun.h>

#include <QDir>
#include <QTemporaryDir>

#include <boost/make_shared.hpp>

SceneContext::SceneContext()
    : root(new osg::Group), gridLabels(new osg::Group), layers(new osg::Group), terrain(new osg::Group),
      option(boost::make_shared<SceneOption>()), sun(boost::make_shared<Sun>())
{
    globe = CreateGlobeSurface();
    grid = CreateLatLonGrid();
    atmosphere = CreateAtmosphere();
    stars = CreateStarField();
    DrawWithGround(*grid, kGridOrder);
    DrawWithGround(*terrain, kTerrainOrder);
    DrawWithGround(*atmosphere, kAtmosphereOrder);
    // Children are added in this order, from the star field behind everything to the atmosphere's
    // halo last.
    root->addChild(stars);
    root->addChild(globe);
    root->addChild(grid);
    root->addChild(terrain);
    root->addChild(CreateGroundDepth());
    root->addChild(layers);
    root->addChild(gridLabels);
    root->addChild(atmosphere);
}

SceneContext::~SceneContext() = default;

QString SceneContext::NewDownloadFolder()
{
    if (!mDownloads) {
        mDownloads.reset(new QTemporaryDir(QDir::tempPath() + "/velmor-scene-XXXXXX"));
        // A temporary folder that can't be made is dropped, so the next call tries again instead
        // of reusing a broken one.
        if (!mDownloads->isValid()) {
            mDownloads.reset();
            return QString();
        }
    }
    // Each call makes a new numbered folder: the first is <temp>/layer1/, the next <temp>/layer2/,
    // and so on.
    QString folder = mDownloads->path() + "/layer" + QString::number(++mDownloadCount) + "/";
    if (!QDir().mkpath(folder))
        return QString();
    return folder;
}
