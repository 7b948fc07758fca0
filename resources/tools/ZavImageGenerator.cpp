// Draws the programs' resource images from a table, one row per image (path,
// size, shape, colours), so the look stays consistent and the PNG files can be
// regenerated without a display: run it on the offscreen platform.
//
// usage: zav_image_generator <table> <output root>
// Table rows: path width height shape fg bg line accent, colours as #rrggbb or
// #rrggbbaa, "-" for none; '#' at the start of a line begins a comment.
#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

namespace {

// Turns the rows of a text table into PNG images under an output root. main parses a line into a
// Row, has drawRow paint it on a transparent image, saves the result and counts failures. drawRow
// first looks the whole shape name up in the table built by painters(), then splits it at the
// colon into a kind and a name for the glyph, bin and diagram functions. A fully transparent
// colour means "none" and often decides whether an outline, a plate or a state mark appears. The
// helpers share one QPainter and leave their pen, brush and scaling set for whatever is drawn
// next, so the order of calls matters.
struct Row {
    QString path;
    int w = 0, h = 0;
    QString shape;
    QColor fg, bg, line, accent;
};

// Maps the table's colour text to a QColor whose alpha the drawing code tests: "-" becomes alpha
// 0, the mark for "no colour".
QColor parseColor(const QString &t)
{
    if (t == QLatin1String("-"))
        return QColor(0, 0, 0, 0);
    // Nine characters need their own parsing because QColor reads that length as #AARRGGBB, with
    // alpha first. Here "#11223380" gives red 17, green 34, blue 51 and alpha 128.
    if (t.size() == 9) {  // #rrggbbaa
        bool ok = false;
        const uint v = t.mid(1).toUInt(&ok, 16);
        return QColor((v >> 24) & 255, (v >> 16) & 255, (v >> 8) & 255, v & 255);
    }
    return QColor(t);
}

using Painter = std::function<void(QPainter &, const Row &)>;

// Pixel-aligned rectangle inset by d, with a half-pixel shift so 1 px lines stay crisp.
QRectF inset(const Row &r, qreal d)
{
    // The extra 1 taken off the size balances the half-pixel shift: a 30-pixel-wide image with d =
    // 0 gives edges at 0.5 and 29.5, so a 1-pixel pen fills exactly the first and last columns.
    return QRectF(d + 0.5, d + 0.5, r.w - 2 * d - 1, r.h - 2 * d - 1);
}

// Works in image pixels through inset(), so it must run before glyphSpace() scales the painter.
// Fill and outline are each left out when their colour is transparent.
void plate(QPainter &p, const Row &r, qreal radius, qreal d = 0)
{
    if (r.bg.alpha() == 0 && r.line.alpha() == 0)
        return;
    p.setPen(r.line.alpha() ? QPen(r.line, 1) : Qt::NoPen);
    p.setBrush(r.bg.alpha() ? QBrush(r.bg) : Qt::NoBrush);
    p.drawRoundedRect(inset(r, d), radius, radius);
}

// Fills without an outline and leaves the painter with no pen, so outline drawing after it has to
// call stroke() again.
void polygon(QPainter &p, const QColor &c, std::initializer_list<QPointF> pts)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF(QVector<QPointF>(pts)));
}

// Glyphs are drawn in a 30-unit box scaled to the image, so every transport
// image, icon and button shares one drawing.
void glyphSpace(QPainter &p, const Row &r, qreal box = 30)
{
    // The shorter side sets the scale and the spare length is split evenly: a 60 by 30 image with
    // box 30 gets scale 1 and a shift of 15 to the right.
    const qreal s = std::min(r.w, r.h) / box;
    // The shift is in image pixels, so it has to come before the scaling; after it, the offset
    // would be scaled too.
    p.translate((r.w - box * s) / 2, (r.h - box * s) / 2);
    p.scale(s, s);
}

// x is the left edge, here the upright base, and cy the vertical middle; the tip lies at x + w.
void triangleRight(QPainter &p, const QColor &c, qreal x, qreal cy, qreal w, qreal h)
{
    polygon(p, c, {{x, cy - h / 2}, {x + w, cy}, {x, cy + h / 2}});
}

// x is again the left edge, but here that is the tip, so mirrored glyphs can be laid out with the
// same left-edge coordinates.
void triangleLeft(QPainter &p, const QColor &c, qreal x, qreal cy, qreal w, qreal h)
{
    polygon(p, c, {{x + w, cy - h / 2}, {x, cy}, {x + w, cy + h / 2}});
}

// Switches the pen off like polygon(), so the size given is the exact painted size, without half a
// pen width added around it.
void bar(QPainter &p, const QColor &c, qreal x, qreal y, qreal w, qreal h)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRect(QRectF(x, y, w, h));
}

