// The preferences dialog driven as a user would (offscreen): what building it
// stores and announces, every widget storing its key at once with its
// announcement, the pane memory, the scripting port, the folder choosers,
// moving widgets after a key was written elsewhere, and one picture per page.
#include "PreferencesAnnouncementSink.h"
#include "PreferencesTestApp.h"

#include "ingestdesk/capture/UvoPreferences.h"
#include "ingestdesk/capture/preferences/UvoPreferencesUi.h"
#include "widgets/ZavCheckBox.h"
#include "widgets/ZavComboBox.h"
#include "widgets/ZavDoubleSpinBox.h"
#include "widgets/ZavPushButton.h"
#include "widgets/ZavSpinBox.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

namespace {

using prefstest::put;
using prefstest::stored;
using Calls = QList<QPair<int, int>>;

// The application object has to exist before the first widget is made, so SetUp() calls app()
// first. The sink plays the main window: it is the dialog's parent and so owns it, and it records
// what the dialog announces.
class PreferencesDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        prefstest::app();
        prefstest::fresh();
    }
    void TearDown() override
    {
        sink.reset();   // takes its dialog along
    }
    // The dialog under a stand-in main window.
    UvoPreferences* build()
    {
        // The assignment destroys the previous sink, along with a dialog still parented to it,
        // before instance() runs. The loops below delete their dialog first, so each round gets a
        // newly built one.
        sink = std::make_unique<PreferencesAnnouncementSink>();
        return UvoPreferences::instance(sink.get());
    }
    // Its calls list keeps announcements in order as pairs of numbers. The first number tells the
    // kind of change, for example 1 for the preview rate and 3 for closed captioning.
    std::unique_ptr<PreferencesAnnouncementSink> sink;
};

TEST_F(PreferencesDialog, FirstStartStoresTheGeneralDefaultsAndAnnouncesNothing)
{
    UvoPreferences* dialog = build();
    UvoPreferencesUi* ui = dialog->ui();
    EXPECT_TRUE(sink->calls.isEmpty());
    EXPECT_EQ(ui->paneList->currentRow(), 0);
    EXPECT_EQ(ui->paneHeader->text(), QStringLiteral("General"));
    EXPECT_EQ(ui->pageStack->currentWidget(), ui->generalPage);
    // Five of these boxes store Qt's check state, 2 for checked and 0 for unchecked. Closed
    // captioning is the exception and stores 1 when on, as the table in
    // EveryWidgetStoresItsKeyAndAnnounces shows.
    const std::pair<const char*, int> general[] = {
        {"prefs/hold_device_in_background", 0},      {"prefs/enable_closed_captioning", 0},
        {"prefs/load_clip_into_bin_after_capture", 2}, {"prefs/load_clip_into_viewer_after_capture", 0},
        {"prefs/stop_on_capture_dropped_frame", 2},  {"prefs/stop_on_playback_dropped_frame", 0},
    };
    for (const auto& [key, value] : general) {
        ASSERT_TRUE(prefstest::has(key)) << key;
        EXPECT_EQ(stored(key).toInt(), value) << key;
    }
    // Besides those only the pane just shown is remembered.
    QStringList keys = QSettings().allKeys();
    keys.sort();
    // Six general keys plus the pane key make 7. The port, time base, preroll and viewer values
    // checked below are therefore defaults that are shown but not stored.
    EXPECT_EQ(keys.size(), 7) << keys.join(' ').toStdString();
    EXPECT_EQ(stored("prefs/ast_row_pane_key").toInt(), 0);
    EXPECT_FALSE(ui->scriptingEnable->isChecked());
    EXPECT_EQ(ui->scriptingPort->text(), QStringLiteral("8080"));
    EXPECT_EQ(ui->deckTimebase->currentText(), QStringLiteral("Match Deck"));
    EXPECT_EQ(ui->deckPreroll->value(), 3);
    EXPECT_TRUE(ui->drawDesktop->isChecked());
    EXPECT_TRUE(ui->drawDesktopCC->isChecked());
}

