// The window half of benchtool: builds the pages, moves the shared sidebar
// elements between the test pages, writes choices into the configuration,
// and turns the coordinator's reports into dial, chart and report updates.
#include "benchtool/gui/MainWindow.h"

#include "widgets/ZavAfterFirstPaint.h"

#include "benchtool/core/DiskChecks.h"
#include "benchtool/core/DiskTester.h"
#include "benchtool/core/DeviceTester.h"
#include "benchtool/core/TestConfig.h"
#include "benchtool/core/TestLimits.h"
#include "benchtool/core/TestTables.h"
#include "base/system/ZAVPnp.h"
#include "benchtool/gui/GraphPopup.h"
#include "benchtool/gui/ImageButton.h"
#include "benchtool/gui/Reporter.h"
#include "benchtool/gui/Results.h"
#include "benchtool/gui/SidebarElement.h"
#include "benchtool/gui/ZQLineSeries.h"
#include "benchtool/gui/ZQWidget.h"

#include "devicepanel/settings/DeviceSettings.h"
#include "sdk/src/CVRDDeviceScanner.h"
#include "sdk/src/CVRDVidProc.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QStorageInfo>
#include <QTextEdit>
#include <QTimer>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QValueAxis>

using namespace QtCharts;

namespace {
const char *const kVersion = "2.0 Beta 5";
// The value of the target list's "Other Folder..." row (no folder's path).
const char kChooseFolder[] = "choose-folder:";
const QColor kLeftRing(0, 157, 220);
const QColor kRightRing(243, 157, 10);
const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kCyan(0, 255, 255);
const char *const kChartTitles[3][2] = {
    {"Disk Writes (Capture)", "Disk Reads (Playback)"},
    {"Device DMA Reads (Capture)", "Device DMA Writes (Playback)"},
    {"Disk Writes and Device Reads (Capture)", "Disk Reads and Device Writes (Playback)"}};
const char *const kButtonImages[4][2] = {
    {":/media/b_nonactive_systemdisktest.png", ":/media/b_active_systemdisktest.png"},
    {":/media/b_nonactive_zavdevicetest.png", ":/media/b_active_zavdevicetest.png"},
    {":/media/b_nonactive_diskdevicetest.png", ":/media/b_active_diskdevicetest.png"},
    {":/media/b_systemreport.png", ":/media/bo_systemreport.png"}};

QString resolutionText(const ResolutionRow &row)
{
    return QStringLiteral("%2x%3 %1").arg(QString::fromLatin1(row.label)).arg(row.width).arg(row.height);
}

bool isLeft(int direction)
{
    return direction == TestCoordinator::DiskWrite || direction == TestCoordinator::DeviceRead;
}
} // namespace

MainWindow::MainWindow(bool startTimer, bool interactive, QWidget *parent, Startup startup)
    : QDialog(parent), m_interactive(interactive)
{
    registerBenchGuiTypes();
    chooseTestFolder = [](QWidget *parent, const QString &start) {
        return QFileDialog::getExistingDirectory(parent, QStringLiteral("Choose the Disk Test Folder"), start);
    };
    m_config = TestConfig::instance();
    m_reporter = Reporter::instance();
    m_reporter->addSystemInfo(this);
    m_coordinator = new TestCoordinator(startTimer);
    if (startup == Startup::AfterFirstPaint) {
        buildUi(false);
        ZavAfterFirstPaint(this, [this] { finishStartup(); });
    } else {
        buildUi(true);
        finishStartup();
    }
}

// The pages the first paint does not show, then every connection that can
// reach them: nothing acts on the window before it is whole.
void MainWindow::finishStartup()
{
    buildRemainingPages();
    connect(m_pageButtons[0], &QPushButton::pressed, this, &MainWindow::selectDiskTest);
    connect(m_pageButtons[1], &QPushButton::pressed, this, &MainWindow::selectDeviceTest);
    connect(m_pageButtons[2], &QPushButton::pressed, this, &MainWindow::selectCombTest);
    connect(m_pageButtons[3], &QPushButton::pressed, this, &MainWindow::selectSystemReport);

    TestCoordinator *c = m_coordinator;
    connect(c, &TestCoordinator::message, this, &MainWindow::onMessage);
    connect(c, &TestCoordinator::runningChanged, this, [this](int panel, bool running) {
        m_results[panel]->setRunning(running);
    });
    connect(c, &TestCoordinator::frameCountChanged, this, [this](int panel, int frames) {
        m_results[panel]->setFrameCount(frames);
    });
    connect(c, &TestCoordinator::testQueued, this, &MainWindow::onTestQueued);
    connect(c, &TestCoordinator::sample, this, &MainWindow::onSample);
    connect(c, &TestCoordinator::directionFinished, this, &MainWindow::onDirectionFinished);
    connect(c, &TestCoordinator::resultsChanged, this,
            [this](int panel, double leftMBps, int leftFps, double rightMBps, int rightFps) {
                m_results[panel]->setValues(int(leftMBps), leftFps, int(rightMBps), rightFps);
            });
    connect(c, &TestCoordinator::devicesRescanned, this, [this](int) {
        describeDevices();
        fillDeviceList();
    });
    connect(c, &TestCoordinator::fileSizesLimited, this, &MainWindow::onFileSizesLimited);
    connect(c, &TestCoordinator::deviceResolutionsLimited, this, &MainWindow::onDeviceResolutionsLimited);
    connect(this, &MainWindow::sig_grabGraph, this, &MainWindow::slot_grabGraph, Qt::QueuedConnection);
    // The window's own start/terminate signals reach the testers through the coordinator.
    connect(this, &MainWindow::sig_startDiskTest, c, &TestCoordinator::sig_startDiskTest);
    connect(this, &MainWindow::sig_startDevTest, c, &TestCoordinator::sig_startDevTest);
    connect(this, &MainWindow::sig_terminateDisk, c, &TestCoordinator::sig_terminateDisk);
    connect(this, &MainWindow::sig_terminateDev, c, &TestCoordinator::sig_terminateDev);

    c->limitDeviceTests();
    selectDiskTest();
    applyGraphsOpen();
}