// Prepares the painter for line drawing and clears the brush, so closed shapes drawn next stay
// hollow. A shape that needs both outline and fill sets its brush after this call.
void stroke(QPainter &p, const QColor &c, qreal width)
{
    QPen pen(c, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
}

// Transport glyphs on a 30-unit box.
void glyph(QPainter &p, const QString &g, const QColor &c)
{
    // Coordinates assume that glyphSpace() has already mapped the 30-unit box onto the image. A
    // name that matches no branch adds nothing to the picture.
    if (g == "play") {
        triangleRight(p, c, 11, 15, 10, 12);
    } else if (g == "pause") {
        bar(p, c, 10.5, 9, 3, 12);
        bar(p, c, 16.5, 9, 3, 12);
    } else if (g == "stop") {
        bar(p, c, 10, 10, 10, 10);
    } else if (g == "forward") {
        triangleRight(p, c, 7, 15, 8, 10);
        triangleRight(p, c, 15, 15, 8, 10);
    } else if (g == "backward") {
        triangleLeft(p, c, 7, 15, 8, 10);
        triangleLeft(p, c, 15, 15, 8, 10);
    } else if (g == "step-forward") {
        triangleRight(p, c, 10, 15, 8, 10);
        bar(p, c, 19, 10, 2, 10);
    } else if (g == "step-backward") {
        bar(p, c, 9, 10, 2, 10);
        triangleLeft(p, c, 12, 15, 8, 10);
    } else if (g == "record") {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(15, 15), 5.5, 5.5);
    } else if (g == "capture") {
        // The ring needs the pen and the inner disc must not have it, so the pen is dropped
        // between the two ellipses.
        stroke(p, c, 2);
        p.drawEllipse(QPointF(15, 15), 8.5, 8.5);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(15, 15), 4.5, 4.5);
    } else if (g == "output") {
        stroke(p, c, 2);
        p.drawRoundedRect(QRectF(5, 8, 14, 14), 2, 2);
        p.drawLine(QPointF(13, 15), QPointF(25, 15));
        polygon(p, c, {{22, 10}, {27.5, 15}, {22, 20}});
    } else if (g == "loop") {
        stroke(p, c, 2);
        QPainterPath path;
        path.moveTo(21, 11);
        path.lineTo(11, 11);
        // Angles run counter-clockwise from three o'clock: starting at 90, the arc begins at (11,
        // 11), where the line ended, and sweeps round the left side to (11, 19). No joining line
        // appears because the points coincide.
        path.arcTo(QRectF(7, 11, 8, 8), 90, 180);
        path.moveTo(9, 19);
        path.lineTo(19, 19);
        // The matching half starts at 270, the bottom point (19, 19), and sweeps round the right
        // side up to (19, 11).
        path.arcTo(QRectF(15, 11, 8, 8), 270, 180);
        p.drawPath(path);
        // The arrowheads come after the path because polygon() removes the pen that the path
        // needs.
        polygon(p, c, {{19, 7.5}, {23, 11}, {19, 14.5}});
        polygon(p, c, {{11, 15.5}, {7, 19}, {11, 22.5}});
    } else if (g == "tape") {
        stroke(p, c, 1.6);
        p.drawRoundedRect(QRectF(6, 9, 18, 12), 2, 2);
        p.drawEllipse(QPointF(11, 15), 2.2, 2.2);
        p.drawEllipse(QPointF(19, 15), 2.2, 2.2);
        p.drawLine(QPointF(11, 17.2), QPointF(19, 17.2));
    } else if (g == "camera") {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(6, 10, 13, 10), 2, 2);
        polygon(p, c, {{20, 15}, {25, 11}, {25, 19}});
    } else if (g == "inpoint") {
        stroke(p, c, 2);
        p.drawPolyline(QPolygonF({{12, 9}, {9, 9}, {9, 21}, {12, 21}}));
        triangleLeft(p, c, 13, 15, 8, 10);
    } else if (g == "outpoint") {
        stroke(p, c, 2);
        p.drawPolyline(QPolygonF({{18, 9}, {21, 9}, {21, 21}, {18, 21}}));
        triangleRight(p, c, 9, 15, 8, 10);
    } else if (g == "mark-in") {
        stroke(p, c, 2.4);
        p.drawPolyline(QPolygonF({{17, 8}, {12, 8}, {12, 22}, {17, 22}}));
    } else if (g == "mark-out") {
        stroke(p, c, 2.4);
        p.drawPolyline(QPolygonF({{13, 8}, {18, 8}, {18, 22}, {13, 22}}));
    } else if (g == "pencil") {
        // The pencil is drawn upright around the origin and then turned by 45 degrees, which
        // brings the tip from (0, 9.5) to about (8.3, 21.7) in the box, at the lower left. Saving
        // and restoring confines the turn to this glyph.
        p.save();
        p.translate(15, 15);
        p.rotate(45);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRect(QRectF(-2.5, -9, 5, 13));
        // The body ends at 4 and the tip starts at 5, leaving a one-unit gap that separates the
        // point from the shaft.
        polygon(p, c, {{-2.5, 5}, {2.5, 5}, {0, 9.5}});
        p.restore();
    } else if (g == "plus") {
        bar(p, c, 14, 8, 2.4, 14.4);
        bar(p, c, 7.8, 14, 14.4, 2.4);
    } else if (g == "minus") {
        bar(p, c, 7.8, 14, 14.4, 2.4);
    } else if (g == "trash") {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRect(QRectF(8, 9, 14, 2));
        p.drawRect(QRectF(13, 7, 4, 2));
        p.drawRoundedRect(QRectF(9.5, 12, 11, 11), 1.5, 1.5);
    } else if (g == "info") {
        stroke(p, c, 2);
        p.drawEllipse(QPointF(15, 15), 10, 10);
        bar(p, c, 14, 13, 2.4, 8);
        bar(p, c, 14, 9, 2.4, 2.4);
    } else if (g == "gear") {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // Eight teeth stand 45 degrees apart. Each turn is saved and restored, so every angle
        // counts from the upright position and does not add to the one before.
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(15, 15);
            p.rotate(i * 45);
            // A tooth spans 11 down to 6 units from the centre and so overlaps the ring, whose
            // outer radius is 7.5; no gap shows between them.
            p.drawRect(QRectF(-2, -11, 4, 5));
            p.restore();
        }
        // Two ellipses in one path rely on the path's default odd-even filling: the inner one, of
        // radius 3.2, becomes a hole and whatever lies behind shows through.
        QPainterPath ring;
        ring.addEllipse(QPointF(15, 15), 7.5, 7.5);
        ring.addEllipse(QPointF(15, 15), 3.2, 3.2);
        p.drawPath(ring);
    }
}