TEST_F(PreferencesDialog, WindowAndPanes)
{
    QWidget otherParent;
    UvoPreferences* dialog = build();
    // Asking again with another parent neither builds a second dialog nor moves the first one: its
    // parent is still the sink.
    EXPECT_EQ(UvoPreferences::instance(&otherParent), dialog);   // one per process
    EXPECT_EQ(dialog->parentWidget(), sink.get());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Preferences"));
    EXPECT_EQ(dialog->objectName(), QStringLiteral("preferences"));
    EXPECT_EQ(dialog->minimumSize(), QSize(600, 480));
    EXPECT_EQ(dialog->size(), QSize(833, 500));
    // Qt::Tool consists of several bits, and testFlag() is true only if they are all set.
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::Tool));
    UvoPreferencesUi* ui = dialog->ui();
    EXPECT_EQ(ui->paneList->minimumWidth(), 140);
    EXPECT_EQ(ui->paneList->maximumWidth(), 140);
    EXPECT_EQ(ui->paneHeader->objectName(), QStringLiteral("preferencePaneHeaderText"));
    const char* names[] = {"General", "Viewer", "Serial", "Scripting"};
    QWidget* pages[] = {ui->generalPage, ui->viewerPage, ui->serialPage, ui->scriptingPage};
    ASSERT_EQ(ui->paneList->count(), 4);
    // Selecting a row must switch the page, change the header and store the row, all at once. Row
    // 0 is already current after building, so its round checks the state that building left
    // behind.
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(ui->paneList->item(r)->text(), QString::fromLatin1(names[r]));
        EXPECT_EQ(ui->paneList->item(r)->data(Qt::UserRole).toInt(), r);
        ui->paneList->setCurrentRow(r);
        EXPECT_EQ(ui->pageStack->currentWidget(), pages[r]);
        EXPECT_EQ(ui->paneHeader->text(), QString::fromLatin1(names[r]));
        EXPECT_EQ(stored("prefs/ast_row_pane_key").toInt(), r);
    }
    const QStringList general = {"Hold onto device when app is in background", "Enable Closed Captioning",
                                 "Load clip into bin after capture", "Load clip into viewer after capture",
                                 "Stop Capture on dropped frame", "Stop Playback on dropped frame"};
    // The boxes stand in a different order from the texts, so the loop only proves that each label
    // belongs to the set. The check after it ties one box to its exact label.
    const ZavCheckBox* boxes[] = {ui->holdDevice, ui->loadIntoBin, ui->closedCaptioning, ui->loadIntoViewer,
                                  ui->stopCaptureOnDrop, ui->stopPlaybackOnDrop};
    for (const ZavCheckBox* b : boxes)
        EXPECT_TRUE(general.contains(b->text())) << b->text().toStdString();
    EXPECT_EQ(ui->holdDevice->text(), general[0]);
    EXPECT_EQ(ui->timecodeDisplay->count(), 2);
    EXPECT_EQ(ui->previewRate->itemText(3), QStringLiteral("0 frames per sec"));
    EXPECT_EQ(ui->deckTimecodeType->itemText(2), QStringLiteral("LTC + VITC"));
    EXPECT_EQ(ui->deckTimecodeSource->itemText(1), QStringLiteral("Device Panel Setting"));
    EXPECT_EQ(ui->deckTimebase->count(), 7);
    EXPECT_EQ(ui->deckPreroll->maximum(), 15);
    EXPECT_EQ(ui->deckCaptureOffset->minimum(), -10.0);
    EXPECT_EQ(ui->deckCaptureOffset->decimals(), 1);
    EXPECT_DOUBLE_EQ(ui->deckOutputOffset->singleStep(), 0.1);

    dialog->show();
    EXPECT_TRUE(dialog->close());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(UvoPreferences::instance(nullptr), dialog);   // hidden, not gone
}

// The list has rows 0 to 3, so a stored 7 becomes 3 and -2 becomes 0. Text converts to the number
// 0 and so opens the first pane.
TEST_F(PreferencesDialog, StoredLastPaneIsClamped)
{
    const std::pair<QVariant, int> cases[] = {{7, 3}, {-2, 0}, {2, 2}, {QStringLiteral("third"), 0}};
    for (const auto& [value, row] : cases) {
        prefstest::fresh();
        put("prefs/ast_row_pane_key", value);
        UvoPreferences* dialog = build();
        EXPECT_EQ(dialog->ui()->paneList->currentRow(), row) << value.toString().toStdString();
        EXPECT_EQ(dialog->ui()->pageStack->currentIndex(), row);
        // The dialog reads the stored pane while it is built, so the next round needs a new one.
        // Deleting a child also takes it off its parent's list, so the sink will not delete it a
        // second time.
        delete dialog;
    }
}

