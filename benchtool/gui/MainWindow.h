// benchtool's one window: the top bar with the page buttons, the disk,
// device and combined test pages (sidebar, result panel, charts) and the
// system report page. The test protocol itself lives in TestCoordinator;
// the window forwards the user's requests to it and shows what it reports.
#pragma once

#include "benchtool/core/TestCoordinator.h"
#include "benchtool/gui/BenchGuiTypes.h"
#include "benchtool/gui/testData.h"

#include <QDialog>
#include <QPixmap>

#include <functional>

namespace QtCharts {
class QChart;
class QChartView;
}
// Pointers and references to these types are all the header uses, so declarations are enough. Code
// that calls a method on what an accessor returns must include that type's own header.
class GraphPopup;
class ImageButton;
class QCheckBox;
class QListWidgetItem;
class QTextEdit;
class Reporter;
class Results;
class SidebarElement;
class TestConfig;
class ZQStackedWidget;
class ZQVBoxLayout;
class ZQWidget;
struct FileSizeLimit;
struct ResolutionLimit;

// A page number links most of the state here: 0 is the disk page, 1 the device page and 2 the
// combined page, as the buildTestPage() wrappers fix it. Arrays with three entries cover the test
// pages alone, while m_pages and m_pageButtons have a fourth entry. A page number that is valid
// for pageButton() can therefore be out of range for results() or chart().
class MainWindow : public QDialog
{
    Q_OBJECT
public:
    // Whole: the window is complete when the constructor returns.
    // AfterFirstPaint: the top bar and the disk page come first; the other
    // pages and the window's connections follow once the window has been
    // drawn (the program's own start, so that the window shows at once).
    enum class Startup { Whole, AfterFirstPaint };

    // startTimer false leaves the 100 ms tick to the caller (tests); with
    // interactive false message boxes are only logged (lastMessage()).
    explicit MainWindow(bool startTimer = true, bool interactive = true, QWidget *parent = nullptr,
                        Startup startup = Startup::Whole);
    // The widget members are raw pointers, so destroying the window's members deletes none of the
    // objects behind them. Each one needs a Qt parent or an explicit delete.
    ~MainWindow() override;

    // Qt calls this for objects that have the window installed as their event filter. Returning
    // true stops the event before the watched object sees it.
    bool eventFilter(QObject *watched, QEvent *event) override;

    TestCoordinator *coordinator() const { return m_coordinator; }
    // Page and test are read from the coordinator at each call, so the window holds no second copy
    // that could fall out of step.
    int currentPage() const { return m_coordinator->currentPage(); }
    int currentTest() const { return m_coordinator->currentTest(); }
    bool graphsOpen() const { return m_graphsOpen; }
    // The index is not checked and must be 0 to 2. The entries start as null, so with
    // Startup::AfterFirstPaint a page that is not built yet can give null here.
    Results *results(int page) const { return m_results[page]; }
    // The second index is the side: 0 for left, 1 for right. chart(1, false) returns
    // m_charts[1][1], the right chart of the device page, and chartView(1, false) the view at the
    // same position.
    QtCharts::QChart *chart(int page, bool left) const { return m_charts[page][left ? 0 : 1]; }
    QtCharts::QChartView *chartView(int page, bool left) const { return m_views[page][left ? 0 : 1]; }
    SidebarElement *element(elementId id) const;
    SidebarElement *settingsElement(int page) const { return m_settings[page]; }
    ZQVBoxLayout *sidebarColumn(int page) const { return m_columns[page]; }
    QWidget *chartContainer(int page) const { return m_chartContainers[page]; }
    GraphPopup *graphPopup() const { return m_popup; }
    QTextEdit *reportText() const { return m_reportText; }
    QCheckBox *nfoCheck() const { return m_nfoCheck; }
    ImageButton *pageButton(int page) const { return m_pageButtons[page]; }
    ImageButton *saveButton() const { return m_saveButton; }
    // Returns a reference to the window's own data, so changes made by the caller show up in the
    // window. The direction is used directly as the index and must lie within the four entries.
    testData &data(TestCoordinator::Direction d) { return m_data[d]; }