// Bin item icons on a 16-unit box.
void binGlyph(QPainter &p, const QString &g, const QColor &c)
{
    // Sets up the outline pen that the frame and page shapes start with; the caller has already
    // scaled the painter to 16 units.
    stroke(p, c, 1.2);
    if (g == "video" || g == "audio-video") {
        p.drawRoundedRect(QRectF(2.5, 3.5, 11, 9), 1, 1);
        // Three pairs of small squares run down the left and right edges of the frame like film
        // perforations.
        for (qreal y : {4.5, 7.5, 10.5}) {
            bar(p, c, 3.5, y, 1, 1);
            bar(p, c, 11.5, y, 1, 1);
        }
        // bar() removed the pen, so it has to be set again before the note's stem and flag are
        // drawn.
        stroke(p, c, 1.2);
        if (g == "audio-video") {
            p.drawLine(QPointF(8.5, 5.5), QPointF(8.5, 9.5));
            p.drawLine(QPointF(8.5, 5.5), QPointF(10, 6.5));
            // The pen stays on while the brush is set, so the note head is both filled and
            // outlined.
            p.setBrush(c);
            p.drawEllipse(QPointF(7.4, 9.7), 1.2, 1);
        }
    } else if (g == "audio") {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPolygon(QPolygonF({{2.5, 6}, {5, 6}, {8.5, 3}, {8.5, 13}, {5, 10}, {2.5, 10}}));
        stroke(p, c, 1.2);
        // Qt counts arc angles in sixteenths of a degree: this runs from -60 to +60 degrees, the
        // right-hand side of the ellipse, as a sound wave leaving the loudspeaker.
        p.drawArc(QRectF(6, 5, 5, 6), -60 * 16, 120 * 16);
        p.drawArc(QRectF(5.5, 2.5, 8, 11), -60 * 16, 120 * 16);
    } else if (g == "edl") {
        for (qreal y : {4.5, 8.0, 11.5}) {
            bar(p, c, 2.5, y - 0.6, 2, 1.4);
            bar(p, c, 6, y - 0.6, 7.5, 1.4);
        }
    } else if (g == "still-image") {
        p.drawRect(QRectF(2.5, 3.5, 11, 9));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPolygon(QPolygonF({{3.5, 11.5}, {7, 7}, {9.5, 10}, {11, 8.5}, {12.5, 11.5}}));
        p.drawEllipse(QPointF(10.5, 6), 1.1, 1.1);
    } else if (g == "unknown") {
        // The last point repeats the first, which closes the page; the slanted piece from (12.5,
        // 5) to (10, 2.5) is its cut corner.
        p.drawPolyline(QPolygonF({{10, 2.5}, {3.5, 2.5}, {3.5, 13.5}, {12.5, 13.5}, {12.5, 5}, {10, 2.5}}));
        QFont f;
        // The size is in box units and grows with the painter's scale, so the question mark keeps
        // its proportion to the page at different image sizes.
        f.setPixelSize(8);
        f.setBold(true);
        p.setFont(f);
        p.setPen(c);
        p.drawText(QRectF(3.5, 4, 9, 9.5), Qt::AlignCenter, QStringLiteral("?"));
    }
}

// Uses the 16-unit box still in force after binGlyph(). The disc, centred at (12, 12) with radius
// 4, touches the box's right and bottom edges and covers the icon there, so the cross stands on a
// dark ground.
void offlineBadge(QPainter &p, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 30));
    p.drawEllipse(QPointF(12, 12), 4, 4);
    stroke(p, c, 1.4);
    p.drawLine(QPointF(10.3, 10.3), QPointF(13.7, 13.7));
    p.drawLine(QPointF(13.7, 10.3), QPointF(10.3, 13.7));
}

// The three points are fractions of the box, so the tick follows its size: a 10 by 10 box at the
// origin gives (1.5, 5.5), (4, 8) and (8.5, 2.2).
void checkGlyph(QPainter &p, const QColor &c, QRectF box, qreal width)
{
    stroke(p, c, width);
    const qreal x = box.x(), y = box.y(), w = box.width(), h = box.height();
    p.drawPolyline(QPolygonF({{x + 0.15 * w, y + 0.55 * h}, {x + 0.4 * w, y + 0.8 * h}, {x + 0.85 * w, y + 0.22 * h}}));
}