// Each widget stores its key at once; six kinds of change are announced.
TEST_F(PreferencesDialog, EveryWidgetStoresItsKeyAndAnnounces)
{
    using Act = std::function<void(UvoPreferencesUi*)>;
    // One user action, the key it must write with the expected value, and the full list of
    // announcements it must cause.
    struct Case {
        const char* what;
        Act act;
        const char* key;
        QVariant value;
        // An empty list is a real expectation: the change is stored but must not be announced.
        Calls announced;
    };
    // Expected values follow from the defaults. "Load into bin" starts checked, so a click stores
    // 0, while "hold device" starts unchecked, so a click stores 2. Combo and spin boxes get a
    // value other than the one shown, because Qt signals only real changes. The second number of
    // an announcement is not always the new value: preview rate 2 sends {1, 2}, but time base row
    // 4 sends {2, 0}.
    const Case cases[] = {
        {"hold device", [](UvoPreferencesUi* ui) { ui->holdDevice->click(); }, "prefs/hold_device_in_background",
         2, {}},
        {"closed captioning", [](UvoPreferencesUi* ui) { ui->closedCaptioning->click(); },
         "prefs/enable_closed_captioning", 1, {{3, 1}}},
        {"load into bin", [](UvoPreferencesUi* ui) { ui->loadIntoBin->click(); },
         "prefs/load_clip_into_bin_after_capture", 0, {}},
        {"load into viewer", [](UvoPreferencesUi* ui) { ui->loadIntoViewer->click(); },
         "prefs/load_clip_into_viewer_after_capture", 2, {}},
        {"stop capture", [](UvoPreferencesUi* ui) { ui->stopCaptureOnDrop->click(); },
         "prefs/stop_on_capture_dropped_frame", 0, {}},
        {"stop playback", [](UvoPreferencesUi* ui) { ui->stopPlaybackOnDrop->click(); },
         "prefs/stop_on_playback_dropped_frame", 2, {}},
        {"enable viewer", [](UvoPreferencesUi* ui) { ui->drawDesktop->click(); }, "viewer/draw_desktop", 0,
         {{4, 0}}},
        {"desktop captions", [](UvoPreferencesUi* ui) { ui->drawDesktopCC->click(); }, "viewer/draw_desktop_cc", 0,
         {{5, 0}}},
        {"preview rate", [](UvoPreferencesUi* ui) { ui->previewRate->setCurrentIndex(2); },
         "viewer/canvas_rate_mode", 2, {{1, 2}}},
        {"timecode display", [](UvoPreferencesUi* ui) { ui->timecodeDisplay->setCurrentIndex(1); },
         "viewer/timecode_source", 1, {}},
        {"deck timecode source", [](UvoPreferencesUi* ui) { ui->deckTimecodeSource->setCurrentIndex(1); },
         "prefs/deck_timecode_source", 1, {}},
        {"deck timecode type", [](UvoPreferencesUi* ui) { ui->deckTimecodeType->setCurrentIndex(2); },
         "prefs/deck_timecode_type", 2, {}},
        {"deck timebase", [](UvoPreferencesUi* ui) { ui->deckTimebase->setCurrentIndex(4); },
         "prefs/deck_timebase", 4, {{2, 0}}},
        {"preroll", [](UvoPreferencesUi* ui) { ui->deckPreroll->setValue(7); }, "prefs/deck_preroll_sec", 7, {}},
        {"capture offset", [](UvoPreferencesUi* ui) { ui->deckCaptureOffset->setValue(1.5); },
         "prefs/deck_capture_offset", 1.5, {}},
        {"output offset", [](UvoPreferencesUi* ui) { ui->deckOutputOffset->setValue(-2.3); },
         "prefs/deck_output_offset", -2.3, {}},
        {"scripting", [](UvoPreferencesUi* ui) { ui->scriptingEnable->click(); }, "prefs/scripting_enable_key", 1,
         {{0, 0}}},
    };
    for (const Case& c : cases) {
        // A click toggles, so each case must begin with the defaults. Otherwise the stored result
        // would depend on the cases before it.
        prefstest::fresh();
        UvoPreferences* dialog = build();
        // Building must be silent, or its announcements would be counted as the action's own.
        ASSERT_TRUE(sink->calls.isEmpty()) << c.what;
        c.act(dialog->ui());
        // Stored already: a fresh settings object sees it with no sync.
        if (c.value.type() == QVariant::Double)
            EXPECT_DOUBLE_EQ(stored(c.key).toDouble(), c.value.toDouble()) << c.what;
        else
            EXPECT_EQ(stored(c.key).toInt(), c.value.toInt()) << c.what;
        // The whole list is compared, so an extra or repeated announcement fails as well as a
        // missing one.
        EXPECT_EQ(sink->calls, c.announced) << c.what;
        delete dialog;
    }
}

