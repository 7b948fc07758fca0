// The capture setup panel's file-type and codec menus: built from the parser
// registry and the codec collection, a choice remembered per file type, the
// codec picked when the remembered one is gone, and the card set up for the
// chosen codec.
#include "ingestdesk/bin/capture/UvoCaptureSetup.h"

#include "ingestdesk/bin/capture/CaptureSetupServices.h"
#include "ingestdesk/bin/capture/UvoMenuLabel.h"
#include "ingestdesk/capture/CaptureNaming.h"
#include "ingestdesk/capture/ChangedSetting.h"
#include "ingestdesk/capture/CodecTables.h"
#include "media/core/RynDataControl.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/clip/RynClip.h"
#include "media/core/data/RynDataCodecFeatures.h"
#include "media/core/data/RynDataMediaFeatures.h"
#include "media/devices/RynDevice.h"
#include "widgets/ZavMenu.h"
#include "widgets/ZavPushButton.h"

#include <QSettings>

namespace {

constexpr int kCameraRawPixelFormat = 31;

}  // namespace

// The clip exists just to run the query, where zero means success. On false the callers in this
// file leave the menus and fields that depend on the registry data unfilled, so the contents of
// features count only after true.
bool UvoCaptureSetup::queryRegistry(RynDataMediaFeatures *features) const
{
    RynClip clip;
    return clip.Query(features) == 0;
}

// Gives an empty map when there is no menu or no selected row, so lookups by key yield invalid
// variants instead of reading row -1.
QVariantMap UvoCaptureSetup::currentFileTypeItem() const
{
    if (!m_fileTypeMenu || m_fileTypeMenu->currentIndex() < 0)
        return QVariantMap();
    return m_fileTypeMenu->itemData(m_fileTypeMenu->currentIndex()).toMap();
}

// The old rows go before the registry is queried, so a failed query leaves the menu empty. Each
// row carries its whole item map as data; other methods here later read "toolkit", "ext" and
// "type" from it.
void UvoCaptureSetup::populateFileTypeList()
{
    m_fileTypeMenu->clearItems();
    RynDataMediaFeatures registry;
    if (!queryRegistry(&registry))
        return;
    RynDevice *dev = device();
    // Without a card this is false, and the list is built as for a card that lacks this pixel
    // format.
    const bool dng = dev && dev->CanDoPixelFormat(kCameraRawPixelFormat);
    for (const QVariantMap &item : buildFileTypeItems(registry, dng))
        m_fileTypeMenu->addItem(item.value(QStringLiteral("type")).toString(), item);
}

// Hands the menu's rows, in order, to the chooser, so its result is a row number in this menu. If
// the stored index is 4 and the chooser returns 0, row 0 is selected and saved; if it returns 4,
// nothing is written.
void UvoCaptureSetup::restoreFileTypeSelection(const UvoCaptureSettings &settings)
{
    QList<QVariantMap> items;
    for (int i = 0; i < m_fileTypeMenu->itemCount(); ++i)
        items.append(m_fileTypeMenu->itemData(i).toMap());
    const int choice = chooseFileTypeIndex(items, settings.typeIndex);
    m_fileTypeMenu->setCurrentIndex(choice);
    if (choice != settings.typeIndex) {
        // The flag is raised for this one save and then put back, so a caller that had saving
        // switched off finds it off again.
        const bool saving = m_savingEnabled;
        m_savingEnabled = true;
        saveFileTypeSetting();
        m_savingEnabled = saving;
    }
}

void UvoCaptureSetup::populateVideoCodecList(RynDataMediaFeatures *caps)
{
    const int index = m_fileTypeMenu->currentIndex();
    if (index < 0 || !caps)
        return;
    bool ok = false;
    // A row without a numeric "toolkit" value sets ok to false. The codec menu then keeps its
    // present rows instead of being built for toolkit row 0.
    const int toolkit = m_fileTypeMenu->itemData(index).toMap().value(QStringLiteral("toolkit")).toInt(&ok);
    if (!ok)
        return;
    populateCodecMenu(index, toolkit, caps, m_codecMenu, 13);
}