MainWindow::~MainWindow()
{
    if (m_popup)
        slot_dismiss_graphPopup();
    // The coordinator stops and joins the testers, saves the settings and
    // removes the chart images; then the records take their series off the
    // charts (member destruction) before the views delete the charts.
    delete m_coordinator;
    m_coordinator = nullptr;
    delete m_emptyChart;
}

void MainWindow::PciPnpCallback(int event, void *refcon)
{
    TestCoordinator::PciPnpCallback(event, refcon);
}

SidebarElement *MainWindow::element(elementId id) const
{
    switch (id) {
    case elDiskResolution: return m_diskResolution;
    case elTestFileSize: return m_fileSize;
    case elCodecType: return m_codec;
    case elTargetDisk: return m_targetDisk;
    case elPixelFormat: return m_pixelFormat;
    case elDevice: return m_device;
    case elDeviceResolution: return m_deviceResolution;
    default: return nullptr;
    }
}

// ---- building ------------------------------------------------------------------

void MainWindow::buildUi(bool whole)
{
    setWindowTitle(QStringLiteral("ZAV Bench Tool ") + QLatin1String(kVersion));
    // Built from the window down, each part made inside its final parent:
    // under the application's style sheet a built widget moved into another
    // parent is restyled with all it holds, and joining the pages built
    // apart cost about half of the window's building.
    auto *layout = new ZQVBoxLayout(this);
    layout->addSpacing(10);
    m_topBar = buildTopBar();
    layout->addWidget(m_topBar);
    layout->addSpacing(10);
    m_stack = new ZQStackedWidget(this);
    layout->addWidget(m_stack);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    buildPages(whole);
}

QWidget *MainWindow::buildTopBar()
{
    auto *bar = new ZQWidget(this);
    auto *logo = new QLabel(bar);
    logo->setFixedSize(155, 40);
    logo->setPixmap(benchImage(":/media/logo_zav.png"));
    for (int i = 0; i < 4; ++i) {
        m_buttonImages[i][0] = benchImage(kButtonImages[i][0]);
        m_buttonImages[i][1] = benchImage(kButtonImages[i][1]);
        m_pageButtons[i] = new ImageButton(m_buttonImages[i][0], bar);
    }
    auto *row = new ZQHBoxLayout(bar);
    row->addSpacing(15);
    row->addWidget(logo);
    row->addStretch();
    for (int i = 0; i < 3; ++i) {
        row->addWidget(m_pageButtons[i]);
        row->addSpacing(5);
    }
    row->addWidget(m_pageButtons[3]);
    row->addSpacing(15);
    return bar;
}

// The disk page, which shows first; with `whole` the other pages too.
void MainWindow::loadFaces(int first, int end)
{
    for (int i = first; i < end; ++i)
        m_faces[i] = benchImage(QStringLiteral(":/media/image%1.png").arg(i + 1, 3, 10, QLatin1Char('0')).toLatin1().constData());
}

// The disk page (its dials' faces, its charts only with `whole`), which
// shows first; with `whole` the other pages too.
void MainWindow::buildPages(bool whole)
{
    loadFaces(0, 4);
    buildDiskPage();
    m_stack->setCurrentIndex(0);
    m_chartContainers[0]->hide();
    if (whole)
        buildRemainingPages();
}

// The disk page's charts, then the device, combined and report pages in
// their places after it.
void MainWindow::buildRemainingPages()
{
    if (m_pages[3])
        return;
    buildPageCharts(0);
    loadFaces(4, 8);
    buildDevicePage();
    buildCombinedPage();
    buildReportPage();
    for (int page = 1; page < 3; ++page)
        m_chartContainers[page]->hide();
}