TEST_F(PreferencesDialog, GettersSeeTheDialogsWritesAtOnce)
{
    UvoPreferences* dialog = build();
    // Row 4 is "Base 29.97 DF". Row 3 has the same rate id 10, so the drop-frame getter is what
    // proves that the right row was read.
    dialog->ui()->deckTimebase->setCurrentIndex(4);
    EXPECT_TRUE(UvoPreferences::deckTimebaseIsDropFrame());
    EXPECT_EQ(UvoPreferences::deckRateCode(), 10);
    dialog->ui()->deckTimecodeType->setCurrentIndex(1);
    EXPECT_EQ(UvoPreferences::deckTimecodeType(), 1);
    // The click stores check state 2, which the getter has to turn into true.
    dialog->ui()->holdDevice->click();
    EXPECT_TRUE(UvoPreferences::holdDeviceInBackground());
    dialog->ui()->loadIntoViewer->click();
    EXPECT_TRUE(UvoPreferences::loadClipIntoViewerAfterCapture());
}

// The keys must be written before build(), because the dialog loads them while it is being built.
// Each bad value has its own outcome: clamped, shown as no selection, read as zero, or replaced in
// the settings.
TEST_F(PreferencesDialog, StoredValuesShownAndBadOnesHandled)
{
    put("prefs/deck_timebase", 9);           // outside the list: no current item
    put("viewer/timecode_source", 5);        // clamped for the display
    put("viewer/canvas_rate_mode", 2);
    put("prefs/hold_device_in_background", 1);   // a stray value: shown and stored as checked
    put("prefs/deck_preroll_sec", "abc");
    put("prefs/deck_capture_offset", 2.5);
    put("prefs/capture_path", "/srv/in");
    put("prefs/enable_closed_captioning", 7);
    UvoPreferences* dialog = build();
    UvoPreferencesUi* ui = dialog->ui();
    EXPECT_EQ(ui->deckTimebase->currentIndex(), -1);
    // The list has two entries, so the stored 5 is shown as the last one, index 1.
    EXPECT_EQ(ui->timecodeDisplay->currentIndex(), 1);
    EXPECT_EQ(ui->previewRate->currentIndex(), 2);
    EXPECT_TRUE(ui->holdDevice->isChecked());
    // The stored 1 has been replaced by 2, the value of Qt::Checked.
    EXPECT_EQ(stored("prefs/hold_device_in_background").toInt(), 2);
    // Text converts to 0. The default of 3 applies only when the key is missing, not when its
    // value is unreadable.
    EXPECT_EQ(ui->deckPreroll->value(), 0);
    EXPECT_DOUBLE_EQ(ui->deckCaptureOffset->value(), 2.5);
    EXPECT_EQ(ui->capturePath->text(), QStringLiteral("/srv/in"));
    EXPECT_TRUE(ui->capturePath->isReadOnly());
    EXPECT_TRUE(ui->closedCaptioning->isChecked());
    EXPECT_EQ(stored("prefs/enable_closed_captioning").toInt(), 1);   // written back as its getter read it
    EXPECT_EQ(stored("prefs/deck_timebase").toInt(), 9);               // untouched until chosen
    // Building rewrote the caption key from 7 to 1, yet announced nothing. Only a change made
    // afterwards announces {3, 1}.
    EXPECT_TRUE(sink->calls.isEmpty());
}

