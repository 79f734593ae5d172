// Draws the pictures of the viewer's resource collection (resources/Resources/ and the
// program icon) at the sizes the windows and panels expect. Run once through
// tools/make_icons.sh; the images it writes are committed, so the build never runs it.
#include <QtMath>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <functional>

namespace {

// The shared palette. kOcean and kLand colour the globe, and kAccent marks the one highlighted
// part of the toolbar icons and the logo.
const QColor kAccent(72, 118, 255);
const QColor kOcean(28, 74, 140);
const QColor kLand(96, 160, 92);

// The output folder. main sets it once before MakeAll, and Save puts it in front of every file
// name.
QString gOutput;

using Drawing = std::function<void(QPainter&, const QRectF&)>;

// Draws into a width x height ARGB32 image and hands the drawing the rectangle
// (0,0)-(width,height). The painter is ended before saving. With opaque set, the background starts
// black instead of transparent. A ".jpg" name is converted to RGB32 and saved as JPEG at quality
// 90, because JPEG holds no alpha. Any other name, such as .png or .ico, is saved by Qt in the
// format its suffix implies. Prints one "wrote" or "FAILED" line and returns whether the save
// worked.
bool Save(const QString& name, int width, int height, const Drawing& draw, bool opaque = false)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(opaque ? Qt::black : Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    draw(painter, QRectF(0, 0, width, height));
    painter.end();
    const QString path = gOutput + "/" + name;
    const bool jpeg = name.endsWith(".jpg");
    const bool ok = jpeg ? image.convertToFormat(QImage::Format_RGB32).save(path, "JPG", 90)
                         : image.save(path);
    std::printf("%s %s %dx%d\n", ok ? "wrote" : "FAILED", qPrintable(path), width, height);
    return ok;
}

// A shaded globe with a few continents and a graticule, filling the square of radius r at c.
void DrawGlobe(QPainter& p, QPointF c, double r, double turn = 0.0)
{
    // save/restore limit the clip to the disc to the land and the graticule. The rim drawn after
    // restore is unclipped, so its whole stroke shows across the disc edge.
    p.save();
    // The centre of the gradient is shifted up and left by 0.35r, with a radius of 1.4r, so the
    // sea is lit from the top left.
    QRadialGradient sea(c - QPointF(r * 0.35, r * 0.35), r * 1.4);
    sea.setColorAt(0, kOcean.lighter(170));
    sea.setColorAt(1, kOcean.darker(130));
    p.setPen(Qt::NoPen);
    p.setBrush(sea);
    p.drawEllipse(c, r, r);

    QPainterPath disc;
    disc.addEllipse(c, r, r);
    p.setClipPath(disc);
    p.setBrush(kLand);
    // Each row holds a blob's centre x and y and its half-width and half-height, all as fractions
    // of r.
    const double blobs[][4] = {{-0.35, -0.30, 0.38, 0.26}, {0.25, -0.05, 0.30, 0.42},
                               {-0.20, 0.40, 0.22, 0.18}, {0.55, 0.55, 0.20, 0.12}};
    for (const auto& b : blobs) {
        // turn shifts each blob sideways, and fmod wraps the result back into [-1, 1). For
        // example, b[0] = 0.55 with turn 0.2 gives fmod(2.25, 2) - 1 = -0.75, so that blob
        // reappears on the left.
        const double x = std::fmod(b[0] + turn + 1.5, 2.0) - 1.0;
        p.drawEllipse(c + QPointF(x * r, b[1] * r), b[2] * r, b[3] * r);
    }
    p.setBrush(Qt::NoBrush);
    // Line width is r/40 but never below 1 px, so the graticule still shows on the 32-px and 64-px
    // icons.
    p.setPen(QPen(QColor(255, 255, 255, 90), qMax(1.0, r / 40)));
    // Meridians are ellipses with a horizontal radius of r·sin(iπ/8), that is 0.38r, 0.71r and
    // 0.92r. Parallels are full-width lines at -0.5r, 0 and +0.5r, cut to the disc by the clip.
    for (int i = 1; i < 4; ++i) {
        const double f = std::sin(i * M_PI / 8);
        p.drawEllipse(c, r * f, r);
        p.drawLine(QPointF(c.x() - r, c.y() + (i - 2) * r * 0.5), QPointF(c.x() + r, c.y() + (i - 2) * r * 0.5));
    }
    p.restore();
    p.setPen(QPen(QColor(255, 255, 255, 160), qMax(1.0, r / 30)));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
}

// A dark-sky view of the globe's limb under a scene drawn by "scene", for the demo pictures.
void DrawSceneView(QPainter& p, const QRectF& r, const QString& caption, const Drawing& scene)
{
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, QColor(8, 10, 24));
    sky.setColorAt(1, QColor(40, 70, 120));
    p.fillRect(r, sky);
    // The radius is 1.4 × width and the centre lies 0.78 radius below the bottom, so only a curved
    // cap shows. For a width of 260, radius 364 puts the top of the globe 80 px above the bottom.
    const double radius = r.width() * 1.4;
    DrawGlobe(p, QPointF(r.center().x(), r.bottom() + radius * 0.78), radius, 0.2);
    // The scene is drawn after the globe and before the caption, so it stands on the limb and the
    // caption stays on top.
    scene(p, r);
    QFont font("DejaVu Sans");
    // The caption's pixel size is height/14, at least 12. For example, 208 px gives 14 and 762 px
    // gives 54.
    font.setPixelSize(qMax(12, int(r.height() / 14)));
    font.setBold(true);
    p.setFont(font);
    // A dark copy of the caption, one pixel right and down, gives the white text a drop shadow.
    p.setPen(QColor(0, 0, 0, 150));
    p.drawText(r.adjusted(11, 0, 0, -9), Qt::AlignLeft | Qt::AlignBottom, caption);
    p.setPen(Qt::white);
    p.drawText(r.adjusted(10, 0, 0, -10), Qt::AlignLeft | Qt::AlignBottom, caption);
}

