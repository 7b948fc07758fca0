// Chart popup: Esc and the close button only ask the owner to dismiss it.
#include "benchtool/gui/GraphPopup.h"

#include "benchtool/gui/ZQWidget.h"

#include <QtCharts/QChartView>

GraphPopup::GraphPopup(QWidget *parent) : QDialog(parent)
{
    m_view = new QtCharts::QChartView;
    m_view->setRenderHint(QPainter::Antialiasing);
    auto *layout = new ZQHBoxLayout(this);
    layout->addWidget(m_view);
    resize(640, 480);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
}

GraphPopup::~GraphPopup()
{
    // The chart belongs to the main window: take it out before the view goes.
    m_view->setChart(new QtCharts::QChart);
    delete m_view;
}

void GraphPopup::setChart(QtCharts::QChart *chart)
{
    m_chart = chart;
    m_view->setChart(chart);
}

void GraphPopup::reject()
{
    emit byebye();
}