// Scripting is the one setting here that announces itself during building, so that a stored
// "enabled" takes effect at start. With it off, as on a first start, building stays silent.
TEST_F(PreferencesDialog, ScriptingEnabledAtStartAnnouncesOnce)
{
    put("prefs/scripting_enable_key", 1);
    put("prefs/scripting_port_key", 9000);
    UvoPreferences* dialog = build();
    // Turning scripting on, turning it off and changing the port all send this same pair {0, 0},
    // so the pair does not tell which of them happened.
    EXPECT_EQ(sink->calls, (Calls{{0, 0}}));
    EXPECT_TRUE(dialog->ui()->scriptingEnable->isChecked());
    EXPECT_EQ(stored("prefs/scripting_enable_key").toInt(), 1);
    EXPECT_EQ(dialog->ui()->scriptingPort->text(), QStringLiteral("9000"));
    dialog->ui()->scriptingSetPort->click();   // unchanged port: nothing
    EXPECT_EQ(sink->calls.size(), 1);
    dialog->ui()->scriptingEnable->click();
    EXPECT_EQ(stored("prefs/scripting_enable_key").toInt(), 0);
    // The second pair comes from switching off. The unchanged port added none.
    EXPECT_EQ(sink->calls, (Calls{{0, 0}, {0, 0}}));
}

TEST_F(PreferencesDialog, ScriptingPortField)
{
    UvoPreferences* dialog = build();
    // A widget takes the keyboard focus only when it is visible, so the window is shown and the
    // scripting page selected before the field is used.
    dialog->show();
    dialog->ui()->paneList->setCurrentRow(3);
    QLineEdit* field = dialog->ui()->scriptingPort;
    field->setFocus();
    // With the text selected, the typed port replaces the default 8080 instead of being added to
    // it.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("9090"));
    // Return is enough to store the port. The "Set" button is the second way and is tried further
    // down.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(stored("prefs/scripting_port_key").toInt(), 9090);
    EXPECT_EQ(UvoPreferences::scriptingPort(), 9090);
    EXPECT_EQ(sink->calls, (Calls{{0, 0}}));
    QTest::keyClick(field, Qt::Key_Return);   // same port again: nothing
    EXPECT_EQ(sink->calls.size(), 1);

    // The validator keeps letters out; a number beyond the last port may be
    // typed but is neither reported by Return nor stored by "Set".
    field->clear();
    QTest::keyClicks(field, QStringLiteral("70000x"));
    EXPECT_EQ(field->text(), QStringLiteral("70000"));
    QTest::keyClick(field, Qt::Key_Return);
    // A button click does not pass through the field's own check on Return, so this way of storing
    // needs its own test with the same number.
    dialog->ui()->scriptingSetPort->click();
    EXPECT_EQ(stored("prefs/scripting_port_key").toInt(), 9090);
    EXPECT_EQ(sink->calls.size(), 1);

    // An empty field stores port 0 when "Set" is clicked.
    field->clear();
    dialog->ui()->scriptingSetPort->click();
    EXPECT_EQ(stored("prefs/scripting_port_key").toInt(), 0);
    // Port 0 differs from the stored 9090, so it counts as a change and brings the second
    // announcement.
    EXPECT_EQ(sink->calls.size(), 2);
}

// Answers the next folder dialog with a folder, or cancels it.
void answerFolderDialog(const QString& folder, QString* caption)
{
    // Must be called before the chooser opens. The chooser blocks its caller in a nested event
    // loop, and the zero timer fires inside that loop, when the folder dialog is the active modal
    // widget. The caption pointer is written only then, so its target must still be alive.
    QTimer::singleShot(0, [folder, caption] {
        // This finds the dialog only if it is Qt's own widget, since a native system dialog would
        // not show up as the active modal widget.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no folder dialog";
            return;
        }
        if (caption)
            *caption = dialog->windowTitle();
        // An empty folder stands for the user pressing Cancel.
        if (folder.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->setDirectory(folder);
        // accept() is protected in QFileDialog but public in QDialog, hence the cast.
        static_cast<QDialog*>(dialog)->accept();   // QFileDialog::accept, reached virtually
    });
}