    // Asks for the disk test's folder (the target list's "Other Folder..."
    // row): the folder, or empty when cancelled. Replaced by tests.
    std::function<QString(QWidget *parent, const QString &start)> chooseTestFolder;
    int displayMode() const { return m_displayMode; }
    int axisDisplayMode() const { return m_axisDisplayMode; }
    QString lastMessage() const { return m_lastMessage; }

    void buildUi(bool whole = true);
    void selectDevice(int index);
    void fillDeviceList();
    void stopRunningTests();
    void showDiskSidebar(bool show);
    void showDeviceSidebar(bool show);
    void showCombinedSidebar(bool show);
    void setupAxes(QtCharts::QChart *chart);
    void applyGraphsOpen();
    // A QChart is a graphics item and can belong to one scene at a time, so the popup and the
    // page's view cannot both show it. After a chart has moved to the popup, restorePopupChart()
    // has to bring it back.
    void openGraphPopup(QtCharts::QChartView *view, QtCharts::QChart *chart);
    void restorePopupChart();
    // The inline forwarders from here to limitCombTests() add no checks and keep no state; return
    // values pass through unchanged. They all need m_coordinator to be set.
    void limitTests() { m_coordinator->limitTests(); }
    int rescanDevices() { return m_coordinator->rescanDevices(); }
    QString getDiskPath() { return m_coordinator->getDiskPath(); }
    void stopDiskTest() { m_coordinator->stopDiskTest(); }
    void stopDeviceTest() { m_coordinator->stopDeviceTest(); }
    void claimDevice() { m_coordinator->claimDevice(); }
    void queueDiskTest() { m_coordinator->queueDiskTest(); }
    void queueDeviceTest() { m_coordinator->queueDeviceTest(); }
    void queueCombTest() { m_coordinator->queueCombTest(); }
    bool prepareDiskTest() { return m_coordinator->prepareDiskTest(); }
    bool prepareDeviceTest() { return m_coordinator->prepareDeviceTest(); }
    void limitDiskTests() { m_coordinator->limitDiskTests(); }
    void limitDeviceTests() { m_coordinator->limitDeviceTests(); }
    void limitCombTests() { m_coordinator->limitCombTests(); }
    // Static, so it can be passed as a plain function pointer. It has no this; whatever object it
    // works on has to come in through refcon.
    static void PciPnpCallback(int event, void *refcon);

signals:
    void sig_startDiskTest(eTestState state);
    void sig_startDevTest(eTestState state);
    void sig_terminateDisk();
    void sig_terminateDev();
    void sig_close(elementId initiator);
    void sig_grabGraph(QtCharts::QChart *chart, QtCharts::QChartView *view, bool left);

public slots:
    // QDialog calls reject() for the Escape key and also when a visible dialog is closed, so both
    // ways out pass through this override. Since keyPressEvent() is overridden too, Escape gets
    // here only if that method hands the key on.
    void reject() override;
    void slot_itemSelected(QListWidgetItem *item, elementId id);
    void slot_elementOpened(elementId id);
    void UpdateTimer();
    void updateResults();
    void toggleDiskTest();
    void toggleDeviceTest();
    void toggleCombTest();
    void slot_toggleGraphsOpen();
    void slot_diskRead(int frame, int microseconds);
    void slot_diskWrite(int frame, int microseconds);
    void slot_diskFinishedWrite();
    void slot_diskFinishedRead();
    void slot_diskFinishedTest(eTestStatus status);
    void slot_devRead(int frame, int microseconds);
    void slot_devWrite(int frame, int microseconds);
    void slot_devFinishedWrite();
    void slot_devFinishedRead();
    void slot_devFinishedTest(eTestStatus status);
    void selectDiskTest();
    void selectDeviceTest();
    void selectCombTest();
    void selectSystemReport();
    void slot_displayMode(eDisplayMode mode);
    void slot_dismiss_graphPopup();
    // The default argument lets the slot take a button's clicked(bool) signal and also be called
    // directly with no argument.
    void slot_saveReport(bool checked = false);
    // The parameters match sig_grabGraph, so signal and slot can be connected directly.
    void slot_grabGraph(QtCharts::QChart *chart, QtCharts::QChartView *view, bool left);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    QWidget *buildTopBar();
    void buildPages(bool whole);
    void buildRemainingPages();
    void buildPageCharts(int page);
    void loadFaces(int first, int end);
    void finishStartup();
    QWidget *addPage(int page);
    void buildTestPage(int page);
    // These wrappers fix the page numbers. buildDevicePage() passes 1, the same number that
    // selects m_results[1], m_columns[1] and m_charts[1]; changing one means changing the order
    // everywhere.
    void buildDiskPage() { buildTestPage(0); }
    void buildDevicePage() { buildTestPage(1); }
    void buildCombinedPage() { buildTestPage(2); }
    void buildDiskCharts(QWidget *container) { buildCharts(0, container); }
    void buildDeviceCharts(QWidget *container) { buildCharts(1, container); }
    void buildCombinedCharts(QWidget *container) { buildCharts(2, container); }
    void buildReportPage();
    void buildDiskSidebar();
    void buildDeviceSidebar();
    void buildCombinedSidebar();
    void buildCharts(int page, QWidget *container);
    void fillTargetDisks();
    // The "Other Folder..." row: asks for a folder and makes it the target.
    void chooseTargetFolder();
    void connectElement(SidebarElement *element);
    void tallyButtons();
    void onTestQueued(int test);
    void onSample(int direction, int frame, int microseconds);
    void onDirectionFinished(int direction, int samples);
    void onMessage(const QString &title, const QString &text);
    void onFileSizesLimited(const FileSizeLimit &limit);
    void onDeviceResolutionsLimited(const ResolutionLimit &limit);
    void describeDevices();

