// Draws benchtool's window images from images.table and writes the resource
// list benchtool.qrc beside them. Run by generate-images.sh, never by the
// build: the images are committed.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>

namespace {
// Turns a table field into a colour: "none" means fully transparent, and any other word goes to
// QColor's own parser, so both "red" and "#4c4c4c" work.
QColor colour(const QString &t)
{
    return t == QLatin1String("none") ? QColor(Qt::transparent) : QColor(t);
}

// Sizes the font in pixels, not points, so the text does not depend on the screen's DPI. The font
// and pen it sets stay on the painter.
void text(QPainter &p, const QRect &r, const QColor &c, int px, bool bold, int flags, const QString &s)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(px);
    f.setBold(bold);
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, flags, s);
}

// Draws one image by its kind. For an icon the caption picks the shape and is not written out. A
// kind or icon caption that matches no branch draws nothing, and main still saves the transparent
// image.
void draw(QPainter &p, int w, int h, const QString &kind, const QColor &fg, const QColor &bg, const QString &caption)
{
    const QRect all(0, 0, w, h);
    if (kind == QLatin1String("tab") || kind == QLatin1String("small")) {
        p.setPen(QColor(0x4c, 0x4c, 0x4c));
        p.setBrush(bg);
        // The half-pixel inset keeps the one-pixel outline on whole pixels: at w = 100 it runs
        // from 0.5 to 99.5, so the stroke fills the first and last columns.
        p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 5, 5);
        text(p, all, fg, 12, true, Qt::AlignCenter, caption);
    } else if (kind == QLatin1String("face")) {
        p.setPen(QPen(QColor(0x3a, 0x3a, 0x3a), 6));
        p.setBrush(bg);
        // The pen is 6 wide and centred on the ellipse, so an inset of 8 leaves the ring between 5
        // and 11 pixels from the edge.
        p.drawEllipse(QRectF(8, 8, w - 16, h - 16));
        text(p, QRect(0, h - 95, w, 30), fg, 17, false, Qt::AlignCenter, caption);
    } else if (kind == QLatin1String("header")) {
        text(p, all, fg, 13, true, Qt::AlignLeft | Qt::AlignVCenter, caption);
    } else if (kind == QLatin1String("logo")) {
        text(p, all.adjusted(2, 0, 0, 0), fg, 22, true, Qt::AlignLeft | Qt::AlignVCenter, caption);
    } else if (kind == QLatin1String("bar")) {
        p.fillRect(QRect(0, h / 2 - 1, w, 2), fg);
    } else if (kind == QLatin1String("icon")) {
        const QPointF c(w / 2.0, h / 2.0);
        p.setPen(Qt::NoPen);
        if (caption == QLatin1String("start") || caption == QLatin1String("stop")) {
            p.setBrush(bg);
            p.drawEllipse(c, w / 2.0 - 4, h / 2.0 - 4);
            p.setBrush(fg);
            // These offsets are pixels from the centre and do not grow with the image; only the
            // disc behind them does.
            if (caption == QLatin1String("start"))
                p.drawPolygon(QPolygonF({c + QPointF(-14, -20), c + QPointF(-14, 20), c + QPointF(22, 0)}));
            else
                p.drawRect(QRectF(c.x() - 17, c.y() - 17, 34, 34));
        } else if (caption.startsWith(QLatin1String("graph"))) {
            p.setBrush(bg);
            p.drawRoundedRect(QRectF(2, 2, w - 4, h - 4), 6, 6);
            p.setPen(QPen(fg, 3));
            p.setBrush(Qt::NoBrush);
            if (caption == QLatin1String("graph-open"))
                p.drawPolyline(QPolygonF({QPointF(10, 40), QPointF(20, 28), QPointF(30, 34), QPointF(46, 14)}));
            else {
                p.drawLine(QPointF(16, 16), QPointF(40, 39));
                p.drawLine(QPointF(40, 16), QPointF(16, 39));
            }
        } else if (caption == QLatin1String("arrow-right")) {
            // Both arrows use absolute coordinates centred near (12, 12), so they suit a 24 by 24
            // image.
            p.setBrush(fg);
            p.drawPolygon(QPolygonF({QPointF(8, 5), QPointF(8, 19), QPointF(17, 12)}));
        } else if (caption == QLatin1String("arrow-down")) {
            p.setBrush(fg);
            p.drawPolygon(QPolygonF({QPointF(5, 8), QPointF(19, 8), QPointF(12, 17)}));
        }
    }
}
} // namespace

int main(int argc, char **argv)
{
    // Qt needs the application object before any font is used, even when painting into a QImage.
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s images.table resources-folder\n", argv[0]);
        return 2;
    }
    QFile table(QString::fromLocal8Bit(argv[1]));
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir root(QString::fromLocal8Bit(argv[2]));
    root.mkpath(QStringLiteral("media"));
    QString qrc = QStringLiteral("<!DOCTYPE RCC>\n<!-- benchtool window images, drawn by tools/BenchImageGenerator "
                                 "from tools/images.table. -->\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n");
    // Counts blank and comment lines too, so an error names the line as an editor shows it.
    int line = 0;
    while (!table.atEnd()) {
        ++line;
        const QString l = QString::fromUtf8(table.readLine()).trimmed();
        // Only a leading # marks a comment; a colour such as "#ff0000" later in a row is kept.
        if (l.isEmpty() || l.startsWith(QLatin1Char('#')))
            continue;
        const QStringList f = l.split(QRegularExpression(QStringLiteral("\\s+")));
        bool okW = false, okH = false;
        // value() gives an empty string for a missing field, so a short row fails the check below
        // instead of reading past the list.
        const int w = f.value(1).toInt(&okW), h = f.value(2).toInt(&okH);
        // Seven fields make the caption compulsory, even for kinds that ignore it.
        if (f.size() < 7 || !okW || !okH || w <= 0 || h <= 0 || w > 4096 || h > 4096) {
            std::fprintf(stderr, "line %d: malformed row\n", line);
            return 1;
        }
        QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels until filled.
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // The caption is all that follows the sixth field, rejoined with single spaces.
        draw(p, w, h, f[3], colour(f[4]), colour(f[5]), f.mid(6).join(QLatin1Char(' ')));
        p.end();
        const QString rel = QStringLiteral("media/") + f[0] + QStringLiteral(".png");
        if (!img.save(root.filePath(rel))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(rel));
            return 1;
        }
        qrc += QStringLiteral("    <file>%1</file>\n").arg(rel);
    }
    qrc += QStringLiteral("</qresource>\n</RCC>\n");
    // Reached only when every row was drawn and saved, so a failed run leaves an earlier list
    // untouched.
    QFile out(root.filePath(QStringLiteral("benchtool.qrc")));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    out.write(qrc.toUtf8());
    return 0;
}