TEST_F(PreferencesDialog, FolderChoosersStoreNativePaths)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString chosen = base.path() + QStringLiteral("/media/in");
    // The folder has to exist, because the file dialog is moved into it before being accepted.
    ASSERT_TRUE(QDir().mkpath(chosen));

    // No answer is scheduled here, so a chooser opened by mistake would block the test.
    UvoPreferences::chooseCapturePath();   // no dialog yet: nothing happens
    EXPECT_FALSE(prefstest::has("prefs/capture_path"));

    UvoPreferences* dialog = build();
    QString caption;
    // The answer is queued first, because the next call returns only after the folder dialog has
    // closed.
    answerFolderDialog(chosen, &caption);
    UvoPreferences::chooseCapturePath();   // the dialog need not be visible
    EXPECT_EQ(caption, QStringLiteral("Select Capture Directory"));
    // The folder as the platform writes it: no "\" and nothing appended.
    EXPECT_EQ(stored("prefs/capture_path").toString(), chosen);
    EXPECT_EQ(dialog->ui()->capturePath->text(), chosen);
    EXPECT_EQ(UvoPreferences::capturePath(), chosen);

    // The chooser button and the static function lead to the same folder dialog. Cancelling it
    // must leave the stored path alone.
    answerFolderDialog(QString(), nullptr);   // cancelled: unchanged
    dialog->ui()->chooseCapturePath->click();
    EXPECT_EQ(stored("prefs/capture_path").toString(), chosen);

    // The root folder is the edge case where the path already ends in a separator. It must be
    // stored as it is, neither doubled nor stripped.
    answerFolderDialog(QStringLiteral("/"), &caption);
    dialog->ui()->chooseImportPath->click();
    EXPECT_EQ(caption, QStringLiteral("Select Import Directory"));
    EXPECT_EQ(stored("prefs/import_path").toString(), QStringLiteral("/"));
    EXPECT_EQ(dialog->ui()->importPath->text(), QStringLiteral("/"));
    // Neither choosing nor cancelling a folder is announced.
    EXPECT_TRUE(sink->calls.isEmpty());
}

// qInstallMessageHandler() takes a plain function pointer that cannot carry state, so the text
// goes through a global. Only the latest message is kept.
QString gLastMessage;
void keepMessage(QtMsgType, const QMessageLogContext&, const QString& text) { gLastMessage = text; }

TEST_F(PreferencesDialog, UpdateGuiFromPreference)
{
    UvoPreferences::updateGuiFromPreference(1);   // no dialog: nothing
    UvoPreferences* dialog = build();
    UvoPreferencesUi* ui = dialog->ui();

    // The canvas menu writes the key itself, then asks the dialog to follow.
    put("viewer/draw_desktop", 0);
    // put() writes behind the dialog's back, so the check box still shows the old state until this
    // call. The argument picks the widget: 1 for the viewer box, 2 for its captions, 3 for the
    // preview rate.
    UvoPreferences::updateGuiFromPreference(1);
    EXPECT_FALSE(ui->drawDesktop->isChecked());
    put("viewer/draw_desktop_cc", 0);
    UvoPreferences::updateGuiFromPreference(2);
    EXPECT_FALSE(ui->drawDesktopCC->isChecked());
    put("viewer/canvas_rate_mode", 3);
    UvoPreferences::updateGuiFromPreference(3);
    EXPECT_EQ(ui->previewRate->currentIndex(), 3);
    // Widgets 1, 2 and 3 announce as kinds 4, 5 and 1, the same pairs that a user's change sends.
    // Following a key written elsewhere is therefore not silent.
    EXPECT_EQ(sink->calls, (Calls{{4, 0}, {5, 0}, {1, 3}}));
    EXPECT_EQ(stored("viewer/canvas_rate_mode").toInt(), 3);

    // Already showing the stored value: no change, no announcement.
    UvoPreferences::updateGuiFromPreference(3);
    // The combo box already has index 3, and Qt sends no change signal for an equal index.
    EXPECT_EQ(sink->calls.size(), 3);

    QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    UvoPreferences::updateGuiFromPreference(9);
    // The previous handler is put back before the checks, so that later messages do not end up in
    // gLastMessage.
    qInstallMessageHandler(previous);
    EXPECT_EQ(gLastMessage, QStringLiteral("updateGuiFromPreference - type not supported"));
    EXPECT_EQ(sink->calls.size(), 3);
}