// A new page in its place at the end of the stack.
QWidget *MainWindow::addPage(int page)
{
    m_pages[page] = new QWidget(m_stack);
    m_stack->addWidget(m_pages[page]);
    return m_pages[page];
}

void MainWindow::buildTestPage(int page)
{
    QWidget *widget = addPage(page);
    auto *layout = new ZQVBoxLayout(widget);
    auto *row = new ZQHBoxLayout;
    layout->addLayout(row);
    m_columns[page] = new ZQVBoxLayout;
    row->addLayout(m_columns[page]);
    if (page == 0)
        buildDiskSidebar();
    else if (page == 1)
        buildDeviceSidebar();
    else
        buildCombinedSidebar();
    const int face = page == 0 ? 0 : 4;
    m_results[page] = new Results(m_faces[face], m_faces[face + 1], m_faces[face + 2], m_faces[face + 3], kLeftRing,
                                  kRightRing, widget);
    row->addWidget(m_results[page]);
    m_chartContainers[page] = new ZQWidget(widget);
    layout->addWidget(m_chartContainers[page]);
    // The disk page's charts (hidden at first) come after the first paint.
    if (page != 0)
        buildPageCharts(page);
    Results *r = m_results[page];
    if (page == 0)
        connect(r, &Results::sig_toggleTest, this, &MainWindow::toggleDiskTest);
    else if (page == 1)
        connect(r, &Results::sig_toggleTest, this, &MainWindow::toggleDeviceTest);
    else
        connect(r, &Results::sig_toggleTest, this, &MainWindow::toggleCombTest);
    connect(r, &Results::sig_toggleGraph, this, &MainWindow::slot_toggleGraphsOpen);
    connect(r, &Results::sig_displayMode, this, &MainWindow::slot_displayMode);
}

// The page's two charts in its (hidden) chart container.
void MainWindow::buildPageCharts(int page)
{
    if (m_views[page][0])
        return;
    if (page == 0)
        buildDiskCharts(m_chartContainers[page]);
    else if (page == 1)
        buildDeviceCharts(m_chartContainers[page]);
    else
        buildCombinedCharts(m_chartContainers[page]);
    m_views[page][0]->installEventFilter(this);
    m_views[page][1]->installEventFilter(this);
}

void MainWindow::buildCharts(int page, QWidget *container)
{
    // The device page makes writes first, like the others, but shows reads left.
    const int order[2] = {page == 1 ? 1 : 0, page == 1 ? 0 : 1};
    auto *row = new ZQHBoxLayout(container);
    for (int k : order) {
        auto *chart = new QChart;
        chart->legend()->hide();
        chart->setTitle(QString::fromLatin1(kChartTitles[page][k]));
        chart->setAnimationOptions(QChart::NoAnimation);
        chart->setTheme(QChart::ChartThemeBlueCerulean);
        auto *placeholder = new ZQLineSeries(0);
        placeholder->append(0, 0);
        placeholder->append(100, 100);
        placeholder->setColor(Qt::transparent);
        chart->addSeries(placeholder);
        setupAxes(chart);
        chart->resize(463, 201);
        m_charts[page][k] = chart;
    }
    // The views in the container left to right, as they are laid out.
    for (int k = 0; k < 2; ++k) {
        auto *view = new QChartView(m_charts[page][k], container);
        view->setRenderHint(QPainter::Antialiasing);
        view->resize(463, 201);
        m_views[page][k] = view;
        row->addWidget(view);
    }
    container->setFixedSize(928, 202);
    if (!m_emptyChart) {
        m_emptyChart = new QChart;
        m_emptyChart->setTheme(QChart::ChartThemeBlueCerulean);
    }
}

