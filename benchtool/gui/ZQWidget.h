// Zero-margin widget and layouts: every layout of benchtool's window is built
// from these so that the fixed artwork sizes add up without Qt's default gaps.
#pragma once

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>

class ZQWidget : public QWidget
{
public:
    explicit ZQWidget(QWidget *parent = nullptr) : QWidget(parent) { setContentsMargins(0, 0, 0, 0); }
};

class ZQVBoxLayout : public QVBoxLayout
{
public:
    explicit ZQVBoxLayout(QWidget *parent = nullptr) : QVBoxLayout(parent)
    {
        setAlignment(Qt::AlignTop);
        setSpacing(0);
        setContentsMargins(0, 0, 0, 0);
    }
};

class ZQHBoxLayout : public QHBoxLayout
{
public:
    explicit ZQHBoxLayout(QWidget *parent = nullptr) : QHBoxLayout(parent)
    {
        setAlignment(Qt::AlignLeft);
        setSpacing(0);
        setContentsMargins(0, 0, 0, 0);
    }
};

class ZQStackedWidget : public QStackedWidget
{
public:
    explicit ZQStackedWidget(QWidget *parent = nullptr) : QStackedWidget(parent) { setContentsMargins(0, 0, 0, 0); }
};
