// The preferences dialog's frame: the one instance, the pane list beside the
// page stack, pane switching and the two entry points other windows use
// (the capture-folder chooser and moving a widget after its key was written
// elsewhere). The panes are built in preferences/UvoPreferencesPages.cpp.
#include "ingestdesk/capture/UvoPreferences.h"

#include "ingestdesk/capture/preferences/PreferenceCatalogue.h"
#include "ingestdesk/capture/preferences/PreferencePanes.h"
#include "ingestdesk/capture/preferences/UvoPreferencesUi.h"
#include "widgets/ZavCheckBox.h"
#include "widgets/ZavComboBox.h"
#include "widgets/ZavPushButton.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Cleared by the dialog's destructor, so a caller after the main window has
// gone makes a new dialog instead of reaching a deleted one.
UvoPreferences* gInstance = nullptr;

}  // namespace

UvoPreferences* UvoPreferences::instance(QWidget* parent)
{
    if (!gInstance)
        new UvoPreferences(parent);   // the constructor registers itself
    return gInstance;
}

void UvoPreferences::chooseCapturePath()
{
    if (gInstance)
        gInstance->chooseCapturePathClicked();
}

void UvoPreferences::updateGuiFromPreference(int which)
{
    if (!gInstance || !gInstance->m_ui)
        return;
    UvoPreferencesUi* ui = gInstance->m_ui;
    // Moving the widget runs its own slot when the state changes, which
    // stores the value again and makes the usual announcement.
    switch (which) {
    case 1:
        ui->drawDesktop->setCheckState(viewerDrawDesktop() ? Qt::Checked : Qt::Unchecked);
        break;
    case 2:
        ui->drawDesktopCC->setCheckState(viewerDrawDesktopCC() ? Qt::Checked : Qt::Unchecked);
        break;
    case 3:
        ui->previewRate->setCurrentIndex(viewerCanvasRate());
        break;
    default:
        qDebug() << "updateGuiFromPreference - type not supported";
        break;
    }
}

UvoPreferences::UvoPreferences(QWidget* parent) : QDialog(parent), m_ui(new UvoPreferencesUi)
{
    // Registered before the panes are built: the scripting pane's start-up
    // announcement may reach a main window that asks for the dialog.
    gInstance = this;
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    setWindowTitle(tr("Preferences"));
    setObjectName(QStringLiteral("preferences"));
    setMinimumSize(600, 480);
    resize(833, 500);

    auto* outer = new QHBoxLayout;
    outer->setContentsMargins(5, 5, 5, 5);

    m_ui->paneList = new QListWidget(this);
    m_ui->paneList->setMinimumWidth(140);
    m_ui->paneList->setMaximumWidth(140);
    m_ui->pageStack = new QStackedLayout;

    m_ui->paneHeader = new QLabel(this);
    m_ui->paneHeader->setObjectName(QStringLiteral("preferencePaneHeaderText"));

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: rgba(%1,%2,%3,%4);").arg(55).arg(60).arg(64).arg(255));

    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(m_ui->paneHeader);
    right->addWidget(line);
    right->addLayout(m_ui->pageStack, 1);
    // A window manager that draws no title-bar button would leave no way
    // to close the dialog.
    m_ui->closeButton = new ZavPushButton(tr("Close"), this);
    m_ui->closeButton->setObjectName(QStringLiteral("preferencesClose"));
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    buttons->addWidget(m_ui->closeButton);
    right->addLayout(buttons);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &UvoPreferences::close);
    outer->addWidget(m_ui->paneList);
    outer->addLayout(right);

    buildGeneralPane();
    buildViewerPane();
    buildSerialPane();
    buildScriptingPane();

    for (const PreferencePaneRow& pane : PreferencePanes::kRows) {
        auto* item = new QListWidgetItem(QString::fromLatin1(pane.name), m_ui->paneList);
        item->setData(Qt::UserRole, pane.id);
    }
    setLayout(outer);
    connect(m_ui->paneList, &QListWidget::currentRowChanged, this, &UvoPreferences::preferencePaneChanged);

    const int lastPane = PreferenceCatalogue::readInt(PreferenceId::LastPane);
    const int row = std::clamp(lastPane, 0, PreferencePanes::kCount - 1);
    // The list's signal shows the page; call the slot directly only when the
    // list already stands on that row and would not signal.
    if (m_ui->paneList->currentRow() == row)
        preferencePaneChanged(row);
    else
        m_ui->paneList->setCurrentRow(row);
}

UvoPreferences::~UvoPreferences()
{
    if (gInstance == this)
        gInstance = nullptr;
    // The widgets are destroyed after this body, and some signal while they
    // go (the pane list's row change): none of that may reach this dialog.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
    delete m_ui;
    m_ui = nullptr;
}

bool UvoPreferences::close()
{
    hide();
    return true;
}

void UvoPreferences::preferencePaneChanged(int row)
{
    if (row < 0 || row >= PreferencePanes::kCount)
        return;
    if (QListWidgetItem* item = m_ui->paneList->item(row))
        m_ui->paneHeader->setText(item->text());
    m_ui->pageStack->setCurrentIndex(row);
    PreferenceCatalogue::write(PreferenceId::LastPane, row);
}
