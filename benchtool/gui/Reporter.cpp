// Report texts and their PDF / .nfo output. Every outside text (paths,
// device names, host names) is HTML-escaped before it enters the report.
// A save reports success only after checking that the files it wrote exist
// and are not empty; replacing an earlier report of this computer asks first.
#include "benchtool/gui/Reporter.h"

#include "benchtool/core/TestConfig.h"
#include "benchtool/core/TestTables.h"
#include "benchtool/gui/ProgressDlg.h"
#include "benchtool/gui/SystemInfo.h"
#include "benchtool/gui/testData.h"
#include "devicepanel/settings/DeviceSettings.h"

#include "sdk/include/VRDDeviceInfo.h"
#include "sdk/include/VRDDriverRecords.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/CVRDCard.h"
#include "sdk/src/CVRDDeviceScanner.h"
#include "sdk/src/VRDDeviceIDs.h"
#include "sdk/src/VRDVersion.h"

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrinter>
#include <QAbstractTextDocumentLayout>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextStream>
#include <QThread>

#include <cmath>
#include <memory>

namespace {
// Collects the bench report as HTML fragments and saves it as a PDF, with an optional .nfo of the
// system lines. System, device, test and result calls each fill their own member; getReport joins
// these into m_report, which generatePdf prints, so it has to run before saveResults for the PDF
// to be current. addSystemInfo must come earlier too, because it supplies the computer name used
// for both file names. During a save the progress dialog's signal sets a flag, and step()
// processes events so that a click can arrive.
const char *const kVersion = "2.0 Beta 5";

QString esc(const QString &s)
{
    return s.toHtmlEscaped();
}

QString esc(const std::string &s)
{
    return QString::fromStdString(s).toHtmlEscaped();
}

QString resolutionLabel(const QString &key)
{
    // A key without a table row is shown as it is, escaped because it didn't come from the table.
    const ResolutionRow *row = findResolution(key);
    return row ? QString::fromLatin1(row->label) : esc(key);
}

QString fileSizeLabel(int id)
{
    const FileSizeRow *row = findFileSize(id);
    // An id without a table row appears as its number, so the report line is never left blank.
    return row ? QString::fromLatin1(row->label) : QString::number(id);
}

QString pixelFormatLabel(int id)
{
    for (const PixelFormatRow &row : pixelFormatTable)
        if (row.id == id)
            return QString::fromLatin1(row.label);
    return QString::number(id);
}
} // namespace

Reporter *Reporter::instance()
{
    // Created on the first call and not deleted here, so it isn't destroyed along with other
    // static objects at exit.
    static Reporter *reporter = new Reporter;
    return reporter;
}

