// A chart enlarged in a window of its own. The chart is lent by the main
// window, which also decides when the popup goes away.
#pragma once

#include <QDialog>

namespace QtCharts {
class QChart;
class QChartView;
}

class GraphPopup : public QDialog
{
    Q_OBJECT
public:
    explicit GraphPopup(QWidget *parent = nullptr);
    ~GraphPopup() override;

    void setChart(QtCharts::QChart *chart);
    QtCharts::QChart *chart() const { return m_chart; }
    // Lets go of the lent chart so that its owner's view can show it again.
    void releaseChart();
    QtCharts::QChartView *view() const { return m_view; }

signals:
    void byebye();

public slots:
    void reject() override;

private:
    QtCharts::QChartView *m_view;
    QtCharts::QChart *m_chart = nullptr;
};
