// Image-only button: icon, icon size and fixed size all follow the image.
#include "benchtool/gui/ImageButton.h"

ImageButton::ImageButton(const QPixmap &image, QWidget *parent) : QPushButton(parent)
{
    setStyleSheet(QStringLiteral("QPushButton{background:none;border:0;border-image:none;}"));
    setImage(image);
}

void ImageButton::setImage(const QPixmap &image)
{
    setIcon(QIcon(image));
    setIconSize(image.size());
    setFixedSize(image.size());
}