Reporter::Reporter()
{
    const QDateTime now = QDateTime::currentDateTime();
    // The start time is taken when the object is built, on the first instance() call, and not when
    // a report is saved.
    m_header = QStringLiteral("ZAV Bench Performance Tester ") + QLatin1String(kVersion) +
               QStringLiteral(" - starting ") + now.date().toString(Qt::TextDate) + QLatin1Char(' ') +
               now.time().toString(Qt::TextDate) + QStringLiteral("<br><br>");
    m_dataFolder = QStandardPaths::writableLocation(QStandardPaths::DataLocation);
    // The saving code reaches the user through chooseFolder, ask and inform, so these three can be
    // replaced without touching it. An empty string from chooseFolder means that nothing was
    // chosen, and saveResults then stops before writing.
    chooseFolder = [](QWidget *parent) {
        QFileDialog dialog(parent, QString(), QString(), QString());
        dialog.setFileMode(QFileDialog::Directory);
        if (!dialog.exec() || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
    ask = [](QWidget *parent, const QString &title, const QString &text) {
        // No is the default button, so a bare Enter keeps the existing file.
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
               QMessageBox::Yes;
    };
    inform = [](QWidget *parent, const QString &title, const QString &text) {
        QMessageBox::information(parent, title, text, QMessageBox::Ok);
    };
}

void Reporter::addSystemInfo(QWidget *)
{
    const SystemInfo info = SystemInfo::read();
    m_computerName = info.hostName;
    m_systemText = info.reportLines();
    // The lines are appended to the header, so a second call would list the system twice.
    // m_systemText keeps its own copy because generateNfo writes these lines without the rest of
    // the report.
    m_header += m_systemText;
}

QString Reporter::bitfileName(unsigned type)
{
    switch (type) {
    // Types 9 to 12 and 17 to 20 name the same four conversions in the same order. bitfileText
    // tests for these two ranges, so a new conversion type has to be added in both places.
    case 9: case 17: return QStringLiteral("DownConvert");
    case 10: case 18: return QStringLiteral("UpConvert");
    case 11: case 19: return QStringLiteral("Cross Convert 1080->720");
    case 12: case 20: return QStringLiteral("Cross Convert 720->1080");
    case 21: return QStringLiteral("Quillon Main");
    case 23: return QStringLiteral("Velmar22 Main");
    case 24: return QStringLiteral("Tolvan 3G Main");
    case 27: return QStringLiteral("Rvi Main");
    case 28: return QStringLiteral("OndraExpress Main");
    case 29: return QStringLiteral("Velmar3G Main");
    case 30: return QStringLiteral("Tolvan 3G Quad");
    case 31: return QStringLiteral("Tolvan Rve+");
    case 32: return QStringLiteral("OndraXT Main");
    case 33: return QStringLiteral("Velmar24 Main");
    case 35: return QStringLiteral("Plinq Main");
    case 37: return QStringLiteral("Ondra4K Main");
    case 38: return QStringLiteral("Ondra4K UFC");
    case 39: return QStringLiteral("Tolvan4 Main");
    case 40: return QStringLiteral("Tolvan4 UFC");
    default: return QStringLiteral("undefined bitfile type");
    }
}

static bool cardOpen(CVRDCard *card)
{
    // The null test comes first, so callers may pass a card pointer that was never set.
    return card && card->IsOpen();
}

QString Reporter::breakoutText(int kind)
{
    switch (kind) {
    case 1: return QStringLiteral("XLR Breakout Cable");
    case 2: return QStringLiteral("BNC Breakout Cable");
    case 3: return QStringLiteral("T-Box Breakout Box");
    case 4: return QStringLiteral("TL-Box Breakout Box");
    case 5: return QStringLiteral("T3-Box Breakout Box");
    case 6: return QStringLiteral("TRvi-Box Breakout Box");
    case 8: return QStringLiteral("T3G-Box Breakout Box");
    // A kind without a case, such as 7, is reported as no hardware.
    default: return QStringLiteral("No breakout hardware");
    }
}

QString Reporter::hardwareIdText(const VRDDeviceInfo &info, const DeviceSettings &settings)
{
    CVRDCard *card = settings.Card();
    if (!cardOpen(card))
        return QStringLiteral("ZAV Hardware Missing!");
    const VRDDeviceID id = card->GetDeviceID();
    std::string serial;
    card->GetSerialNumberString(serial);
    // Only devices that can carry breakout hardware name it.
    const QString breakout = info.featureB ? breakoutText(settings.GetAudioInputSystemType()) : QString();
    // All four values go into one arg() call, which replaces the markers in a single pass. With
    // chained calls a "%2" inside a device name or serial number would be taken for a marker. The
    // id is shown in hexadecimal.
    return QStringLiteral("%1  (0x%2)  S/N %3  %4")
        .arg(esc(DeviceIDToString(id, true)), QString::number(quint32(id), 16), esc(serial), breakout);
}

QString Reporter::bitfileText(CVRDCard *card)
{
    if (!cardOpen(card))
        return QStringLiteral("ZAV Hardware Missing - no bitfile information");
    VRDBitFileInfo info{};
    // When the driver has no answer the result is empty, and the report line keeps its label with
    // nothing after it.
    if (!card->DriverGetBitFileInformation(info, 0))
        return QString();
    // Conversion bitfiles are indented by three spaces. Type 18 gives "   date  time  UpConvert ",
    // while type 21 starts at the left edge.
    const bool conversion = (info.bitfileType >= 9 && info.bitfileType <= 12) ||
                            (info.bitfileType >= 17 && info.bitfileType <= 20);
    // qstrnlen stops at the end of the array, so a date that fills its field without a closing
    // zero isn't read past its end.
    const QString date = esc(QString::fromLatin1(info.date, int(qstrnlen(info.date, sizeof info.date))));
    const QString time = esc(QString::fromLatin1(info.time, int(qstrnlen(info.time, sizeof info.time))));
    return QString(conversion ? QStringLiteral("   %1  %2  %3 ") : QStringLiteral("%1  %2  %3 "))
        .arg(date, time, bitfileName(info.bitfileType));
}

QString Reporter::driverVersionText(CVRDCard *card)
{
    if (!cardOpen(card))
        return QStringLiteral("ZAV Driver Version Unknown - no driver info");
    return esc(card->GetDriverVersionString());
}

QString Reporter::pciFlashText(CVRDCard *card)
{
    if (!cardOpen(card))
        return QString();
    QString text;
    VRDBitFileInfo info{};
    // Asks with 1 where bitfileText asks with 0. A failed answer leaves the text empty, but the
    // register below is still read, so the warning can stand alone.
    if (card->DriverGetBitFileInformation(info, 1))
        text = QStringLiteral("%1  %2").arg(
            esc(QString::fromLatin1(info.date, int(qstrnlen(info.date, sizeof info.date)))),
            esc(QString::fromLatin1(info.time, int(qstrnlen(info.time, sizeof info.time)))));
    uint32_t value = 0;
    // The warning needs both a successful read and the bit 0x02000000 set; value starts at 0, and
    // a failed read adds nothing.
    if (card->ReadRegister(RegFlashProgramReg, &value, 0xFFFFFFFF, 0) && (value & 0x02000000))
        text += QStringLiteral("  WARNING: PCI Flash needs reprogramming");
    return text;
}

void Reporter::setDeviceInfo(int index, const VRDDeviceInfo &info, const DeviceSettings &settings)
{
    CVRDCard *card = settings.Card();
    // Every line is labelled up to a colon in the same column. The padding works because the
    // report is printed inside a "pre" element with a fixed-pitch font.
    QString t = QStringLiteral("<br>");
    t += QStringLiteral("Hardware ID        : ") + hardwareIdText(info, settings) + QStringLiteral("<br>");
    t += QStringLiteral("VideoProc Bit file : ") + bitfileText(card) + QStringLiteral("<br>");
    t += QStringLiteral("Driver Version     : ") + driverVersionText(card) + QStringLiteral("<br>");
    t += QStringLiteral("VRD SDK Version    : ") + esc(GetVersionString(false)) + QStringLiteral("<br>");
    t += QStringLiteral("PCI Flash          : ") + pciFlashText(card) + QStringLiteral("<br>");
    // Indexes outside 0 to 5 have no slot, and their text is dropped. A second call for the same
    // index replaces the earlier text, and getReport prints the slots in index order, whatever the
    // order of the calls.
    if (index >= 0 && index < 6) {
        m_devices[index].text = t;
        m_devices[index].present = true;
    }
}

// The disk half of a test's settings: file size, codec, drive, cache and
// video-file lines, each ending with "<br>".
static QString diskSettingLines(const TestConfig *c)
{
    QString t;
    t += QStringLiteral("  File Size : ") + fileSizeLabel(c->diskSize) + QStringLiteral("<br>");
    t += QStringLiteral("  Codec     : ") + QString::fromLatin1(c->codecRow().label) + QStringLiteral("<br>");
    t += QStringLiteral("  Drive     : ") + esc(c->diskDrive) + QStringLiteral("<br>");
    t += QStringLiteral("  Cache     : ") + (c->unbuffered ? QStringLiteral("Disabled") : QStringLiteral("Enabled")) +
         QStringLiteral("<br>");
    t += QStringLiteral("  Video file: ") + (c->filePerFrame ? QStringLiteral("File per frame") : QStringLiteral("Movie")) +
         QStringLiteral("<br>");
    return t;
}

void Reporter::setDiskTestInfo()
{
    const TestConfig *c = TestConfig::instance();
    // New settings start a new test, so results of the previous one are dropped; otherwise
    // getReport would print them under the wrong settings. Call this before addTestResults.
    m_leftResults.clear();
    m_rightResults.clear();
    // t refers to the member itself, so the assignment below replaces the old settings and the
    // later lines extend them in place.
    QString &t = m_testSettings;
    t = QStringLiteral("<br>Disk Test<br>");
    t += QStringLiteral("  Resolution: ") + resolutionLabel(c->driveResolution) + QStringLiteral("<br>");
    // The extra break leaves a blank line between the settings and the first result.
    t += diskSettingLines(c) + QStringLiteral("<br>");
}

void Reporter::setDeviceTestInfo(const VRDDeviceInfo &info)
{
    const TestConfig *c = TestConfig::instance();
    m_leftResults.clear();
    m_rightResults.clear();
    QString &t = m_testSettings;
    t = QStringLiteral("<br>ZAV Device Test<br>");
    t += QStringLiteral("  Resolution: ") + resolutionLabel(c->deviceResolution) + QStringLiteral("<br>");
    t += QStringLiteral("  Pixel Fmt : ") + pixelFormatLabel(c->pixelFmt) + QStringLiteral("<br>");
    t += QStringLiteral("  Device    : ") + esc(CVRDDeviceScanner::DisplayName(info.name)) + QStringLiteral("<br><br>");
}

void Reporter::setCombinedTestInfo(const VRDDeviceInfo &info)
{
    const TestConfig *c = TestConfig::instance();
    m_leftResults.clear();
    m_rightResults.clear();
    QString &t = m_testSettings;
    t = QStringLiteral("<br>Combined Disk and Device Test<br>");
    t += QStringLiteral("  Resolution: ") + resolutionLabel(c->deviceResolution) + QStringLiteral("<br>");
    // No extra break here, because the pixel format and device lines continue the same block; the
    // blank line follows the device.
    t += diskSettingLines(c);
    t += QStringLiteral("  Pixel Fmt : ") + pixelFormatLabel(c->pixelFmt) + QStringLiteral("<br>");
    t += QStringLiteral("  Device    : ") + esc(CVRDDeviceScanner::DisplayName(info.name)) + QStringLiteral("<br><br>");
}

void Reporter::addTestResults(bool left, bool withImage, const QString &title, const testData &data, bool reads)
{
    // Results are appended, so several tests on one side stack up in the order they were added
    // until the next test settings clear them.
    QString &t = left ? m_leftResults : m_rightResults;
    // Turns MB per second into frames per second: an average of 800 with frames of 8388608 bytes
    // gives 800 * 1048576 / 8388608 = 100. A frame size of 0 gives 0 instead of a division by
    // zero.
    const float fps = data.frameBytes ? data.average * 1048576.0f / float(data.frameBytes) : 0.0f;
    // A read test reports a read rate (the same column width as "Write").
    const QString rate = reads ? QStringLiteral("  Read rate        = ") : QStringLiteral("  Write rate       = ");
    // The title has to stand on the line directly above "Number of frames". resultBlockStart finds
    // a block by that exact text, spaces included, so changing either line means changing the
    // search as well.
    t += esc(title) + QStringLiteral("<br>");
    // lastIndex counts from 0, so 299 means 300 frames, and -1 means none.
    t += QStringLiteral("  Number of frames = ") + QString::number(data.lastIndex + 1) + QStringLiteral("<br>");
    t += rate + QString::number(quint32(std::floor(fps))) + QStringLiteral(" frames/second<br>");
    t += rate + QString::number(int(data.average)) + QStringLiteral(" MB/second<br>");
    t += QStringLiteral("  Minimum rate     = ") + QString::number(data.minimum) + QStringLiteral(" MB/Sec<br>");
    t += QStringLiteral("  Maximum rate     = ") + QString::number(data.maximum) + QStringLiteral(" MB/Sec<br>");
    t += QStringLiteral("<br>");
    // Only a reference to the chart goes into the text. The picture is loaded from the data folder
    // when the document needs it, so the file has to be there by then. Each side has one fixed
    // name, and two charts on the same side would show the same file.
    if (withImage)
        t += QStringLiteral("<br><img src=\"%1\"><br><br>")
                 .arg(esc(m_dataFolder + (left ? QStringLiteral("/ZAVGraphL.png") : QStringLiteral("/ZAVGraphR.png")))) +
             QStringLiteral("<br><br><br>");
}

QString Reporter::getReport()
{
    int present = 0;
    for (const DeviceSection &d : m_devices)
        present += d.present ? 1 : 0;
    // Builds the whole text anew, so repeated calls don't pile up. The result is also kept in
    // m_report because generatePdf prints that member and doesn't call this method.
    m_report = m_header + QStringLiteral("<br>Number of ZAV Devices: ") + QString::number(present) + QStringLiteral("<br>");
    for (const DeviceSection &d : m_devices)
        if (d.present)
            m_report += d.text;
    // Results appear only below test settings; without settings the report ends after the devices.
    if (!m_testSettings.isEmpty()) {
        m_report += m_testSettings;
        if (!m_leftResults.isEmpty())
            m_report += m_leftResults;
        if (!m_rightResults.isEmpty())
            m_report += m_rightResults;
    }
    return m_report;
}

void Reporter::cancelGeneration()
{
    qDebug() << "cancelGeneration";
    // Only sets a flag; nothing is interrupted here. generateNfo reads it after its progress step
    // and before writing.
    m_cancelRequested = true;
}

void Reporter::step(ProgressDlg *dialog, int value)
{
    m_progress = value;
    dialog->setProgress(m_progress);
    // The save runs on the calling thread, so without this call a click on Cancel would wait until
    // the save is over. Handlers may run in here, and the cancel flag can differ after the call.
    QApplication::processEvents();
}

static bool nonEmptyFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile() && info.size() > 0;
}

void Reporter::saveResults(bool withNfo, QWidget *parent)
{
    m_progress = 0;
    // Clears a cancel left from an earlier save, which would otherwise stop this one at the .nfo.
    m_cancelRequested = false;
    qDebug() << "Save Report";
    const QString folder = chooseFolder(parent);
    if (folder.isEmpty())
        return;
    qDebug() << "Path=" << folder;
    ProgressDlg dialog(parent);
    connect(&dialog, &ProgressDlg::sig_cancel, this, &Reporter::cancelGeneration);
    // The bar runs through 1, 12 and 24 for the PDF, a few single steps for the .nfo, and then
    // jumps to 240. Erasing an old file adds one step of its own.
    dialog.setMaximum(240);
    dialog.setText(0, QStringLiteral("Saving Results"));
    dialog.setText(1, QStringLiteral("Saving results to: ") + folder);
    dialog.setProgress(++m_progress);
    dialog.show();
    QApplication::processEvents();
    // A false result means the user has already been told, or has chosen to stop, so no further
    // message is shown. The dialog lives on this stack frame and goes away with the return.
    if (!generatePdf(folder, &dialog))
        return;
    if (withNfo && !generateNfo(folder, &dialog))
        return;
    // Success only when the files are really there.
    const QString base = folder + QLatin1Char('/') + m_computerName;
    if (!nonEmptyFile(base + QStringLiteral(".pdf")) || (withNfo && !nonEmptyFile(base + QStringLiteral(".nfo")))) {
        dialog.hide();
        inform(parent, QStringLiteral("Save Error"), QStringLiteral("Error: the report could not be written to %1").arg(folder));
        return;
    }
    step(&dialog, 240);
    // Keeps the full bar visible for a moment. This blocks the thread, so step() has to paint the
    // last value first.
    QThread::msleep(ulong(finalPauseMs));
    dialog.hide();
    // Lets the dialog disappear from the screen before the message box opens.
    QApplication::processEvents();
    // Say where: the files are named after the computer, in the folder chosen.
    QString where = QStringLiteral("Results have been saved to %1:\n%2").arg(folder, QFileInfo(base + QStringLiteral(".pdf")).fileName());
    if (withNfo)
        where += QLatin1Char('\n') + QFileInfo(base + QStringLiteral(".nfo")).fileName();
    inform(parent, QStringLiteral("Results Saved"), where);
}

// Makes the path free for a new file. True means that nothing is there any more; false means the
// user kept the old file or it couldn't be removed, and the dialog is then already hidden. Only
// the failed removal brings up a message, since a refusal is the user's own choice.
bool Reporter::eraseOld(const QString &file, ProgressDlg *dialog)
{
    if (!QFileInfo::exists(file))
        return true;
    if (!ask(dialog->parentWidget(), QStringLiteral("Replace Report"),
             QStringLiteral("%1 already exists. Replace it?").arg(file))) {
        dialog->hide();
        return false;
    }
    dialog->setText(2, QStringLiteral("Erasing: ") + file);
    // Counts on from the current value because this method is called at different points: from 1
    // for the PDF, from 24 for the .nfo.
    step(dialog, m_progress + 1);
    QFile::remove(file);
    // Success is judged by whether the file is gone, not by the result of remove(), so a file that
    // vanished in the meantime is no error.
    if (QFileInfo::exists(file)) {
        dialog->hide();
        inform(dialog->parentWidget(), QStringLiteral("Erase Error"), QStringLiteral("Error: Could not erase %1").arg(file));
        return false;
    }
    return true;
}

namespace {

// Where a result block begins: the title line above its "Number of frames"
// line, looked for backwards from the block's chart at `chart` (a position
// in `block`). -1 when the chart belongs to no result block.
int resultBlockStart(const QTextBlock &block, int chart)
{
    const QString text = block.text();
    // The chart position counts from the start of the document, the text from the start of the
    // block, so it is converted before searching.
    const int at = chart - block.position();
    const int frames = text.lastIndexOf(QStringLiteral("  Number of frames = "), at);
    // The line must follow a line break. At index 0 there is no title above it, and -1 means it
    // wasn't found; testing this first keeps text.at() in range.
    if (frames <= 0 || text.at(frames - 1) != QChar::LineSeparator)
        return -1;
    // Starts at frames - 2 to step over the break that ends the title. With breaks at 10 and 20
    // and the frames line at 21, the search from 19 finds 10 and the title starts at 11. If the
    // title is the block's first line the result is -1, and adding 1 gives the block's start.
    const int title = text.lastIndexOf(QChar::LineSeparator, frames - 2);
    return block.position() + title + 1;
}

// Top and bottom of the line that holds `position`, in document units.
QPair<qreal, qreal> lineSpan(QTextDocument &document, const QTextBlock &block, int position)
{
    const QRectF box = document.documentLayout()->blockBoundingRect(block);
    // The layout counts positions and heights from the top of its block, so the position is made
    // relative here and the block's top is added back below. Without a valid line the span of the
    // whole block is used.
    const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
    if (!line.isValid())
        return {box.top(), box.bottom()};
    return {box.top() + line.y(), box.top() + line.y() + line.height()};
}

// Starts a new page at `position`: the report's line break there becomes a
// paragraph that breaks the page before it.
void breakPageAt(QTextDocument &document, int position)
{
    QTextCursor cursor(&document);
    cursor.setPosition(position);
    if (position > 0 && document.characterAt(position - 1) == QChar::LineSeparator) {
        // The break at position - 1 is removed and a paragraph takes its place. Leaving it would
        // put an empty line at the end of the old page. One character replaces another, so later
        // positions stay the same: a break at 49 becomes a block that starts at 50.
        cursor.setPosition(position - 1);
        cursor.deleteChar();
        cursor.insertBlock();
    } else if (!cursor.atBlockStart()) {
        cursor.insertBlock();
    }
    // The cursor now stands in the new block, so the page break applies from there on. Its other
    // format values are kept.
    QTextBlockFormat format = cursor.blockFormat();
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    // Without a margin the title sits right at the page's top edge, where
    // keepChartsWithTheirFigures expects a block that starts a page.
    format.setTopMargin(0);
    cursor.setBlockFormat(format);
}

// Keeps every chart on the page of its figures. The document is laid out as
// QTextDocument::print lays it out on this printer (2 cm margins, the
// printer's page); a result block whose title and chart would land on
// different pages starts a new page, unless it already starts one (a block
// taller than a page cannot be helped).
void keepChartsWithTheirFigures(QTextDocument &document, QPrinter &printer)
{
    const QMarginsF margins = printer.pageLayout().margins(QPageLayout::Millimeter);
    if (margins.isNull())   // what print() would set before laying out
        printer.setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);
    // Two centimetres in printer dots: at 96 dots per inch, 2 / 2.54 * 96 is about 75.6, which the
    // frame margin cuts to 75.
    const qreal margin = (2 / 2.54) * printer.logicalDpiY();
    // Each pass adds at most one page break and then measures again, because a break moves
    // everything below it. The limit of 64 makes the loop end in any case.
    for (int pass = 0; pass < 64; ++pass) {
        // Measuring happens on a copy, so the page size, margin and paint device set here don't
        // reach the real document. Positions are the same in both, which lets split be used on the
        // original.
        std::unique_ptr<QTextDocument> probe(document.clone());
        probe->documentLayout()->setPaintDevice(&printer);
        QTextFrameFormat frame = probe->rootFrame()->frameFormat();
        frame.setMargin(int(margin));
        probe->rootFrame()->setFrameFormat(frame);
        probe->setPageSize(QSizeF(printer.width(), printer.height()));
        const qreal page = probe->pageSize().height();
        // A page without height can't be divided by, so the document is left as it is.
        if (page <= 0)
            return;
        int split = -1;
        for (QTextBlock block = probe->begin(); block.isValid() && split < 0; block = block.next()) {
            for (QTextBlock::iterator it = block.begin(); !it.atEnd() && split < 0; ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid() || !fragment.charFormat().isImageFormat())
                    continue;
                // Other pictures, with no figures line above them, are skipped.
                const int start = resultBlockStart(block, fragment.position());
                if (start < 0)
                    continue;
                const qreal top = lineSpan(*probe, probe->findBlock(start), start).first;
                const qreal bottom = lineSpan(*probe, block, fragment.position()).second;
                const int firstPage = int(std::floor(top / page));
                // Takes off one unit so that a line ending exactly on a page edge counts for the
                // page above. With pages of 1000, a bottom of 1000 gives page 0, while a bottom of
                // 1250 gives page 1.
                const int lastPage = int(std::floor((bottom - 1) / page));
                // Measures how far the title lies below the top of its page; up to the margin plus
                // one unit for rounding counts as the start. Without this test a block taller than
                // a page would be split again on each pass.
                const bool startsPage = top - firstPage * page <= margin + 1;
                if (lastPage != firstPage && !startsPage)
                    split = start;
            }
        }
        if (split < 0)
            return;
        breakPageAt(document, split);
    }
}

} // namespace

