// The batch capture table: reports every change of the current row and beeps
// when clicked while a capture has it disabled.
#pragma once

#include <QModelIndex>
#include <QTableView>

class UvoBatchTableView : public QTableView
{
    Q_OBJECT
public:
    explicit UvoBatchTableView(QWidget *parent = nullptr);

signals:
    void itemSelected(QModelIndex current);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    // A disabled widget never sees mousePressEvent; event() still runs.
    bool event(QEvent *event) override;
};