TEST_F(PreferencesDialog, ADeletedDialogIsNotReused)
{
    UvoPreferences* first = build();
    // The sink stays alive, so this covers a dialog that goes away before its parent.
    delete first;
    UvoPreferences::chooseCapturePath();          // must not reach the deleted dialog
    UvoPreferences::updateGuiFromPreference(1);
    UvoPreferences* second = UvoPreferences::instance(sink.get());
    // The two dialogs are not compared by address, since a new object may be placed where the
    // deleted one was. A filled pane list shows that the second was really built.
    EXPECT_NE(second->ui(), nullptr);
    EXPECT_EQ(second->ui()->paneList->count(), 4);
}

// One picture per page for the documentation (copied into docs/ by hand).
TEST_F(PreferencesDialog, PagePictures)
{
    put("prefs/capture_path", "/srv/media/capture");
    put("prefs/import_path", "/srv/media/import");
    UvoPreferences* dialog = build();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    const char* names[] = {"general", "viewer", "serial", "scripting"};
    const QString out = QString::fromLocal8Bit(ZAV_TEST_OUT);
    for (int r = 0; r < 4; ++r) {
        dialog->ui()->paneList->setCurrentRow(r);
        // Lets the layout and paint work caused by the page change finish before the picture is
        // taken.
        QApplication::processEvents();
        const QImage image = dialog->grab().toImage();
        // The picture has the dialog's initial size. This holds at a device pixel ratio of 1, as a
        // higher one would give more pixels.
        EXPECT_EQ(image.size(), QSize(833, 500));
        // Row 0 becomes ingestdesk-prefs-general.png. save() does not create folders, so the
        // output folder must exist already. Both markers are filled by one arg() call, so a
        // percent sign in the folder name is not taken for a marker.
        EXPECT_TRUE(image.save(QStringLiteral("%1/ingestdesk-prefs-%2.png").arg(out, QString::fromLatin1(names[r]))));
    }
}

}  // namespace

// Under a window manager that draws no title-bar button the dialog still
// closes: its own Close button hides it and stores nothing.
TEST_F(PreferencesDialog, CloseButtonHidesTheDialog)
{
    UvoPreferences* dialog = build();
    ZavPushButton* close = dialog->ui()->closeButton;
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("Close"));
    dialog->show();
    ASSERT_TRUE(dialog->isVisible());
    // A copy taken just before the click, so the comparison shows only what closing adds.
    const Calls before = sink->calls;
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(sink->calls, before);
}

namespace {
// Stands in for the system's browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by its name, so it must stay a slot that takes a QUrl. The class
    // needs Q_OBJECT for that, and the .moc include at the end of the file.
    void open(const QUrl& url) { opened.append(url); }
};
} // namespace

// "Click Here" opens the tutorial shipped inside the program, written to the
// user's data folder, in the system's browser: no address on the web.
TEST_F(PreferencesDialog, ScriptingTutorialOpensTheShippedCopyLocally)
{
    UvoPreferences* dialog = build();
    QLabel* link = dialog->findChild<QLabel*>(QStringLiteral("scriptingTutorialLink"));
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(link->text().contains(QStringLiteral("http")));
    // If the label opened links itself, it would not emit linkActivated, and the program's own
    // handler would never run.
    EXPECT_FALSE(link->openExternalLinks());
    UrlCatcher browser;
    // From here on, file addresses go to the catcher instead of a real browser.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser, "open");
    emit link->linkActivated(QStringLiteral("tutorial"));
    // Unregistered before the first check that can leave the test early. Otherwise the handler
    // would still point to the catcher after it is destroyed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // Must stop the test on failure, because the lines below read the first entry.
    ASSERT_EQ(browser.opened.size(), 1);
    ASSERT_TRUE(browser.opened[0].isLocalFile());
    QFile page(browser.opened[0].toLocalFile());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray text = page.readAll();
    EXPECT_TRUE(text.contains("Scripting tutorial"));
    EXPECT_TRUE(text.contains("X-Zav-Token"));
    EXPECT_FALSE(text.contains("example.com"));
    // Opened again, the same file.
    EXPECT_EQ(UvoPreferences::scriptingTutorialPath(), browser.opened[0].toLocalFile());
}

#include "PreferencesDialogTest.moc"
