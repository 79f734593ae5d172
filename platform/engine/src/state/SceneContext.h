// What the parts of one scene share: the scene graph the renderer draws, the camera and its
// flight, the decoration switches and the settings of service requests.
#pragma once

#include "network/SceneLoading.h"
#include "state/CameraMath.h"

#include <engine/CameraState.h>
#include <engine/EngineTypes.h>

#include <osg/Group>
#include <osg/ref_ptr>

#include <QString>

#include <memory>
#include <string>
#include <vector>

class QTemporaryDir;

struct CameraFlight
{
    bool active = false;
    CameraState from;
    CameraState to;
    double duration = 0.0;   // seconds
    double elapsed = 0.0;    // seconds
};

struct SceneContext
{
    SceneContext();
    ~SceneContext();

    // A new folder for the files of one layer fetched from a scene service; it lives in the
    // system's temporary folder and goes away with the scene. Empty when none can be made.
    QString NewDownloadFolder();

    std::string name;
    osg::ref_ptr<osg::Group> root;      // everything drawn
    osg::ref_ptr<osg::Node> globe;      // the sphere
    osg::ref_ptr<osg::Node> grid;       // latitude/longitude lines
    osg::ref_ptr<osg::Group> gridLabels; // longitudes and latitudes at the grid's crossings
    osg::ref_ptr<osg::Node> atmosphere; // the halo along the globe's rim
    osg::ref_ptr<osg::Node> stars;      // the star field behind everything
    osg::ref_ptr<osg::Group> layers;    // 3D layers, in list order
    osg::ref_ptr<osg::Group> terrain;   // the terrain layer

    CameraState camera;                 // of the view that mouse input steers
    double fieldOfView = engine::kFieldOfViewY; // of every view, vertical, degrees
    CameraFlight flight;
    std::vector<CameraState> views;     // of each split view (the steered one's kept in camera)
    int activeView = 0;
    SceneOptionPtr option;
    SunPtr sun;
    int networkTimeoutMs = 5000;
    SceneLoading loading;               // requests of the scene's loading from its service
    // Set when a layer leaves the scene: the frame after it lets go of what the layer drew, and
    // the renderer then hands that memory back (SceneRenderer::HandBackMemory).
    bool layerRemoved = false;

private:
    std::unique_ptr<QTemporaryDir> mDownloads;
    int mDownloadCount = 0;
};
