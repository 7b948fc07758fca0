// Builds the application object: style first, then its palette, then the sheet,
// so that every widget created afterwards is polished with the final look.
#include "widgets/ZavApplication.h"

#include "widgets/ZavStyle.h"

ZavApplication::ZavApplication(int &argc, char **argv, int kind)
    : QApplication(argc, argv)
{
    auto *style = new ZavStyle(kind);  // Qt owns the style from here on
    QApplication::setStyle(style);
    QApplication::setPalette(style->standardPalette());
    QApplication::setStyleSheet(style->styleSheet());
}

ZavApplication::~ZavApplication() = default;
