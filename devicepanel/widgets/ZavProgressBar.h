// A progress bar whose chunk has rounded right corners only when it is full,
// so a partly filled bar ends square.
#pragma once

#include <QProgressBar>

class ZavProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit ZavProgressBar(QWidget* parent = nullptr);

    // Hide the base's setters: they change the chunk's corners first.
    void setValue(int value);
    void setMaximum(int maximum);
};
