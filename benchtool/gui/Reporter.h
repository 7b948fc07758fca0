// The system report of one run of benchtool: a header describing the host,
// one section per device, the settings of the test last queued and the
// results since then, as small HTML fragments. Saved as a PDF and,
// optionally, a system-information (.nfo) text file.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class CVRDCard;
class DeviceSettings;
class ProgressDlg;
class QWidget;
class testData;
struct VRDDeviceInfo;

class Reporter : public QObject
{
    Q_OBJECT
public:
    static Reporter *instance();

    struct DeviceSection {
        QString text;
        bool present = false;
    };

    void addSystemInfo(QWidget *window);
    // `settings` holds the card the rescan opened for that device (or none).
    void setDeviceInfo(int index, const VRDDeviceInfo &info, const DeviceSettings &settings);
    void setDiskTestInfo();
    void setDeviceTestInfo(const VRDDeviceInfo &info);
    void setCombinedTestInfo(const VRDDeviceInfo &info);
    // `reads`: the block reports a read direction ("Read rate"), else writes.
    void addTestResults(bool left, bool withImage, const QString &title, const testData &data, bool reads);
    QString getReport();
    void saveResults(bool withNfo, QWidget *parent);
    bool generatePdf(const QString &folder, ProgressDlg *dialog);
    bool generateNfo(const QString &folder, ProgressDlg *dialog);

    static QString hardwareIdText(const VRDDeviceInfo &info, const DeviceSettings &settings);
    static QString breakoutText(int kind);
    static QString bitfileText(CVRDCard *card);
    static QString driverVersionText(CVRDCard *card);
    static QString pciFlashText(CVRDCard *card);
    static QString bitfileName(unsigned type);

    QString computerName() const { return m_computerName; }
    QString dataFolder() const { return m_dataFolder; }

    // Interaction points, replaced by tests: the folder chooser (empty:
    // cancelled), a yes/no question and an information box.
    std::function<QString(QWidget *)> chooseFolder;
    std::function<bool(QWidget *, const QString &title, const QString &text)> ask;
    std::function<void(QWidget *, const QString &title, const QString &text)> inform;
    int finalPauseMs = 1000;

public slots:
    void cancelGeneration();

private:
    Reporter();
    bool eraseOld(const QString &file, ProgressDlg *dialog);
    void step(ProgressDlg *dialog, int value);

    int m_progress = 0;
    QString m_computerName;
    bool m_cancelRequested = false;
    QString m_report;
    QString m_header;
    DeviceSection m_devices[6];
    QString m_testSettings;
    QString m_leftResults;
    QString m_rightResults;
    QString m_dataFolder;
    QString m_systemText;
};
