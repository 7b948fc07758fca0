// The bin's column header: movable sections, a context menu that shows and
// hides columns, and the column order, widths and visibility kept in the
// application's settings under "bin/column_settings".
#pragma once

#include <QHeaderView>

class QAction;
class ZavMenu;

class ZavBrowserHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit ZavBrowserHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr);
    ~ZavBrowserHeaderView() override;

    ZavMenu *columnMenu() const { return m_columnMenu; }

public slots:
    void loadPersistantGUISettings();
    void savePersistantGUISettings();
    void changeColumnVisibility(QAction *action);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Fills the column menu with one entry per column.
    void fillColumnMenu();
    // The logical index of the right-most shown column, or -1.
    int lastVisibleSection() const;
    void scrollPendingSectionIntoView();

    ZavMenu *m_columnMenu = nullptr;
    // The column last shown from the menu, until it has been scrolled into sight.
    int m_pendingSection = -1;
    bool m_watchingRange = false;
};
