// A row of checkable buttons of which exactly one is current once any exists,
// like a segmented switch; the sheet rounds the outer ends by object name.
#pragma once

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QPushButton;

class ZavSegmentControl : public QWidget
{
    Q_OBJECT
public:
    explicit ZavSegmentControl(QWidget *parent = nullptr, int defaultSegmentWidth = 95);

    // Appends a fixed-width segment; width -1 takes the default width.
    void addSegment(const QString &text, int width = -1);
    // The button of a segment, or null for a bad index.
    QPushButton *segmentButton(int index) const;
    void setSegmentEnabled(bool enabled, int index);

public slots:
    void setCurrentSegment(int index);
    int currentSegment() const { return m_current; }
    int count() const;
    void toggleSegment(bool checked);

signals:
    void currentSegmentChanged(int index);
    void currentSegmentChanged(const QString &text);

private:
    void renameSegments();

    // A stretch, the segment buttons in order, a stretch: segment i is item i + 1.
    QHBoxLayout *m_layout;
    int m_defaultWidth;
    int m_current = -1;
};