void MainWindow::setupAxes(QChart *chart)
{
    for (QAbstractAxis *axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    chart->createDefaultAxes();
    const auto h = chart->axes(Qt::Horizontal);
    const auto v = chart->axes(Qt::Vertical);
    if (!h.isEmpty()) {
        if (auto *x = qobject_cast<QValueAxis *>(h.first()))
            x->setLabelFormat(QStringLiteral("%d"));
        h.first()->setTitleText(QStringLiteral("Frame number"));
    }
    if (!v.isEmpty()) {
        if (auto *y = qobject_cast<QValueAxis *>(v.first())) {
            y->setLabelFormat(QStringLiteral("%d"));
            y->setMin(0);
        }
        v.first()->setTitleText(m_axisDisplayMode == dmFramesPerSec ? QStringLiteral("Frames/sec")
                                                                    : QStringLiteral("MB/sec"));
    }
}

void MainWindow::buildReportPage()
{
    QWidget *page = addPage(3);
    auto *layout = new QVBoxLayout(page);
    m_reportText = new QTextEdit(page);
    m_reportText->setReadOnly(true);
    m_reportText->setStyleSheet(QStringLiteral("QTextEdit{font-family: Lucida Console, Monospace;}"));
    layout->addWidget(m_reportText);
    layout->addSpacing(20);
    auto *row = new ZQHBoxLayout;
    layout->addLayout(row);
    layout->addSpacing(30);
    m_nfoCheck = new QCheckBox(QStringLiteral("generate .nfo file"), page);
    m_nfoCheck->setChecked(true);
    auto *label = new QLabel(QStringLiteral("Save Test Results"), page);
    m_saveButton = new ImageButton(benchImage(":/media/b_save.png"), page);
    row->addSpacing(15);
    row->addWidget(m_nfoCheck);
    row->addStretch();
    row->addWidget(label);
    row->addSpacing(12);
    row->addWidget(m_saveButton);
    row->addSpacing(35);
    connect(m_saveButton, &QPushButton::clicked, this, &MainWindow::slot_saveReport);
}

void MainWindow::connectElement(SidebarElement *e)
{
    connect(this, &MainWindow::sig_close, e, &SidebarElement::slot_close, Qt::QueuedConnection);
    connect(e, &SidebarElement::sig_itemSelected, this, &MainWindow::slot_itemSelected);
    connect(e, &SidebarElement::sig_opened, this, &MainWindow::slot_elementOpened);
}

void MainWindow::buildDiskSidebar()
{
    m_diskResolution = new SidebarElement(benchImage(":/media/1_resolution.png"), elDiskResolution, m_pages[0]);
    m_fileSize = new SidebarElement(benchImage(":/media/2_testfilesize.png"), elTestFileSize, m_pages[0]);
    m_codec = new SidebarElement(benchImage(":/media/3_codectype.png"), elCodecType, m_pages[0]);
    m_targetDisk = new SidebarElement(benchImage(":/media/4_targetdisk.png"), elTargetDisk, m_pages[0]);
    m_settings[0] = new SidebarElement(benchImage(":/media/settings.png"), elSettings, m_pages[0]);
    m_settings[0]->collapse();
    for (const ResolutionRow &row : resolutionTable)
        m_diskResolution->addItem(resolutionText(row), QString::fromLatin1(row.key));
    m_diskResolution->selectItem(m_config->driveResolution);
    for (const FileSizeRow &row : fileSizeTable)
        m_fileSize->addItem(QString::fromLatin1(row.label), row.id);
    m_fileSize->selectItem(m_config->diskSize);
    for (int i = 1; i < kCodecCount; ++i)
        m_codec->addItem(QString::fromLatin1(codecTable[i].label), QString::fromLatin1(codecTable[i].key));
    m_codec->selectItem(m_config->codec);
    fillTargetDisks();
    showDiskSidebar(true);
    for (SidebarElement *e : {m_diskResolution, m_fileSize, m_codec, m_targetDisk})
        connectElement(e);
}

void MainWindow::fillTargetDisks()
{
    // The folders a user can test: the home folder, every disk volume the
    // user can write, the folder chosen last; and a row that offers any
    // other folder. Nothing the user cannot write, and no empty rows.
    QStringList paths;
    auto offer = [&](const QString &text, const QString &path) {
        if (path.isEmpty() || paths.contains(path))
            return;
        qDebug() << "adding" << paths.size() << "label=" << text << "path=" << path;
        m_targetDisk->addItem(text.trimmed().isEmpty() ? path : text, path);
        paths << path;
    };
    const QString home = QDir::homePath();
    if (home != QDir::rootPath() && folderWritable(home))
        offer(QStringLiteral("Home %1").arg(home), home);
    for (const DiskTarget &volume : diskTargets()) {
        // Memory file systems measure no disk.
        if (volume.memoryBacked || !folderWritable(volume.rootPath))
            continue;
        qDebug() << volume.displayName << volume.rootPath << volume.fileSystemType;
        offer(volume.displayName == volume.rootPath ? volume.rootPath
                                                     : QStringLiteral("%1 %2").arg(volume.displayName, volume.rootPath),
              volume.rootPath);
    }
    QString selected = m_config->diskDrive;
    if (!folderWritable(selected) || (selected == QDir::rootPath() && !paths.contains(selected)))
        selected = defaultDiskFolder();
    if (selected.isEmpty() || selected == QDir::rootPath())
        selected = defaultDiskFolder();
    offer(selected, selected);
    m_targetDisk->addItem(QStringLiteral("Other Folder..."), QString::fromLatin1(kChooseFolder));
    qDebug() << "selectedDisk=" << selected;
    m_targetDisk->selectItem(selected);
    if (m_config->diskDrive != selected)
        m_config->diskDrive = selected;
}

void MainWindow::chooseTargetFolder()
{
    const QString previous = m_config->diskDrive;
    const QString folder = chooseTestFolder ? chooseTestFolder(this, previous) : QString();
    if (folder.isEmpty()) {
        // Cancelled: the choice stays as it was.
        m_targetDisk->selectItem(previous);
        return;
    }
    const QString path = QDir::cleanPath(folder);
    bool listed = false;
    for (int row = 0; row < m_targetDisk->list()->count(); ++row)
        listed = listed || m_targetDisk->itemData(row).toString() == path;
    if (!listed)   // before the "Other Folder..." row
        m_targetDisk->insertItem(m_targetDisk->list()->count() - 1, path, path);
    m_targetDisk->selectItem(path);
}

void MainWindow::buildDeviceSidebar()
{
    m_deviceResolution = new SidebarElement(benchImage(":/media/1_resolution.png"), elDeviceResolution, m_pages[1]);
    m_pixelFormat = new SidebarElement(benchImage(":/media/5_pixelformat.png"), elPixelFormat, m_pages[1]);
    m_device = new SidebarElement(benchImage(":/media/6_zavdevice.png"), elDevice, m_pages[1]);
    m_settings[1] = new SidebarElement(benchImage(":/media/settings.png"), elSettings, m_pages[1]);
    m_settings[1]->collapse();
    for (const ResolutionRow &row : resolutionTable)
        if (row.videoFormat != 0)
            m_deviceResolution->addItem(resolutionText(row), QString::fromLatin1(row.key));
    m_deviceResolution->selectItem(m_config->deviceResolution);
    for (const PixelFormatRow &row : pixelFormatTable)
        m_pixelFormat->addItem(QString::fromLatin1(row.label), row.id);
    m_pixelFormat->selectItem(m_config->pixelFmt);
    // The coordinator made the scanner and the notifier and chose the device.
    describeDevices();
    fillDeviceList();
    showDeviceSidebar(true);
    for (SidebarElement *e : {m_deviceResolution, m_pixelFormat, m_device})
        connectElement(e);
}

void MainWindow::buildCombinedSidebar()
{
    m_settings[2] = new SidebarElement(benchImage(":/media/settings.png"), elSettings);
    m_settings[2]->collapse();
}

void MainWindow::describeDevices()
{
    CVRDDeviceScanner *scanner = m_coordinator->scanner();
    if (!scanner)
        return;
    const uint32_t n = scanner->GetNumDevices();
    for (uint32_t i = 0; i < n; ++i) {
        VRDDeviceInfo info;
        if (!scanner->GetDeviceInfo(i, info, false))
            continue;
        // Every device found is described from a card of its own, opened only
        // for the description (the coordinator keeps the tested one).
        DeviceSettings settings;
        settings.OpenDevice(new CVRDVidProc(info.boardIndex, false, 256), uint32_t(info.deviceID),
                            int(info.boardIndex), 256);
        m_reporter->setDeviceInfo(int(i), info, settings);
    }
}

void MainWindow::fillDeviceList()
{
    m_device->clearItems();
    if (CVRDDeviceScanner *scanner = m_coordinator->scanner()) {
        const uint32_t n = scanner->GetNumDevices();
        for (uint32_t i = 0; i < n; ++i) {
            VRDDeviceInfo info;
            if (!scanner->GetDeviceInfo(i, info, false))
                continue;
            qDebug() << "device=" << QString::fromStdString(info.name);
            m_device->addItem(QString::fromStdString(CVRDDeviceScanner::DisplayName(info.name)), int(i));
        }
    }
    const bool old = m_device->blockSignals(true);
    m_device->selectItem(m_coordinator->deviceIndex());
    m_device->blockSignals(old);
}

void MainWindow::selectDevice(int index)
{
    m_coordinator->selectDevice(index);
}

void MainWindow::showDiskSidebar(bool show)
{
    SidebarElement *const mine[] = {m_diskResolution, m_fileSize, m_codec, m_targetDisk, m_settings[0]};
    if (show) {
        if (m_columnFilled[0])
            return;
        showCombinedSidebar(false);
        for (SidebarElement *e : mine) {
            if (e->parentWidget() != m_pages[0])
                e->setParent(m_pages[0]);
            m_columns[0]->addWidget(e, 0, Qt::AlignTop);
        }
        m_columnFilled[0] = true;
    } else if (m_columnFilled[0]) {
        for (SidebarElement *e : mine)
            m_columns[0]->removeWidget(e);
        m_columnFilled[0] = false;
    }
}

void MainWindow::showDeviceSidebar(bool show)
{
    SidebarElement *const mine[] = {m_deviceResolution, m_pixelFormat, m_device, m_settings[1]};
    if (show) {
        if (m_columnFilled[1])
            return;
        showCombinedSidebar(false);
        for (SidebarElement *e : mine) {
            if (e->parentWidget() != m_pages[1])
                e->setParent(m_pages[1]);
            m_columns[1]->addWidget(e, 0, Qt::AlignTop);
        }
        m_columnFilled[1] = true;
    } else if (m_columnFilled[1]) {
        for (SidebarElement *e : mine)
            m_columns[1]->removeWidget(e);
        m_columnFilled[1] = false;
    }
}

void MainWindow::showCombinedSidebar(bool show)
{
    SidebarElement *const mine[] = {m_deviceResolution, m_fileSize, m_codec, m_targetDisk,
                                    m_pixelFormat, m_device, m_settings[2]};
    if (show) {
        if (m_columnFilled[2])
            return;
        showDiskSidebar(false);
        showDeviceSidebar(false);
        for (SidebarElement *e : mine) {
            if (e->parentWidget() != m_pages[2])
                e->setParent(m_pages[2]);
            m_columns[2]->addWidget(e, 0, Qt::AlignTop);
        }
        m_columnFilled[2] = true;
    } else if (m_columnFilled[2]) {
        for (SidebarElement *e : mine)
            m_columns[2]->removeWidget(e);
        m_columnFilled[2] = false;
    }
}

// ---- pages and choices -----------------------------------------------------------

void MainWindow::stopRunningTests()
{
    switch (m_coordinator->currentTest()) {
    case TestCoordinator::DiskTest:
        m_coordinator->stopDiskTest();
        break;
    case TestCoordinator::DeviceTest:
        m_coordinator->stopDeviceTest();
        break;
    case TestCoordinator::CombinedTest:
        m_coordinator->stopDeviceTest();
        m_coordinator->stopDiskTest();
        m_results[2]->setRunning(false);
        break;
    default:
        break;
    }
}

void MainWindow::tallyButtons()
{
    qDebug() << "tally test btns";
    const int page = m_coordinator->currentPage();
    for (int i = 0; i < 4; ++i)
        m_pageButtons[i]->setImage(m_buttonImages[i][i == page ? 1 : 0]);
}

void MainWindow::selectDiskTest()
{
    stopRunningTests();
    m_coordinator->setCurrentPage(0);
    showDiskSidebar(true);
    m_stack->setCurrentIndex(0);
    tallyButtons();
    emit sig_close(elNone);
    m_coordinator->limitDiskTests();
}

void MainWindow::selectDeviceTest()
{
    stopRunningTests();
    m_coordinator->setCurrentPage(1);
    showDeviceSidebar(true);
    m_stack->setCurrentIndex(1);
    tallyButtons();
    emit sig_close(elNone);
}

void MainWindow::selectCombTest()
{
    stopRunningTests();
    m_coordinator->setCurrentPage(2);
    showCombinedSidebar(true);
    m_stack->setCurrentIndex(2);
    tallyButtons();
    emit sig_close(elNone);
    m_coordinator->limitCombTests();
}

void MainWindow::selectSystemReport()
{
    stopRunningTests();
    m_coordinator->setCurrentPage(3);
    tallyButtons();
    m_reportText->setHtml(QStringLiteral("<pre>") + m_reporter->getReport() + QStringLiteral("</pre>"));
    m_stack->setCurrentIndex(3);
}

void MainWindow::slot_itemSelected(QListWidgetItem *item, elementId id)
{
    if (!item)
        return;
    const QVariant data = item->data(Qt::UserRole);
    qDebug() << "slot_itemSelected key=" << data;
    switch (id) {
    case elDiskResolution:
        m_config->driveResolution = data.toString();
        break;
    case elTestFileSize:
        m_config->diskSize = data.toInt();
        break;
    case elCodecType:
        m_config->codec = data.toString();
        break;
    case elTargetDisk:
        if (data.toString() == QLatin1String(kChooseFolder)) {
            // After the list has finished its own change of row.
            QTimer::singleShot(0, this, &MainWindow::chooseTargetFolder);
            break;
        }
        qDebug() << "drive set to" << data.toString();
        m_config->diskDrive = data.toString();
        break;
    case elPixelFormat:
        m_config->pixelFmt = data.toInt();
        break;
    case elDevice:
        if (data.toInt() != m_coordinator->deviceIndex())
            selectDevice(data.toInt());
        break;
    case elDeviceResolution:
        m_config->deviceResolution = data.toString();
        break;
    default:
        break;
    }
    stopRunningTests();
    m_coordinator->limitTests();
}

void MainWindow::slot_elementOpened(elementId id)
{
    emit sig_close(id);
}

void MainWindow::onFileSizesLimited(const FileSizeLimit &limit)
{
    for (int id : limit.hidden)
        m_fileSize->hideItem(id);
    for (int id : limit.shown)
        m_fileSize->showItem(id);
    if (limit.selected >= 0 && m_fileSize->list()->currentItem() &&
        m_fileSize->list()->currentItem()->data(Qt::UserRole).toInt() != limit.selected) {
        const bool old = m_fileSize->blockSignals(true);
        m_fileSize->selectItem(limit.selected);
        m_fileSize->blockSignals(old);
    }
}

void MainWindow::onDeviceResolutionsLimited(const ResolutionLimit &limit)
{
    for (const QString &key : limit.hidden)
        m_deviceResolution->hideItem(key);
    for (const QString &key : limit.shown)
        m_deviceResolution->showItem(key);
    if (!limit.selected.isEmpty() && m_deviceResolution->list()->currentItem() &&
        m_deviceResolution->list()->currentItem()->data(Qt::UserRole).toString() != limit.selected) {
        const bool old = m_deviceResolution->blockSignals(true);
        m_deviceResolution->selectItem(limit.selected);
        m_deviceResolution->blockSignals(old);
    }
}

// ---- test protocol (forwarded to the coordinator) ----------------------------------

void MainWindow::UpdateTimer() { m_coordinator->UpdateTimer(); }
void MainWindow::updateResults() { m_coordinator->updateResults(); }
void MainWindow::toggleDiskTest() { m_coordinator->toggleDiskTest(); }
void MainWindow::toggleDeviceTest() { m_coordinator->toggleDeviceTest(); }
void MainWindow::toggleCombTest() { m_coordinator->toggleCombTest(); }
void MainWindow::slot_diskRead(int frame, int us) { m_coordinator->slot_diskRead(frame, us); }
void MainWindow::slot_diskWrite(int frame, int us) { m_coordinator->slot_diskWrite(frame, us); }
void MainWindow::slot_diskFinishedWrite() { m_coordinator->slot_diskFinishedWrite(); }
void MainWindow::slot_diskFinishedRead() { m_coordinator->slot_diskFinishedRead(); }
void MainWindow::slot_diskFinishedTest(eTestStatus status) { m_coordinator->slot_diskFinishedTest(status); }
void MainWindow::slot_devRead(int frame, int us) { m_coordinator->slot_devRead(frame, us); }
void MainWindow::slot_devWrite(int frame, int us) { m_coordinator->slot_devWrite(frame, us); }
void MainWindow::slot_devFinishedWrite() { m_coordinator->slot_devFinishedWrite(); }
void MainWindow::slot_devFinishedRead() { m_coordinator->slot_devFinishedRead(); }
void MainWindow::slot_devFinishedTest(eTestStatus status) { m_coordinator->slot_devFinishedTest(status); }

void MainWindow::onMessage(const QString &title, const QString &text)
{
    m_lastMessage = title.isEmpty() ? text : title + QStringLiteral(": ") + text;
    qDebug() << "message" << m_lastMessage;
    if (m_interactive)
        QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::Ok).exec();
}

