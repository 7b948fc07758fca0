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
    // A lent chart belongs to the main window: take it out before the view
    // (which deletes the chart it shows) goes.
    releaseChart();
    delete m_view;
}

void GraphPopup::setChart(QtCharts::QChart *chart)
{
    // The view hands back its previous chart without deleting it: delete it
    // unless it is the chart lent before, which its owner holds again.
    QtCharts::QChart *old = m_view->chart();
    m_view->setChart(chart);
    if (old && old != m_chart && old != chart)
        delete old;
    m_chart = chart;
}

void GraphPopup::releaseChart()
{
    if (m_chart && m_view->chart() == m_chart)
        m_view->setChart(new QtCharts::QChart);
}

void GraphPopup::reject()
{
    emit byebye();
}