// Prints m_report as it stands. A false result comes with the dialog hidden, and with a message
// unless the user refused to replace the old file.
bool Reporter::generatePdf(const QString &folder, ProgressDlg *dialog)
{
    const QString file = folder + QLatin1Char('/') + m_computerName + QStringLiteral(".pdf");
    if (!eraseOld(file, dialog))
        return false;
    dialog->setText(2, QStringLiteral("Generating: ") + file);
    step(dialog, 12);
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFileName(file);
    printer.setOutputFormat(QPrinter::PdfFormat);
    QTextDocument document;
    // The report's columns line up in a fixed-pitch font, as on the report
    // page; a "<pre>" alone asks for fonts the system may not have and gets
    // a proportional one. "monospace" is the system's fixed-pitch family.
    document.setDefaultStyleSheet(QStringLiteral("pre { font-family: monospace; }"));
    document.setHtml(QStringLiteral("<h1>ZAV Bench Tool</h1><pre>") + m_report + QStringLiteral("</pre>"));
    // Has to run after setHtml and before print, since it looks for the charts in the finished
    // document and inserts the page breaks that print follows.
    keepChartsWithTheirFigures(document, printer);
    document.print(&printer);
    step(dialog, 24);
    // print() returns nothing, so the written file is the only sign of success.
    if (!nonEmptyFile(file)) {
        dialog->hide();
        inform(dialog->parentWidget(), QStringLiteral("Save Error"), QStringLiteral("Error: Could not write %1").arg(file));
        return false;
    }
    return true;
}