void MainWindow::onTestQueued(int test)
{
    using D = TestCoordinator::Direction;
    const bool disk = test == TestCoordinator::DiskTest || test == TestCoordinator::CombinedTest;
    const bool device = test == TestCoordinator::DeviceTest || test == TestCoordinator::CombinedTest;
    if (disk) {
        const int count = m_coordinator->diskTester()->count();
        const unsigned bytes = unsigned(m_coordinator->diskFrameBytes());
        m_data[D::DiskWrite].init(count, bytes, kRed, kGreen, 1);
        m_data[D::DiskRead].init(count, bytes, kCyan, kGreen, 1);
    }
    if (device) {
        const int count = m_coordinator->deviceTester()->count();
        const unsigned bytes = m_coordinator->deviceFrameBytes();
        m_data[D::DeviceWrite].init(count, bytes, kRed, kGreen, 2);
        m_data[D::DeviceRead].init(count, bytes, kCyan, kGreen, 2);
    }
    m_axisDisplayMode = m_displayMode;
    if (test == TestCoordinator::DiskTest)
        m_reporter->setDiskTestInfo();
    else if (test == TestCoordinator::DeviceTest)
        m_reporter->setDeviceTestInfo(m_coordinator->deviceInfo());
    else
        m_reporter->setCombinedTestInfo(m_coordinator->deviceInfo());
}

