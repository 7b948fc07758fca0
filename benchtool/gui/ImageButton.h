// A push button that shows only its image, sized to it.
#pragma once

#include <QPixmap>
#include <QPushButton>

class ImageButton : public QPushButton
{
public:
    explicit ImageButton(const QPixmap &image, QWidget *parent = nullptr);
    void setImage(const QPixmap &image);
};