// Rebuilds the rows but picks none; callers follow with selectBestVideoCodecMenuItem. With a
// negative index or no features the menu ends up empty.
void UvoCaptureSetup::populateCodecMenu(int fileTypeIndex, int toolkitRow, RynDataMediaFeatures *features,
                                        ZavMenu *menu, int)
{
    if (!menu)
        return;
    // Keeps the menu's listeners from reacting to a half-built list. The earlier blocking state is
    // restored at the end, so a caller's own block survives.
    const bool blocked = menu->blockSignals(true);
    RynDevice *dev = device();
    const ZAVVideoFormat format(dev ? dev->GetDefaultVideoFormat() : 0);
    menu->clearItems();
    if (fileTypeIndex >= 0 && features) {
        CodecRaster raster;
        raster.width = format.GetWidth();
        raster.height = format.GetHeight();
        raster.fieldMode = format.GetFieldMode();
        for (const CodecMenuEntry &e : buildCodecMenuEntries(*features, toolkitRow, *m_codecFeatures, raster)) {
            if (e.header) {
                // Cuts two characters from each end and puts the translated frame around the rest:
                // "- Video -" has 9 characters, so mid(2, 5) gives "Video".
                menu->addItem(tr("- %1 -").arg(e.text.mid(2, e.text.size() - 4)));
                // Besides preventing selection, the disabled state is how
                // selectBestVideoCodecMenuItem recognises a header.
                menu->setItemEnabled(menu->itemCount() - 1, false);
            } else {
                menu->addItem(e.text, e.data);
            }
        }
    }
    menu->blockSignals(blocked);
}

void UvoCaptureSetup::repopulateCodecMenus()
{
    RynDataMediaFeatures registry;
    if (!queryRegistry(&registry))
        return;
    // Must be read before the rebuild, which clears the menu and the selection with it.
    const QString last = m_codecMenu->currentItemText();
    populateVideoCodecList(&registry);
    selectBestVideoCodecMenuItem(last);
}

// Weighs the given text, the codec saved for the current file type and the card's pixel format.
// The file type menu must already show the right type, since its text is part of the settings key;
// "not-found" stands in when that type has no saved codec.
void UvoCaptureSetup::selectBestVideoCodecMenuItem(QString lastSelectedText)
{
    QList<CodecMenuEntry> entries;
    for (int i = 0; i < m_codecMenu->itemCount(); ++i) {
        CodecMenuEntry e;
        e.text = m_codecMenu->itemText(i);
        e.header = !m_codecMenu->isItemEnabled(i);
        entries.append(e);
    }
    QSettings settings;
    const QString saved =
        settings.value(QStringLiteral("capture/video_codec_%1").arg(m_fileTypeMenu->currentItemText()),
                       QStringLiteral("not-found"))
            .toString();
    RynDevice *dev = device();
    const int pixelFormat = dev ? dev->GetPixelFormat() : 0;
    m_codecMenu->setCurrentIndex(chooseCodecEntry(entries, lastSelectedText, saved, pixelFormat));
}

void UvoCaptureSetup::fileTypeChanged(int index)
{
    if (index == -1) {
        m_codecMenu->clearItems();
    } else {
        RynDataMediaFeatures registry;
        if (queryRegistry(&registry)) {
            populateVideoCodecList(&registry);
            const QVariantMap item = m_fileTypeMenu->itemData(index).toMap();
            m_fileExtension = item.value(QStringLiteral("ext")).toString();
            m_fileType = item.value(QStringLiteral("type")).toString();
            m_fileTypeLabel->setText(shortFileTypeLabel(m_fileType));
        }
        // After a successful query the text comes from the rebuilt menu, so the previous file
        // type's codec is not carried over as it is in repopulateCodecMenus.
        selectBestVideoCodecMenuItem(m_codecMenu->currentItemText());
    }
    saveFileTypeSetting();
    updateClipName();
}