void MainWindow::onSample(int direction, int frame, int microseconds)
{
    m_data[direction].addSample(frame, microseconds);
    const bool disk = direction == TestCoordinator::DiskWrite || direction == TestCoordinator::DiskRead;
    const int panel = m_coordinator->combinedRunning() ? 2 : (disk ? 0 : 1);
    if (isLeft(direction))
        m_results[panel]->setLeftProgress(frame);
    else
        m_results[panel]->setRightProgress(frame);
}

void MainWindow::onDirectionFinished(int direction, int)
{
    testData &d = m_data[direction];
    const bool left = isLeft(direction);
    const bool disk = direction == TestCoordinator::DiskWrite || direction == TestCoordinator::DiskRead;
    const bool combined = m_coordinator->combinedRunning();
    const int page = combined ? 2 : (disk ? 0 : 1);
    QChart *chart = m_charts[page][left ? 0 : 1];
    QChartView *view = m_views[page][left ? 0 : 1];
    if (!d.rateSeries[d.currentSet])
        return;
    d.finishRun();
    const bool replaceOthers = disk || !combined;
    if (replaceOthers) {
        for (QAbstractSeries *s : chart->series()) {
            auto *z = static_cast<ZQLineSeries *>(s);
            if (disk ? z->notDevice() : z->notDisk()) {
                chart->removeSeries(s);
                if (z->kind == 0)
                    delete z; // the placeholder has done its job
            }
        }
    }
    for (ZQLineSeries *s : {d.rateSeries[d.currentSet], d.averageSeries[d.currentSet]}) {
        if (s->chart() && s->chart() != chart)
            s->chart()->removeSeries(s);
        if (!s->chart())
            chart->addSeries(s);
    }
    setupAxes(chart);
    m_coordinator->updateResults();
    // Report: the device block carries the combined chart's image.
    static const char *const titles[4] = {"Disk Write Test", "Disk Read Test", "ZAV Device Read Test",
                                          "ZAV Device Write Test"};
    const bool reads = direction == TestCoordinator::DiskRead || direction == TestCoordinator::DeviceRead;
    m_reporter->addTestResults(left, !disk || !combined, QString::fromLatin1(titles[direction]), d, reads);
    if (!disk || !combined)
        emit sig_grabGraph(chart, view, left);
    if (replaceOthers) {
        d.toggleSet();
        m_axisDisplayMode = m_displayMode;
    }
}

