// The bin header's column menu and persisted column settings.
#include "ingestdesk/bin/ZavBrowserHeaderView.h"

#include "ingestdesk/bin/UvoBinStrings.h"
#include "ingestdesk/bin/UvoBrowserColumn.h"
#include "widgets/ZavMenu.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QIcon>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>

#include <algorithm>

namespace {
// Shows and hides columns from a context menu, scrolls a newly shown column into sight and keeps
// column settings in QSettings. An action's data is read as the column's logical index. Showing a
// column records it in m_pendingSection, and scrollPendingSectionIntoView keeps trying until the
// column is visible. Saving and loading share one array with an entry per logical index, so a
// column's index has to mean the same column from one run to the next.
const char kSettingsArray[] = "bin/column_settings";
}

ZavBrowserHeaderView::ZavBrowserHeaderView(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
{
    setSectionsMovable(true);
    setHighlightSections(true);
    setToolTip(UvoBinStrings::text("browser_column_header_tooltip"));
}

ZavBrowserHeaderView::~ZavBrowserHeaderView()
{
    // The menu is created without a parent, so no other object deletes it; deleting null is
    // harmless if it was never opened.
    delete m_columnMenu;
}

void ZavBrowserHeaderView::fillColumnMenu()
{
    if (!m_columnMenu) {
        m_columnMenu = new ZavMenu();
        connect(m_columnMenu, &QMenu::triggered, this, &ZavBrowserHeaderView::changeColumnVisibility);
    }
    // Refilled before each popup, so the check marks follow the current visibility.
    m_columnMenu->clearItems();
    for (int id = 0; id < UvoBrowserColumns::Count; ++id) {
        QAction *action = m_columnMenu->addItem(UvoBrowserColumns::column(id).translatedTitle(), id);
        action->setCheckable(false);
        if (!isSectionHidden(id))
            action->setIcon(QIcon(QStringLiteral(":/zavapp/media/slate/checkmark.png")));
    }
}

void ZavBrowserHeaderView::contextMenuEvent(QContextMenuEvent *event)
{
    fillColumnMenu();
    m_columnMenu->popup(event->globalPos());
}

void ZavBrowserHeaderView::changeColumnVisibility(QAction *action)
{
    if (!action)
        return;
    const int section = action->data().toInt();
    if (!isSectionHidden(section)) {
        setSectionHidden(section, true);
        return;
    }
    // The last column stretches over the rest of the view; a column shown
    // after it would start past that stretch, out of sight. The stretched
    // column goes back to its own width first.
    const int last = lastVisibleSection();
    if (stretchLastSection() && last >= 0 && visualIndex(section) > visualIndex(last))
        resizeSection(last, UvoBrowserColumns::column(last).defaultWidth);
    setSectionHidden(section, false);
    // Scrolled into view, so the user sees what the menu added: once the
    // view has laid out its new width (its scroll range then changes).
    m_pendingSection = section;
    auto *area = qobject_cast<QAbstractScrollArea *>(parentWidget());
    if (area && !m_watchingRange) {
        // The connection is made once; a second one would run the slot twice for each range
        // change.
        m_watchingRange = true;
        connect(area->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
                &ZavBrowserHeaderView::scrollPendingSectionIntoView);
    }
    QTimer::singleShot(0, this, &ZavBrowserHeaderView::scrollPendingSectionIntoView);
}

void ZavBrowserHeaderView::scrollPendingSectionIntoView()
{
    auto *area = qobject_cast<QAbstractScrollArea *>(parentWidget());
    const int section = m_pendingSection;
    if (!area || section < 0 || section >= count() || isSectionHidden(section)) {
        m_pendingSection = -1;
        return;
    }
    QScrollBar *bar = area->horizontalScrollBar();
    const int left = sectionPosition(section);
    const int right = left + sectionSize(section);
    const int width = area->viewport()->width();
    // A column at 900 that is 150 wide in a 600 wide viewport gives min(900, 1050 - 600) = 450, so
    // its right edge just fits. A column wider than the viewport is aligned on its left edge
    // instead.
    const int wanted = std::max(0, std::min(left, right - width));
    if (right - bar->value() <= width && left >= bar->value()) {
        m_pendingSection = -1;   // in sight
        return;
    }
    // If the range so far ends at 300 and 450 is wanted, the bar stops at 300 and the section
    // stays pending for the next rangeChanged.
    bar->setValue(std::min(bar->maximum(), wanted));
    if (bar->value() == wanted)
        m_pendingSection = -1;   // else again when the range has grown
}

int ZavBrowserHeaderView::lastVisibleSection() const
{
    for (int visual = count() - 1; visual >= 0; --visual) {
        const int logical = logicalIndex(visual);
        if (!isSectionHidden(logical))
            return logical;
    }
    return -1;
}


// Needs the model in place, as count() is 0 without one. Values that were not stored fall back to
// the column's own index, default width and default visibility.
void ZavBrowserHeaderView::loadPersistantGUISettings()
{
    QSettings settings;
    const int sections = count();
    settings.beginReadArray(QLatin1String(kSettingsArray));
    for (int i = 0; i < sections; ++i) {
        settings.setArrayIndex(i);
        const UvoBrowserColumn &column = UvoBrowserColumns::column(i);
        const int stored = settings.value(QStringLiteral("visual_index"), i).toInt();
        const int width = settings.value(QStringLiteral("width"), column.defaultWidth).toInt();
        const bool hidden = settings.value(QStringLiteral("hidden"), !column.shownByDefault).toBool();
        if (stored >= 0 && stored < sections)
            moveSection(visualIndex(i), stored);
        // A hidden section reports size 0 when saved, so a stored 0 means the default width.
        resizeSection(i, width > 0 ? width : column.defaultWidth);
        setSectionHidden(i, hidden);
    }
    settings.endArray();
}

void ZavBrowserHeaderView::savePersistantGUISettings()
{
    QSettings settings;
    const int sections = count();
    settings.beginWriteArray(QLatin1String(kSettingsArray));
    for (int i = 0; i < sections; ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("name"),
                          model() ? model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString() : QString());
        // The visual index is what loading reads back; the name is written but not read by
        // loadPersistantGUISettings.
        settings.setValue(QStringLiteral("visual_index"), visualIndex(i));
        settings.setValue(QStringLiteral("width"), sectionSize(i));
        settings.setValue(QStringLiteral("hidden"), isSectionHidden(i));
    }
    settings.endArray();
}