void arrow(QPainter &p, const Row &r, int dir)  // 0 up, 1 down, 2 right, 3 left
{
    const qreal cx = r.w / 2.0, cy = r.h / 2.0;
    // The arrow is 2a across its base and a from base to tip. In a 20 by 20 image a is 4.4, so an
    // upward arrow has its base at y 12.2 and its tip at 7.8.
    const qreal a = std::min(r.w, r.h) * 0.22;
    switch (dir) {
    case 0: polygon(p, r.fg, {{cx - a, cy + a / 2}, {cx, cy - a / 2}, {cx + a, cy + a / 2}}); break;
    case 1: polygon(p, r.fg, {{cx - a, cy - a / 2}, {cx, cy + a / 2}, {cx + a, cy - a / 2}}); break;
    case 2: polygon(p, r.fg, {{cx - a / 2, cy - a}, {cx + a / 2, cy}, {cx - a / 2, cy + a}}); break;
    default: polygon(p, r.fg, {{cx + a / 2, cy - a}, {cx - a / 2, cy}, {cx + a / 2, cy + a}}); break;
    }
}

// Meter segments: 2 lit rows and 1 gap row from the bottom up, the colour
// running from fg (bottom) through line (middle) to accent (top).
void meter(QPainter &p, const Row &r)
{
    p.fillRect(QRect(0, 0, r.w, r.h), r.bg);
    // y is the gap row and the two rows below it are lit. At height 156 the loop runs from 153
    // down to 0 and fills the image exactly; at 157 the topmost row keeps the background.
    for (int y = r.h - 3; y >= 0; y -= 3) {
        const qreal t = 1.0 - qreal(y) / r.h;  // 0 at the bottom, 1 at the top
        // At height 156 the segments with y from 153 to 54 take fg, those from 51 to 24 take line,
        // and those from 21 to 0 take accent.
        QColor c = t < 0.66 ? r.fg : t < 0.86 ? r.line : r.accent;
        p.fillRect(QRect(0, y + 1, r.w, 2), c);
    }
}

void meterMarks(QPainter &p, const Row &r)
{
    // Marks in dB below full scale, top to bottom; the meter's 156 rows start
    // 8 rows down the 172-row scale.
    const int marks[] = {0, 3, 10, 20, 30, 40, 50, 60};
    QFont f;
    f.setPixelSize(7);
    p.setFont(f);
    for (int db : marks) {
        // The scale is linear in dB, and 155 is the distance between the first and last of the 156
        // rows: 0 lands on row 8, 20 on row 60 and 60 on row 163.
        const int y = 8 + int(std::lround(155.0 * db / 60.0));
        p.fillRect(QRect(r.w - 3, y, 3, 1), r.line);
        p.setPen(r.fg);
        // The text box is 9 rows high and centred on the tick, so the label for 0 starts at row 4
        // and is not cut off at the top of the image.
        p.drawText(QRect(0, y - 4, r.w - 4, 9), Qt::AlignRight | Qt::AlignVCenter, QString::number(db));
    }
}

// ---- Signal-flow diagram art of the configuration program ----------------------
// Connectors are a plate (bg, line) with the jack drawn in fg; the accent
// colour is the signal-state lamp (none for the plain picture). The plate
// stands 7 pixels in from the picture's sides (the item's clickable area)
// and 4 from its top and bottom: the diagram puts its labels one pixel left
// of the picture and 39 pixels right of its left edge, and the reference's
// "Genlock:" 32 pixels in and 28 down, all beside the plate, never on it.
// The reference picture is 36 high (its plate 24): the row stays where a
// 40-high picture would put it, clear of the page's title under the diagram.
void diagramConnector(QPainter &p, const Row &r, const QString &kind)
{
    // The reference's plate ends 28 pixels down, where its "Genlock:" label begins.
    const QRectF box(7.5, 4.5, r.w - 15, kind == "ref" ? std::min(r.h - 9.0, 23.0) : r.h - 9.0);
    p.setPen(r.line.alpha() ? QPen(r.line, 1) : Qt::NoPen);
    p.setBrush(r.bg);
    p.drawRoundedRect(box, 5, 5);
    // The jacks are laid out from the plate's centre and size, not the image's, so they stay
    // centred on the reference's shorter plate as well.
    const qreal cx = box.center().x(), cy = box.center().y(), w = box.width(), h = box.height();
    stroke(p, r.fg, 2);
    if (kind == "sdi") {  // a bayonet jack: ring, pin and the two lugs
        p.drawEllipse(QPointF(cx, cy), w * 0.3, h * 0.3);
        // The brush is set only after the ring is drawn; set earlier, it would fill the ring and
        // hide the pin.
        p.setBrush(r.fg);
        p.drawEllipse(QPointF(cx, cy), 2.2, 2.2);
        // The lugs reach from the ring's edge at 0.3 of the width to 0.44, just short of the
        // plate's edge at 0.5.
        p.drawLine(QPointF(cx - w * 0.44, cy), QPointF(cx - w * 0.3, cy));
        p.drawLine(QPointF(cx + w * 0.3, cy), QPointF(cx + w * 0.44, cy));
    } else if (kind == "hdmi") {  // the tapered plug face
        const qreal pw = w * 0.72, ph = h * 0.36;
        p.drawPolygon(QPolygonF({{cx - pw / 2, cy - ph / 2}, {cx + pw / 2, cy - ph / 2}, {cx + pw / 2, cy},
                                 {cx + pw / 3, cy + ph / 2}, {cx - pw / 3, cy + ph / 2}, {cx - pw / 2, cy}}));
        p.drawLine(QPointF(cx - pw / 3, cy), QPointF(cx + pw / 3, cy));
    } else if (kind == "analog") {  // three phono jacks
        // Both radii come from the width, so the jacks stay round whatever the plate's height.
        for (int i = -1; i <= 1; ++i)
            p.drawEllipse(QPointF(cx + i * w * 0.3, cy), w * 0.1, w * 0.1);
    } else if (kind == "ref") {  // a sync pulse train
        // Four steps share 72 percent of the width, leaving 14 percent free on each side. On the
        // 23-high reference plate a quarter of the height is 5.75, so the limit of 5 applies.
        const qreal left = box.left() + w * 0.14, step = w * 0.72 / 4, half = std::min(5.0, h * 0.25);
        QPainterPath path(QPointF(left, cy + half));
        for (int i = 0; i < 4; ++i) {
            const qreal x = left + i * step;
            // Each step is low for its first 30 percent, high up to 70 percent and low again. It
            // ends where the next begins, so the train is one unbroken line.
            path.lineTo(x + step * 0.3, cy + half);
            path.lineTo(x + step * 0.3, cy - half);
            path.lineTo(x + step * 0.7, cy - half);
            path.lineTo(x + step * 0.7, cy + half);
            path.lineTo(x + step, cy + half);
        }
        p.drawPath(path);
    }
    if (r.accent.alpha()) {
        p.setPen(Qt::NoPen);
        p.setBrush(r.accent);
        p.drawEllipse(QPointF(box.right() - 4.5, box.top() + 4.5), 2.5, 2.5);
    }
}

