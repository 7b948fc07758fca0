// A collapsible selection element of benchtool's sidebar: a header image with
// an arrow over a list of choices, one of them checked. Closed it shows the
// current choice only; the settings variant opens the settings dialog.
#pragma once

#include "benchtool/gui/BenchGuiTypes.h"

#include <QVariant>
#include <QWidget>

class QLabel;
class QListWidget;
class QListWidgetItem;

class SidebarElement : public QWidget
{
    Q_OBJECT
public:
    SidebarElement(const QPixmap &header, elementId id, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    void addItem(const QString &text, const QVariant &value);
    // The same, as row `row` (appended when past the end).
    void insertItem(int row, const QString &text, const QVariant &value);
    void selectItem(const QVariant &value);
    void hideItem(const QVariant &value);
    void showItem(const QVariant &value);
    QVariant itemData(int row) const;
    void clearItems();
    void collapse();
    void expand();

    elementId id() const { return m_id; }
    bool isOpen() const { return m_open; }
    QListWidget *list() const { return m_list; }
    QWidget *header() const { return m_header; }

signals:
    void sig_close();
    void sig_opened(elementId id);
    void sig_itemSelected(QListWidgetItem *item, elementId id);

public slots:
    void slot_close(elementId initiator);
    void slot_itemChanged(QListWidgetItem *current, QListWidgetItem *previous);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QListWidgetItem *findItem(const QVariant &value) const;
    // The open list's height: its shown rows, at most 96 pixels.
    int openListHeight() const;

    elementId m_id;
    bool m_open = false;
    QWidget *m_header = nullptr;
    QLabel *m_image = nullptr;
    QLabel *m_arrow = nullptr;
    QListWidget *m_list = nullptr;
};
