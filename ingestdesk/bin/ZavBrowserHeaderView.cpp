// The bin header's column menu and persisted column settings.
#include "ingestdesk/bin/ZavBrowserHeaderView.h"

#include "ingestdesk/bin/UvoBinStrings.h"
#include "ingestdesk/bin/UvoBrowserColumn.h"
#include "widgets/ZavMenu.h"

#include <QContextMenuEvent>
#include <QIcon>
#include <QSettings>

namespace {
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
    delete m_columnMenu;
}

void ZavBrowserHeaderView::fillColumnMenu()
{
    if (!m_columnMenu) {
        m_columnMenu = new ZavMenu();
        connect(m_columnMenu, &QMenu::triggered, this, &ZavBrowserHeaderView::changeColumnVisibility);
    }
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
    setSectionHidden(section, !isSectionHidden(section));
}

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
        settings.setValue(QStringLiteral("visual_index"), visualIndex(i));
        settings.setValue(QStringLiteral("width"), sectionSize(i));
        settings.setValue(QStringLiteral("hidden"), isSectionHidden(i));
    }
    settings.endArray();
}