// A converter box; "down" and "up" add the direction arrow on its left.
void diagramConverter(QPainter &p, const Row &r, const QString &kind)
{
    // The box is drawn first and the arrow over it, at fixed pixel positions near the left edge.
    // Other kinds give just the box.
    plate(p, r, 4, 1);
    if (kind == "down")
        polygon(p, r.accent, {{3.5, 10}, {8.5, 10}, {6, 16}});
    else if (kind == "up")
        polygon(p, r.accent, {{3.5, 16}, {8.5, 16}, {6, 10}});
}

// The small picture of a conversion, drawn on the converter at (10, 8).
void diagramOverlay(QPainter &p, const Row &r, const QString &name)
{
    const qreal w = r.w, h = r.h;
    stroke(p, r.fg, 1.2);
    // The part before the first underscore selects the drawing, and a final "_in" only affects the
    // direction: "crossup_in" gives the stem "crossup" with in true.
    const QString stem = name.section(QLatin1Char('_'), 0, 0);
    const bool in = name.endsWith(QLatin1String("_in"));
    // Adds the half-pixel shift itself and draws with whatever pen and brush are current, so
    // callers pass whole-pixel positions.
    auto frame = [&](qreal x, qreal y, qreal fw, qreal fh) { p.drawRect(QRectF(x + 0.5, y + 0.5, fw, fh)); };
    if (stem == "crossup" || stem == "crossdown" || stem == "up" || stem == "down") {
        // The small frame goes on the left when grow and in agree. "up_in" therefore shows small
        // then big, "up" without the suffix big then small, and "down_in" also big then small.
        const bool grow = stem == "crossup" || stem == "up";
        const qreal small = stem.startsWith(QLatin1String("cross")) ? 0.7 : 0.5;
        // From the small picture to the big one (or back), read in signal direction.
        const bool smallLeft = grow != !in ? true : false;
        // Each half of the picture holds one frame. At 40 by 22 the big frame area is 18 by 20,
        // and "up" gives a small frame of 9 by 10.
        const qreal sw = (w / 2 - 2) * small, sh = (h - 2) * small;
        const qreal bw = w / 2 - 2, bh = h - 2;
        if (smallLeft) {
            // The 0.5 taken off here cancels the shift inside frame(), which leaves the small
            // picture exactly centred in height.
            frame(0, (h - sh) / 2 - 0.5, sw, sh);
            frame(w / 2 + 1, 0, bw - 1, bh);
        } else {
            frame(0, 0, bw - 1, bh);
            frame(w - sw - 1, (h - sh) / 2 - 0.5, sw, sh);
        }
    } else if (stem == "letterbox" || stem == "pillarbox") {
        frame(0, 0, w - 1.5, h - 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(r.fg);
        // The solid bars each cover 20 percent of the height or width, at the top and bottom for
        // the letterbox and at the sides otherwise.
        if (stem == "letterbox") {
            p.drawRect(QRectF(0, 0, w, h * 0.2));
            p.drawRect(QRectF(0, h * 0.8, w, h * 0.2));
        } else {
            p.drawRect(QRectF(0, 0, w * 0.2, h));
            p.drawRect(QRectF(w * 0.8, 0, w * 0.2, h));
        }
    } else if (stem == "hcrop" || stem == "vcrop") {
        frame(0, 0, w - 1.5, h - 1.5);
        QPen dash(r.fg, 1, Qt::DashLine);
        p.setPen(dash);
        // The dashed lines mark the cut: upright ones at 20 and 80 percent of the width, or level
        // ones at 25 and 75 percent of the height.
        if (stem == "hcrop") {
            p.drawLine(QPointF(w * 0.2, 0), QPointF(w * 0.2, h));
            p.drawLine(QPointF(w * 0.8, 0), QPointF(w * 0.8, h));
        } else {
            p.drawLine(QPointF(0, h * 0.25), QPointF(w, h * 0.25));
            p.drawLine(QPointF(0, h * 0.75), QPointF(w, h * 0.75));
        }
    } else if (stem == "deinterlace") {
        // Five evenly spaced lines, of which the second and fourth stop at 45 percent of the
        // width, so the left part shows all the lines and the right part every other one.
        for (int i = 0; i < 5; ++i)
            p.drawLine(QPointF(1, 2 + i * (h - 4) / 4.0), QPointF(i % 2 ? w * 0.45 : w - 1, 2 + i * (h - 4) / 4.0));
    } else if (stem.startsWith(QLatin1String("quad")) || stem == "4kqtr") {
        frame(0, 0, w - 1.5, h - 1.5);
        p.drawLine(QPointF(w / 2, 0), QPointF(w / 2, h));
        p.drawLine(QPointF(0, h / 2), QPointF(w, h / 2));
        p.setPen(Qt::NoPen);
        p.setBrush(r.accent.alpha() ? r.accent : r.fg);
        // The digit after "quad" counts from 1, row by row: "quad3" gives q = 2, which is column 0
        // of row 1, the lower left quarter. "4kqtr" has no such digit and marks a centred area of
        // 40 percent instead.
        const int q = stem == "4kqtr" ? 0 : stem.mid(4).toInt() - 1;
        if (stem == "4kqtr")
            p.drawRect(QRectF(w * 0.3, h * 0.3, w * 0.4, h * 0.4));
        else
            p.drawRect(QRectF((q % 2) * w / 2 + 1, (q / 2) * h / 2 + 1, w / 2 - 2, h / 2 - 2));
    } else if (stem == "pulldown") {  // 2:3 cadence: two and three fields
        // The first two bars are shorter, and the last three are taller and moved 1.5 to the
        // right, so a wider gap separates the groups. At width 42 the bars repeat every 8 pixels
        // and are 6 wide.
        for (int i = 0; i < 5; ++i)
            bar(p, r.fg, 1 + i * (w - 2) / 5.0 + (i >= 2 ? 1.5 : 0), i >= 2 ? 2 : 5, (w - 2) / 5.0 - 2, h - (i >= 2 ? 4 : 10));
    } else if (stem == "4k") {  // half rate: every other frame kept
        // The first and third frames are filled and the second and fourth only outlined.
        for (int i = 0; i < 4; ++i) {
            p.setPen(QPen(r.fg, 1.2));
            p.setBrush(i % 2 ? Qt::NoBrush : QBrush(r.fg));
            p.drawRect(QRectF(1 + i * (w - 2) / 4.0, 3, (w - 2) / 4.0 - 2, h - 6));
        }
    }
}

// The frame buffer: a tall panel holding `count` memory strips at its foot.
// The panel leaves 8 pixels free at the top and 5 at the foot, where the
// diagram sets the format line above it and "Frame Buffer" under it.
void diagramFrameBuffer(QPainter &p, const Row &r, int count)
{
    p.setPen(QPen(r.line, 2));
    p.setBrush(r.bg);
    p.drawRoundedRect(QRectF(1.5, 8.5, r.w - 3, r.h - 14), 8, 8);
    const qreal top = r.h - 14, left = 12, width = r.w - 24;
    // The lower limit of 1 prevents a division by zero when count is 0; the loop then draws no
    // strips and the panel stays empty. With a width of 100 and four strips, each gets 25 pixels
    // and is drawn 23 wide.
    const qreal each = width / std::max(1, count);
    for (int i = 0; i < count; ++i)
        bar(p, r.fg, left + i * each + 1, top, each - 2, 6);
}

// The programs' icon: a picture frame with sprocket holes on a plate, a
// play triangle in the accent colour inside and the record lamp (line) at
// its corner.
void appIcon(QPainter &p, const Row &r)
{
    p.setPen(Qt::NoPen);
    p.setBrush(r.bg);
    // The plate covers the whole image in pixels and must precede glyphSpace(), after which
    // coordinates count in a 48-unit box.
    p.drawRoundedRect(QRectF(0, 0, r.w, r.h), r.w * 0.18, r.h * 0.18);
    glyphSpace(p, r, 48);
    stroke(p, r.fg, 2.5);
    p.drawRoundedRect(QRectF(7, 11, 34, 26), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(r.fg);
    // The holes lie just outside the frame, which spans 11 to 37 in height: one row from 6.5 to 9,
    // the other from 39 to 41.5.
    for (int i = 0; i < 5; ++i) {
        p.drawRect(QRectF(10 + i * 6.3, 6.5, 3.4, 2.5));
        p.drawRect(QRectF(10 + i * 6.3, 39, 3.4, 2.5));
    }
    triangleRight(p, r.accent, 19, 24, 12, 14);
    // Only the brush changes, because triangleRight() has already left the painter without a pen.
    p.setBrush(r.line);
    p.drawEllipse(QPointF(37.5, 14.5), 2.6, 2.6);
}

// Builds the table of shapes that need no parameter. A new one needs only an entry here, since
// drawRow() tries the full shape name in this table before looking at any prefix.
std::map<QString, Painter> painters()
{
    std::map<QString, Painter> m;
    m["fill"] = [](QPainter &p, const Row &r) { p.fillRect(QRect(0, 0, r.w, r.h), r.bg); };
    m["panel"] = [](QPainter &p, const Row &r) { plate(p, r, 3); };
    m["panel-square"] = [](QPainter &p, const Row &r) { plate(p, r, 0); };
    m["app-icon"] = appIcon;
    m["strip"] = [](QPainter &p, const Row &r) {  // flat fill, a light top line, a dark bottom line
        p.fillRect(QRect(0, 0, r.w, r.h), r.bg);
        // Here line and accent are edge colours: line paints the top row and accent the bottom
        // one.
        p.fillRect(QRect(0, 0, r.w, 1), r.line);
        p.fillRect(QRect(0, r.h - 1, r.w, 1), r.accent);
    };
    m["button"] = [](QPainter &p, const Row &r) { plate(p, r, 4); };
    m["vline"] = [](QPainter &p, const Row &r) {
        p.fillRect(QRect(0, 2, 1, r.h - 4), r.fg);
        p.fillRect(QRect(1, 2, r.w - 1, r.h - 4), r.line);
    };
    m["checkbox"] = [](QPainter &p, const Row &r) {
        plate(p, r, 3, 1);
        // The accent colour carries the state: "-" leaves the box empty, so the checked and
        // unchecked pictures are two table rows with the same shape.
        if (r.accent.alpha())
            checkGlyph(p, r.accent, inset(r, 3), 2);
    };
    m["radio"] = [](QPainter &p, const Row &r) {
        p.setPen(r.line.alpha() ? QPen(r.line, 1) : Qt::NoPen);
        p.setBrush(r.bg);
        p.drawEllipse(inset(r, 1));
        if (r.accent.alpha()) {
            p.setPen(Qt::NoPen);
            p.setBrush(r.accent);
            p.drawEllipse(QPointF(r.w / 2.0, r.h / 2.0), r.w * 0.19, r.h * 0.19);
        }
    };
    m["check"] = [](QPainter &p, const Row &r) { checkGlyph(p, r.fg, QRectF(0.5, 0.5, r.w - 1, r.h - 1), 2); };
    m["arrow-up"] = [](QPainter &p, const Row &r) { arrow(p, r, 0); };
    m["arrow-down"] = [](QPainter &p, const Row &r) { arrow(p, r, 1); };
    m["arrow-right"] = [](QPainter &p, const Row &r) { arrow(p, r, 2); };
    m["arrow-left"] = [](QPainter &p, const Row &r) { arrow(p, r, 3); };
    m["magnifier"] = [](QPainter &p, const Row &r) {
        glyphSpace(p, r, 16);
        stroke(p, r.fg, 1.6);
        p.drawEllipse(QPointF(6.5, 6.5), 4, 4);
        p.drawLine(QPointF(9.5, 9.5), QPointF(13.5, 13.5));
    };
    m["handle"] = [](QPainter &p, const Row &r) {
        p.setPen(r.line.alpha() ? QPen(r.line, 1) : Qt::NoPen);
        p.setBrush(r.bg);
        p.drawEllipse(inset(r, 0.5));
        p.setPen(Qt::NoPen);
        p.setBrush(r.fg);
        p.drawEllipse(QPointF(r.w / 2.0, r.h / 2.0), r.w * 0.16, r.h * 0.16);
    };
    m["grip"] = [](QPainter &p, const Row &r) {  // three dots along the longer side
        p.setPen(Qt::NoPen);
        p.setBrush(r.fg);
        const bool horizontal = r.w >= r.h;
        for (int i = -1; i <= 1; ++i) {
            const QPointF c = horizontal ? QPointF(r.w / 2.0 + i * 5, r.h / 2.0) : QPointF(r.w / 2.0, r.h / 2.0 + i * 5);
            p.drawEllipse(c, 1.2, 1.2);
        }
    };
    m["switch"] = [](QPainter &p, const Row &r) {  // a pill with its knob left (off) or right (on: accent set)
        // For a 40 by 20 image the pill is 38 by 18 starting at (1, 1), and the knob is 14 across;
        // its left edge is at 3 when off and at 23 when on.
        const QRectF pill = inset(r, 0.5);
        p.setPen(QPen(r.line, 1));
        p.setBrush(r.bg);
        p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        const bool on = r.accent.alpha() != 0;
        const qreal d = pill.height() - 4;
        const qreal x = on ? pill.right() - 2 - d : pill.left() + 2;
        p.setPen(Qt::NoPen);
        p.setBrush(on ? r.accent : r.fg);
        p.drawEllipse(QRectF(x, pill.top() + 2, d, d));
    };
    m["timeline-mark-in"] = [](QPainter &p, const Row &r) {
        // A flag across the full width narrows into a stem 3 pixels wide. The qreal casts are
        // needed because braces do not allow an int variable to be narrowed to a floating-point
        // coordinate.
        polygon(p, r.fg, {{0, 0}, {qreal(r.w), 0}, {qreal(r.w), 5}, {3, 8}, {3, qreal(r.h)}, {0, qreal(r.h)}});
    };
    m["timeline-mark-out"] = [](QPainter &p, const Row &r) {
        const qreal w = r.w;
        // The same outline as the mark-in with x replaced by w - x, so the stem stands at the
        // right edge; a change to one shape belongs in both.
        polygon(p, r.fg, {{w, 0}, {0, 0}, {0, 5}, {w - 3, 8}, {w - 3, qreal(r.h)}, {w, qreal(r.h)}});
    };
    m["playhead"] = [](QPainter &p, const Row &r) {
        const qreal w = r.w, cx = w / 2.0;
        p.setPen(QPen(r.line, 1));
        p.setBrush(r.fg);
        p.drawPolygon(QPolygonF({{1.5, 2.5}, {w - 1.5, 2.5}, {w - 1.5, 9}, {cx, 14}, {1.5, 9}}));
        // The stem starts at 13, one pixel above the head's point at 14, so the two overlap
        // without a gap.
        p.fillRect(QRectF(cx - 1, 13, 2, r.h - 13), r.fg);
    };
    m["meter"] = meter;
    m["meter-marks"] = meterMarks;
    m["offline-meter"] = [](QPainter &p, const Row &r) {
        p.fillRect(QRect(0, 0, r.w, r.h), r.bg);
        // Uses the same row steps as meter(), so the segments of both pictures line up at equal
        // heights, but in a single colour.
        for (int y = r.h - 3; y >= 0; y -= 3)
            p.fillRect(QRect(0, y + 1, r.w, 2), r.fg);
        stroke(p, r.line, 1);
        p.drawLine(QPointF(0.5, 0.5), QPointF(r.w - 0.5, r.h - 0.5));
    };
    return m;
}

// Returns false when neither the table nor a known prefix matches, which main() reports as a bad
// row.
bool drawRow(const Row &r, QImage &img)
{
    // Built on the first call and kept for all later rows.
    static const std::map<QString, Painter> table = painters();
    img = QImage(r.w, r.h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before shapes that cover only part
    // of it are drawn.
    img.fill(Qt::transparent);
    // The painter is local, so painting on img has ended by the time the caller saves it.
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    auto it = table.find(r.shape);
    if (it != table.end()) {
        it->second(p, r);
        return true;
    }
    // "glyph:NAME" draws a transport glyph on an optional plate; "bin:NAME"
    // and "bin-offline:NAME" the bin icons.
    const QString kind = r.shape.section(QLatin1Char(':'), 0, 0);
    // Everything after the first colon is the name: "bin:audio" gives the kind "bin" and the name
    // "audio".
    const QString name = r.shape.section(QLatin1Char(':'), 1);
    if (kind == QLatin1String("glyph")) {
        plate(p, r, 4);
        glyphSpace(p, r);
        glyph(p, name, r.fg);
        return true;
    }
    if (kind == QLatin1String("dp-connector")) {
        diagramConnector(p, r, name);
        return true;
    }
    if (kind == QLatin1String("dp-converter")) {
        diagramConverter(p, r, name);
        return true;
    }
    if (kind == QLatin1String("dp-overlay")) {
        diagramOverlay(p, r, name);
        return true;
    }
    if (kind == QLatin1String("dp-framebuffer")) {
        // Text that is not a number gives 0, which draws the panel without strips.
        diagramFrameBuffer(p, r, name.toInt());
        return true;
    }
    if (kind == QLatin1String("bin") || kind == QLatin1String("bin-offline")) {
        glyphSpace(p, r, 16);
        binGlyph(p, name, r.fg);
        if (kind == QLatin1String("bin-offline"))
            offlineBadge(p, r.accent);
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char **argv)
{
    // Must exist before text is drawn, since fonts depend on it. It also removes Qt's own options,
    // such as "-platform offscreen", from argc and argv, so the count below sees only the
    // program's arguments.
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <table> <output root>\n", argv[0]);
        return 2;
    }
    QFile table(QString::fromLocal8Bit(argv[1]));
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir root(QString::fromLocal8Bit(argv[2]));
    QTextStream in(&table);
    int lineNo = 0, written = 0, failed = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Counts blank and comment lines too, so the numbers in the messages match the table as an
        // editor shows it.
        ++lineNo;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Splits at runs of blanks, so columns may be aligned freely, but no field can contain a
        // space. The earlier trimming prevents empty fields at either end.
        const QStringList f = line.split(QRegExp(QStringLiteral("\\s+")));
        if (f.size() != 8) {
            std::fprintf(stderr, "%s:%d: want 8 fields, got %d\n", argv[1], lineNo, int(f.size()));
            ++failed;
            continue;
        }
        Row r;
        r.path = f[0];
        // Text that is not a number becomes 0 and is caught by the size check below.
        r.w = f[1].toInt();
        r.h = f[2].toInt();
        r.shape = f[3];
        r.fg = parseColor(f[4]);
        r.bg = parseColor(f[5]);
        r.line = parseColor(f[6]);
        r.accent = parseColor(f[7]);
        QImage img;
        // drawRow() comes last so that it runs only with a positive size. The path test matches
        // ".." anywhere, so a name such as "a..b.png" is refused as well.
        if (r.w <= 0 || r.h <= 0 || r.path.contains(QLatin1String("..")) || !drawRow(r, img)) {
            std::fprintf(stderr, "%s:%d: bad row (size or shape \"%s\")\n", argv[1], lineNo, qPrintable(r.shape));
            ++failed;
            continue;
        }
        const QString out = root.filePath(r.path);
        // Creates missing parent folders and accepts existing ones. The result is not tested here;
        // a folder that could not be made shows up as a failed save.
        QDir().mkpath(QFileInfo(out).path());
        // The format is named outright, so the file is a PNG whatever extension the path has.
        if (!img.save(out, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
            ++failed;
            continue;
        }
        ++written;
    }
    std::printf("%d images written, %d rows failed\n", written, failed);
    // A bad row does not stop the others, but a single one makes the exit code 1, so a calling
    // script can notice it; wrong usage gives 2.
    return failed ? 1 : 0;
}