// ---- charts ---------------------------------------------------------------------

void MainWindow::slot_displayMode(eDisplayMode mode)
{
    m_displayMode = mode;
    for (testData &d : m_data)
        d.displayMode = mode;
    for (Results *r : m_results)
        r->setDisplayMode(mode);
}

void MainWindow::slot_toggleGraphsOpen()
{
    m_graphsOpen = !m_graphsOpen;
    applyGraphsOpen();
}

void MainWindow::applyGraphsOpen()
{
    for (Results *r : m_results)
        r->setGraphsOpen(m_graphsOpen);
    for (QWidget *c : m_chartContainers)
        c->setVisible(m_graphsOpen);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return QDialog::eventFilter(watched, event);
    if (m_borrowedView && watched == m_borrowedView) {
        slot_dismiss_graphPopup();
        return true;
    }
    for (int page = 0; page < 3; ++page)
        for (int k = 0; k < 2; ++k)
            if (watched == m_views[page][k]) {
                openGraphPopup(m_views[page][k], m_charts[page][k]);
                return true;
            }
    return QDialog::eventFilter(watched, event);
}

void MainWindow::openGraphPopup(QChartView *view, QChart *chart)
{
    if (m_popup) {
        restorePopupChart();
    } else {
        m_popup = new GraphPopup(this);
        connect(m_popup, &GraphPopup::byebye, this, &MainWindow::slot_dismiss_graphPopup);
    }
    m_borrowedView = view;
    view->setChart(m_emptyChart);
    m_popup->setChart(chart);
    m_popup->show();
    m_popup->raise();
}