    // Must be set before any inline accessor or forwarder runs, because they dereference it
    // without a null check.
    TestCoordinator *m_coordinator = nullptr;
    TestConfig *m_config = nullptr;
    Reporter *m_reporter = nullptr;
    bool m_interactive = true;
    QString m_lastMessage;
    bool m_graphsOpen = false;
    int m_displayMode = dmMBPerSec;
    // Held apart from m_displayMode, so the two can differ for a time; both start at dmMBPerSec.
    int m_axisDisplayMode = dmMBPerSec;
    testData m_data[4]; // indexed by TestCoordinator::Direction

    QWidget *m_topBar = nullptr;
    ImageButton *m_pageButtons[4] = {};
    QPixmap m_buttonImages[4][2];
    ZQStackedWidget *m_stack = nullptr;
    QPixmap m_faces[8];
    ZQVBoxLayout *m_columns[3] = {};
    // One flag per test page, separate from m_columns because a column's layout can exist before
    // its elements have been added.
    bool m_columnFilled[3] = {false, false, false};
    Results *m_results[3] = {};
    QWidget *m_pages[4] = {};
    QWidget *m_chartContainers[3] = {};
    QtCharts::QChart *m_charts[3][2] = {};
    QtCharts::QChartView *m_views[3][2] = {};
    // QChartView::setChart() needs a real chart rather than null, so an empty one can fill a view
    // whose own chart is elsewhere.
    QtCharts::QChart *m_emptyChart = nullptr;
    GraphPopup *m_popup = nullptr;
    // Null at the start, when no view has given up its chart.
    QtCharts::QChartView *m_borrowedView = nullptr;

    SidebarElement *m_diskResolution = nullptr;
    SidebarElement *m_fileSize = nullptr;
    SidebarElement *m_codec = nullptr;
    SidebarElement *m_targetDisk = nullptr;
    SidebarElement *m_pixelFormat = nullptr;
    SidebarElement *m_device = nullptr;
    SidebarElement *m_deviceResolution = nullptr;
    // Indexed by test page, unlike the named elements above; settingsElement() returns these
    // entries and gives null until they are set.
    SidebarElement *m_settings[3] = {};

    QTextEdit *m_reportText = nullptr;
    QCheckBox *m_nfoCheck = nullptr;
    ImageButton *m_saveButton = nullptr;
};
