// Meta-type registration of the window's enumerations and the image loader.
#include "benchtool/gui/BenchGuiTypes.h"

#include <QPixmap>
#include <QString>

// The images live in a static library: their registration must be pulled in by name.
static void initBenchResources()
{
    Q_INIT_RESOURCE(benchtool);
}

void registerBenchGuiTypes()
{
    initBenchResources();
    qRegisterMetaType<elementId>("elementId");
    qRegisterMetaType<eDisplayMode>("eDisplayMode");
}

QPixmap benchImage(const char *name)
{
    // Names are given with or without ".png"; Qt's loader probes the suffix.
    QPixmap p(QString::fromLatin1(name));
    if (p.isNull())
        p.load(QString::fromLatin1(name) + QStringLiteral(".png"));
    return p;
}
