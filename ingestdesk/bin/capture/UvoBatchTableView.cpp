// Batch capture table view.
#include "ingestdesk/bin/capture/UvoBatchTableView.h"

#include <QApplication>
#include <QEvent>

// Passes on current-row changes as a signal and answers mouse presses on the disabled table with a
// beep.
UvoBatchTableView::UvoBatchTableView(QWidget *parent)
    : QTableView(parent)
{
}

void UvoBatchTableView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Keeps the base view's own handling, which this override would otherwise replace.
    QTableView::currentChanged(current, previous);
    emit itemSelected(current);
}

bool UvoBatchTableView::event(QEvent *event)
{
    if (!isEnabled() && event->type() == QEvent::MouseButtonPress) {
        QApplication::beep();
        return true;
    }
    return QTableView::event(event);
}