bool Reporter::generateNfo(const QString &folder, ProgressDlg *dialog)
{
    // The system-information file is written by this program from the
    // kernel's files; no outside tool is started.
    const QString file = folder + QLatin1Char('/') + m_computerName + QStringLiteral(".nfo");
    qDebug() << "Target =" << file;
    if (!eraseOld(file, dialog))
        return false;
    dialog->setText(2, QStringLiteral("Creating: ") + file);
    step(dialog, m_progress + 1);
    // The step above has just processed events, so a click on Cancel is known by now. Returning
    // false ends the save without a message, and the PDF that was already written stays.
    if (m_cancelRequested)
        return false;
    // The system lines are HTML, so they go through a document to become plain text: "<br>" turns
    // into a line break and "&amp;" into "&".
    QTextDocument plain;
    plain.setHtml(QStringLiteral("<pre>") + m_systemText + QStringLiteral("</pre>"));
    // QSaveFile writes to a temporary file and moves it into place on commit(). A failed write
    // makes commit() return false, so the write calls need no check of their own and no
    // half-written .nfo is left behind.
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(plain.toPlainText().toUtf8());
        out.write("\n");
        if (out.commit())
            return true;
    }
    dialog->hide();
    inform(dialog->parentWidget(), QStringLiteral("Save Error"), QStringLiteral("Error: Could not write %1").arg(file));
    return false;
}