void MainWindow::restorePopupChart()
{
    if (m_borrowedView) {
        for (int page = 0; page < 3; ++page)
            for (int k = 0; k < 2; ++k)
                if (m_views[page][k] == m_borrowedView) {
                    if (m_popup)
                        m_popup->releaseChart();
                    m_borrowedView->setChart(m_charts[page][k]);
                }
    }
    m_borrowedView = nullptr;
}

void MainWindow::slot_dismiss_graphPopup()
{
    qDebug() << "dismiss graph popup";
    restorePopupChart();
    if (m_popup) {
        disconnect(m_popup, &GraphPopup::byebye, this, &MainWindow::slot_dismiss_graphPopup);
        delete m_popup;
        m_popup = nullptr;
    }
}

void MainWindow::slot_grabGraph(QChart *chart, QChartView *view, bool left)
{
    QWidget *widget = view;
    if (m_popup && m_popup->chart() == chart && m_borrowedView)
        widget = m_popup->view();
    qDebug() << "grab graph" << chart->size() << widget->size();
    const QPixmap pixmap = widget->grab(widget->rect());
    pixmap.save(m_coordinator->dataDir() + (left ? QStringLiteral("/ZAVGraphL.png") : QStringLiteral("/ZAVGraphR.png")));
}

// ---- report, keys, closing -------------------------------------------------------

void MainWindow::slot_saveReport(bool)
{
    m_reporter->saveResults(m_nfoCheck->isChecked(), this);
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        return; // Escape never closes the window
    QDialog::keyPressEvent(event);
}

void MainWindow::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        m_coordinator->stopDiskTest();
        m_coordinator->stopDeviceTest();
        m_results[2]->setRunning(false);
        return;
    }
    QDialog::keyReleaseEvent(event);
}

void MainWindow::reject()
{
    qDebug() << "reject";
    if (m_popup)
        slot_dismiss_graphPopup();
    QDialog::reject();
}