// Simple boxes standing on the ground line, as a city block.
void DrawBlocks(QPainter& p, const QRectF& r, int count, QColor colour, unsigned seed)
{
    // A linear congruential step advances the seed for each box. Unsigned arithmetic wraps modulo
    // 2^32, so a given seed always yields the same city, and the committed images can be
    // reproduced. Box i starts at slot i+1 of count+2 equal slots. Its width is 0.70 to 1.19 of a
    // slot, its height 0.15 to 0.54 of r's height, and its brightness factor 100 to 139. Boxes
    // stand on a ground line a quarter of the height above the bottom. For count 7 at width 260, a
    // slot is about 28.9 px.
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double w = r.width() / (count + 2) * (0.7 + (seed % 50) / 100.0);
        const double h = r.height() * (0.15 + (seed / 50 % 40) / 100.0);
        const double x = r.left() + r.width() * (i + 1) / (count + 2);
        const double ground = r.bottom() - r.height() * 0.25;
        p.setPen(QPen(colour.darker(160), 1));
        p.setBrush(colour.lighter(100 + int(seed % 40)));
        p.drawRect(QRectF(x, ground - h, w, h));
    }
}

// Sets a white pen with round caps, width/14 wide (about 2.3 px at 32), and no brush. The shape is
// drawn inside a rectangle inset by 2 px so strokes are not cut at the image edge. Shapes that
// need a fill set their own brush.
void DrawToolbarIcon(QPainter& p, const QRectF& r, const Drawing& shape)
{
    p.setPen(QPen(Qt::white, r.width() / 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    shape(p, r.adjusted(2, 2, -2, -2));
}

// Fills with sea, then draws land below a cubic coastline closed along the bottom edge. Two roads
// cross the land. The label sits on a translucent white strip over the bottom 30%, in a font one
// fifth of the height (19 px at 96).
void DrawMapTile(QPainter& p, const QRectF& r, QColor land, QColor road, const QString& label)
{
    p.fillRect(r, QColor(170, 205, 235));
    p.setPen(Qt::NoPen);
    p.setBrush(land);
    QPainterPath coast;
    coast.moveTo(r.left(), r.top() + r.height() * 0.3);
    coast.cubicTo(r.left() + r.width() * 0.4, r.top() + r.height() * 0.1, r.left() + r.width() * 0.5,
                  r.top() + r.height() * 0.6, r.right(), r.top() + r.height() * 0.45);
    coast.lineTo(r.bottomRight());
    coast.lineTo(r.bottomLeft());
    coast.closeSubpath();
    p.drawPath(coast);
    p.setPen(QPen(road, r.width() / 32));
    p.drawLine(QPointF(r.left() + r.width() * 0.2, r.bottom()), QPointF(r.right(), r.top() + r.height() * 0.55));
    p.drawLine(QPointF(r.left() + r.width() * 0.6, r.bottom()), QPointF(r.left() + r.width() * 0.45, r.top() + r.height() * 0.4));
    QFont font("DejaVu Sans");
    font.setPixelSize(int(r.height() / 5));
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(30, 30, 30));
    p.fillRect(QRectF(r.left(), r.bottom() - r.height() * 0.3, r.width(), r.height() * 0.3), QColor(255, 255, 255, 200));
    p.drawText(QRectF(r.left(), r.bottom() - r.height() * 0.3, r.width(), r.height() * 0.3), Qt::AlignCenter, label);
}

// ok &= never short-circuits, so every picture is still attempted after a failure. The result is
// false if any save failed.
bool MakeAll()
{
    bool ok = true;
    // This globe drawing is reused at the end for the 64-px program icon.
    const auto icon = [](QPainter& p, const QRectF& r) { DrawGlobe(p, r.center(), r.width() * 0.46); };
    ok &= Save("dravelinvelmor.png", 151, 151, icon);
    ok &= Save("DravelinLogo.png", 190, 60, [](QPainter& p, const QRectF& r) {
        // A globe of radius 26 at x 30 spans x 4 to 56, which leaves room for the two lines of
        // text starting at x 62.
        DrawGlobe(p, QPointF(30, r.center().y()), 26);
        QFont font("DejaVu Sans");
        font.setPixelSize(19);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(62, 6, 128, 26), Qt::AlignLeft | Qt::AlignVCenter, "Dravelin");
        p.setPen(kAccent.lighter(130));
        p.drawText(QRectF(62, 30, 128, 26), Qt::AlignLeft | Qt::AlignVCenter, "Velmor");
    });

    // Eight spokes are drawn every 45°, from 0.32 to 0.48 of the inset width, around a ring and a
    // hub.
    ok &= Save("Set.png", 32, 32, [](QPainter& p, const QRectF& r) {
        DrawToolbarIcon(p, r, [](QPainter& p, const QRectF& r) {
            const QPointF c = r.center();
            for (int i = 0; i < 8; ++i) {
                const double a = i * M_PI / 4;
                p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * r.width() * 0.32,
                           c + QPointF(std::cos(a), std::sin(a)) * r.width() * 0.48);
            }
            p.drawEllipse(c, r.width() * 0.32, r.width() * 0.32);
            p.drawEllipse(c, r.width() * 0.12, r.width() * 0.12);
        });
    });
    // The sheets are drawn bottom first (i = 2 down to 0), so the accent-coloured top sheet is
    // painted last and covers the others. The diamonds are centred at 0.7, 0.5 and 0.3 of the
    // height, each reaching 0.2 of the height above and below its centre.
    const auto layers = [](QPainter& p, const QRectF& r) {
        for (int i = 2; i >= 0; --i) {
            const double y = r.top() + r.height() * (0.3 + i * 0.2);
            QPolygonF sheet({QPointF(r.center().x(), y - r.height() * 0.2), QPointF(r.right(), y),
                             QPointF(r.center().x(), y + r.height() * 0.2), QPointF(r.left(), y)});
            p.setBrush(i == 0 ? kAccent : QColor(255, 255, 255, 60));
            p.drawPolygon(sheet);
        }
    };
    ok &= Save("Layers.png", 33, 32, [&](QPainter& p, const QRectF& r) { DrawToolbarIcon(p, r, layers); });
    ok &= Save("AddData.png", 32, 33, [](QPainter& p, const QRectF& r) {
        DrawToolbarIcon(p, r, [](QPainter& p, const QRectF& r) {
            // The page is the inset rectangle without 4 px at the top and 8 px at the right. The
            // plus sign is centred 6 px in from the top-right corner.
            p.drawRoundedRect(r.adjusted(0, 4, -8, 0), 3, 3);
            p.setPen(QPen(kAccent.lighter(140), r.width() / 8, Qt::SolidLine, Qt::RoundCap));
            const QPointF c(r.right() - 6, r.top() + 6);
            p.drawLine(c - QPointF(6, 0), c + QPointF(6, 0));
            p.drawLine(c - QPointF(0, 6), c + QPointF(0, 6));
        });
    });
    ok &= Save("All.png", 32, 32, [](QPainter& p, const QRectF& r) {
        DrawToolbarIcon(p, r, [](QPainter& p, const QRectF& r) {
            // Four squares with a 3 px gap between them. For an inset width of 28, h = 12.5 and
            // the squares start at 0 and 15.5. Only the first square is filled.
            const double h = r.width() / 2 - 1.5;
            for (int i = 0; i < 4; ++i) {
                p.setBrush(i == 0 ? kAccent : Qt::transparent);
                p.drawRect(QRectF(r.left() + (i % 2) * (h + 3), r.top() + (i / 2) * (h + 3), h, h));
            }
        });
    });
    ok &= Save("Tool.png", 32, 31, [](QPainter& p, const QRectF& r) {
        DrawToolbarIcon(p, r, [](QPainter& p, const QRectF& r) {
            p.drawLine(QPointF(r.left() + 3, r.bottom() - 3), QPointF(r.center().x() + 2, r.center().y() - 2));
            p.drawEllipse(QPointF(r.right() - 8, r.top() + 8), 7, 7);
            p.setPen(QPen(kAccent.lighter(140), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(r.right() - 8, r.top() + 8), QPointF(r.right() - 3, r.top() + 3));
        });
    });
    ok &= Save("FlyManager.png", 32, 33, [](QPainter& p, const QRectF& r) {
        DrawToolbarIcon(p, r, [](QPainter& p, const QRectF& r) {
            QPainterPath route;
            route.moveTo(r.left() + 2, r.bottom() - 2);
            // A dashed curve runs from the bottom left toward the top right, where a filled
            // triangle serves as the arrowhead.
            route.cubicTo(r.left() + 4, r.center().y(), r.center().x(), r.bottom() - 4, r.right() - 6, r.top() + 6);
            p.setPen(QPen(Qt::white, 2, Qt::DashLine, Qt::RoundCap));
            p.drawPath(route);
            p.setPen(Qt::NoPen);
            p.setBrush(kAccent.lighter(140));
            p.drawPolygon(QPolygonF({QPointF(r.right(), r.top()), QPointF(r.right() - 12, r.top() + 4),
                                     QPointF(r.right() - 4, r.top() + 12)}));
        });
    });
    ok &= Save("close.png", 128, 128, [](QPainter& p, const QRectF& r) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 40));
        p.drawEllipse(r.adjusted(6, 6, -6, -6));
        // The X is drawn in 12-px strokes over a faint disc inset 6 px from the 128-px edge.
        p.setPen(QPen(Qt::white, 12, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(38, 38), QPointF(90, 90));
        p.drawLine(QPointF(90, 38), QPointF(38, 90));
    });

    // These four pictures cover their whole area, so they are saved opaque, over black.
    ok &= Save("Image.png", 96, 96, [](QPainter& p, const QRectF& r) {
        p.fillRect(r, QColor(10, 14, 30));
        DrawGlobe(p, r.center(), 44);
    }, true);
    ok &= Save("tianditu.png", 96, 96, [](QPainter& p, const QRectF& r) {
        DrawMapTile(p, r, QColor(214, 200, 160), QColor(230, 120, 60), "TDT");
    }, true);
    ok &= Save("Bing.png", 96, 96, [](QPainter& p, const QRectF& r) {
        DrawMapTile(p, r, QColor(120, 150, 90), QColor(250, 210, 90), "Bing");
    }, true);
    ok &= Save("OSM.png", 96, 96, [](QPainter& p, const QRectF& r) {
        DrawMapTile(p, r, QColor(235, 230, 220), QColor(250, 160, 120), "OSM");
    }, true);

    // Each demo pairs a file, its size and a caption with the scene drawn over the globe's limb.
    // All the names end in ".jpg", so Save writes them as JPEG.
    struct Demo { const char* name; int width; int height; const char* caption; Drawing scene; };
    const Demo demos[] = {
        {"sci_park.jpg", 260, 208, "Science park", [](QPainter& p, const QRectF& r) { DrawBlocks(p, r, 7, QColor(190, 190, 200), 7); }},
        {"terrainAndImagery.jpg", 260, 208, "Terrain", [](QPainter& p, const QRectF& r) {
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(110, 130, 80));
             p.drawPolygon(QPolygonF({QPointF(r.left(), r.bottom() - 50), QPointF(r.left() + 70, r.top() + 70),
                                      QPointF(r.left() + 130, r.bottom() - 70), QPointF(r.left() + 190, r.top() + 90),
                                      QPointF(r.right(), r.bottom() - 60), QPointF(r.right(), r.bottom()), r.bottomLeft()}));
         }},
        {"suofeiya.jpg", 260, 208, "Cathedral", [](QPainter& p, const QRectF& r) {
             p.setPen(QPen(QColor(90, 60, 40), 1));
             p.setBrush(QColor(170, 110, 80));
             p.drawRect(QRectF(r.center().x() - 40, r.center().y() - 10, 80, 60));
             p.setBrush(QColor(60, 130, 90));
             p.drawEllipse(QRectF(r.center().x() - 30, r.center().y() - 50, 60, 60));
         }},
        {"S3MTiles_pointCloud.jpg", 260, 208, "Point cloud", [](QPainter& p, const QRectF& r) {
             // The fixed seed keeps the cloud identical from run to run. x comes from the seed
             // bits above bit 8, modulo 260. y lies 60 to 159 px down, plus a sine wave of
             // amplitude 12. The hue follows y.
             unsigned seed = 3;
             for (int i = 0; i < 900; ++i) {
                 seed = seed * 1103515245u + 12345u;
                 const double x = r.left() + (seed >> 8) % 260;
                 const double y = r.top() + 60 + (seed >> 16) % 100 + std::sin(x / 20) * 12;
                 p.setPen(QColor::fromHsv(int(y * 2) % 360, 200, 255));
                 p.drawPoint(QPointF(x, y));
             }
         }},
        {"S3MTiles_BIM.jpg", 260, 208, "BIM", [](QPainter& p, const QRectF& r) { DrawBlocks(p, r, 3, QColor(220, 200, 150), 11); }},
        {"S3MTiles_niaochao_water.jpg", 260, 208, "Stadium", [](QPainter& p, const QRectF& r) {
             p.setPen(QPen(QColor(160, 160, 170), 3));
             p.setBrush(QColor(60, 60, 70));
             p.drawEllipse(QRectF(r.center().x() - 80, r.center().y() - 30, 160, 70));
         }},
        {"S3MTiles_srsb_water.jpg", 260, 208, "Waterfront", [](QPainter& p, const QRectF& r) {
             p.fillRect(QRectF(r.left(), r.bottom() - 60, r.width(), 30), QColor(60, 120, 200));
             // Shifting the rectangle up 40 px raises the ground line, so the blocks stand above
             // the water band at 60 to 30 px from the bottom.
             DrawBlocks(p, r.adjusted(0, -40, 0, -40), 6, QColor(200, 200, 210), 5);
         }},
        {"S3MTiles_vector.jpg", 1285, 793, "Vector", [](QPainter& p, const QRectF& r) {
             p.setPen(QPen(QColor(255, 220, 80), 4));
             for (int i = 0; i < 12; ++i)
                 p.drawLine(QPointF(r.left() + i * 110, r.bottom() - 100), QPointF(r.left() + i * 90 + 200, r.top() + 250));
         }},
        {"volume.jpg", 1215, 762, "Volume", [](QPainter& p, const QRectF& r) {
             // Six radial gradients, each fading to transparent and filling the whole rectangle,
             // add up to soft overlapping clouds. Their hues step down from 200 by 30.
             for (int i = 0; i < 6; ++i) {
                 QRadialGradient cloud(QPointF(r.left() + 150 + i * 180, r.center().y()), 160);
                 cloud.setColorAt(0, QColor::fromHsv(200 - i * 30, 220, 255, 160));
                 cloud.setColorAt(1, Qt::transparent);
                 p.fillRect(r, cloud);
             }
         }},
    };
    // Every demo goes through DrawSceneView with an opaque background.
    for (const Demo& demo : demos)
        ok &= Save(demo.name, demo.width, demo.height, [&](QPainter& p, const QRectF& r) {
            DrawSceneView(p, r, demo.caption, demo.scene);
        }, true);

    // Coordinates are fixed for the 64 x 40 canvas, so the rectangle argument goes unused.
    ok &= Save("cloud_64px.ico", 64, 40, [](QPainter& p, const QRectF&) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(235, 240, 250));
        p.drawEllipse(QRectF(4, 14, 28, 22));
        p.drawEllipse(QRectF(16, 4, 30, 30));
        p.drawEllipse(QRectF(34, 12, 26, 24));
        p.drawRoundedRect(QRectF(10, 24, 46, 12), 6, 6);
    });
    // The program icon sits at the root of the collection, beside the "Resources" folder.
    ok &= Save("../DravelinVelmor.ico", 64, 64, icon);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    // Setting the offscreen platform before QGuiApplication exists lets the tool run without a
    // display. The application object is still needed for fonts and text drawing.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icons <resources/Resources folder>\n");
        return 2;
    }
    gOutput = QString::fromLocal8Bit(argv[1]);
    // mkpath creates the output folder and any missing parents. The program icon goes one level
    // above it, so that parent must also be writable.
    QDir().mkpath(gOutput);
    return MakeAll() ? 0 : 1;
}