// Ignores the argument and reads the menu's current row. The values kept here are what the two
// codec buttons send later; with no selection they are zeroed and both buttons disabled.
void UvoCaptureSetup::videoCodecChanged(int)
{
    const int current = m_codecMenu ? m_codecMenu->currentIndex() : -1;
    if (m_codecMenu && current >= 0) {
        const QVariantMap data = m_codecMenu->itemData(current).toMap();
        m_codecNumber = data.value(QStringLiteral("codec_num")).toInt();
        m_aboutPassback = data.value(QStringLiteral("a_passback_num")).toInt();
        m_configurePassback = data.value(QStringLiteral("c_passback_num")).toInt();
        m_aboutAvailable = data.value(QStringLiteral("about_avail")).toBool();
        m_configureAvailable = data.value(QStringLiteral("config_avail")).toBool();
        m_codecLabel->setText(shortCodecLabel(m_codecMenu->itemText(current)));
    } else {
        m_codecNumber = 0;
        m_aboutPassback = 0;
        m_configurePassback = 0;
        m_aboutAvailable = false;
        m_configureAvailable = false;
    }
    m_aboutButton->setEnabled(m_aboutAvailable);
    m_configureButton->setEnabled(m_configureAvailable);
    setupPreferredHwPixelFormat();
    saveVideoCodecSetting();
}

// The first key holds one codec per file type and is read back by selectBestVideoCodecMenuItem.
// The others are shared by all file types, so they describe only the latest choice.
void UvoCaptureSetup::saveVideoCodecSetting()
{
    if (!m_codecMenu)
        return;
    QSettings settings;
    storeChangedSetting(settings, QStringLiteral("capture/video_codec_%1").arg(m_fileTypeMenu->currentItemText()),
                        m_codecMenu->currentItemText());
    storeChangedSetting(settings, QStringLiteral("capture/video_format_index"), m_codecMenu->currentIndex());
    const QVariantMap data = m_codecMenu->itemData(m_codecMenu->currentIndex()).toMap();
    storeChangedSetting(settings, QStringLiteral("capture/video_format_fcc"), data.value(QStringLiteral("format")));
    storeChangedSetting(settings, QStringLiteral("capture/video_format_codec_num"),
                        data.value(QStringLiteral("codec_num")));
    storeChangedSetting(settings, QStringLiteral("capture/video_format_codec_flag"), data.value(QStringLiteral("flag")));
    // Writes the values out now rather than at Qt's next automatic sync.
    settings.sync();
}

// Changes the card only while it is in input. A row without a "format" value passes 0 to the
// helpers.
void UvoCaptureSetup::setupPreferredHwPixelFormat()
{
    if (!m_codecMenu)
        return;
    RynDevice *dev = device(true);
    if (!deviceInInput(dev))
        return;
    const uint32_t format =
        m_codecMenu->itemData(m_codecMenu->currentIndex()).toMap().value(QStringLiteral("format")).toUInt();
    dev->SetVideoFormat(rateCodecFormatIndex(format));
    // The codec decides together with the card's default pixel format, not the one currently set,
    // so repeated codec changes do not build on each other.
    dev->SetPixelFormat(hwPixelFormatForCodec(format, dev->GetDefaultPixelFormat()));
    dev->SetRateMultiplier(static_cast<uint32_t>(codecRateMultiplier(format)));
    dev->ConfigureChannel(0);
}

// Uses the codec number stored by videoCodecChanged. With codec 5 and about passback 2, the about
// button writes command 27 with arguments 5 and 2, and speed 0.
void UvoCaptureSetup::sendCodecCommand(int command, int passback)
{
    RynDataControl control;
    control.SetType64(RynDataControl::kCommand, command);
    control.SetType64(RynDataControl::kArgument, m_codecNumber);
    control.SetType64(RynDataControl::kArgument2, passback);
    control.SetType64(RynDataControl::kSpeed, 0);
    CaptureSetupServices::writeCodecCollection(&control);
}

void UvoCaptureSetup::codecAboutButtonClicked()
{
    sendCodecCommand(27, m_aboutPassback);
}

void UvoCaptureSetup::codecConfigureButtonClicked()
{
    sendCodecCommand(26, m_configurePassback);
}
