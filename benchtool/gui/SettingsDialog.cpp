// Settings dialog: a fixed form; OK stores every setting of the configuration.
#include "benchtool/gui/SettingsDialog.h"

#include "benchtool/core/TestConfig.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>

namespace {
// Lays out the form at fixed positions, fills it from the shared TestConfig and writes it back on
// OK. The helper here names and places a widget and returns the same pointer, so that each form
// field is created and stored in one statement. The constructor reads the configuration once;
// accept() is the one place that changes it, and Cancel leaves it untouched.
template <typename W> W *placed(W *w, const char *name, int x, int y, int width, int height)
{
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(x, y, width, height);
    return w;
}
} // namespace

SettingsDialog::SettingsDialog(QWidget *parent) : QDialog(parent), m_form(new Form)
{
    setObjectName(QStringLiteral("SettingsDialog"));
    resize(427, 207);
    setWindowTitle(QStringLiteral("Dialog"));
    Form &f = *m_form;
    f.buttonBox = placed(new QDialogButtonBox(this), "buttonBox", 30, 160, 361, 32);
    f.buttonBox->setOrientation(Qt::Horizontal);
    f.buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    f.label = placed(new QLabel(QStringLiteral("Start Test:"), this), "label", 20, 30, 81, 16);
    f.r1_once = placed(new QRadioButton(QStringLiteral("Runs once"), this), "r1_once", 110, 30, 101, 19);
    f.r1_cont = placed(new QRadioButton(QStringLiteral("Runs continuously"), this), "r1_cont", 280, 30, 131, 19);
    f.label_2 = placed(new QLabel(QStringLiteral("Disk Test:"), this), "label_2", 20, 70, 91, 16);
    f.r2_fpf = placed(new QRadioButton(QStringLiteral("File per frame"), this), "r2_fpf", 110, 70, 121, 19);
    f.r2_movie = placed(new QRadioButton(QStringLiteral("Single file"), this), "r2_movie", 280, 70, 111, 19);
    f.label_3 = placed(new QLabel(QStringLiteral("Disk Cache:"), this), "label_3", 20, 110, 81, 16);
    f.r3_unbuffered =
        placed(new QRadioButton(QStringLiteral("Disable (recommended)"), this), "r3_unbuffered", 110, 110, 161, 19);
    f.r3_buffered = placed(new QRadioButton(QStringLiteral("Enable"), this), "r3_buffered", 280, 110, 84, 19);
    // Radio buttons with the same parent exclude one another by default. Without a group for each
    // pair, the six buttons would act as one set and only one of them could be checked.
    f.buttonGroup_3 = new QButtonGroup(this);
    f.buttonGroup_3->setObjectName(QStringLiteral("buttonGroup_3"));
    f.buttonGroup_3->addButton(f.r3_unbuffered);
    f.buttonGroup_3->addButton(f.r3_buffered);
    f.buttonGroup_2 = new QButtonGroup(this);
    f.buttonGroup_2->setObjectName(QStringLiteral("buttonGroup_2"));
    f.buttonGroup_2->addButton(f.r2_fpf);
    f.buttonGroup_2->addButton(f.r2_movie);
    f.buttonGroup = new QButtonGroup(this);
    f.buttonGroup->setObjectName(QStringLiteral("buttonGroup"));
    f.buttonGroup->addButton(f.r1_once);
    f.buttonGroup->addButton(f.r1_cont);
    // Reaches the override below, which stores the choices; rejected goes to the inherited
    // reject(), which just closes.
    connect(f.buttonBox, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(f.buttonBox, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);

    setWindowTitle(QStringLiteral("Settings"));
    // One button of each pair is checked here, and its group keeps exactly one checked from then
    // on. That is why accept() needs to read only one button per pair.
    TestConfig *config = TestConfig::instance();
    (config->unbuffered ? f.r3_unbuffered : f.r3_buffered)->setChecked(true);
    (config->filePerFrame ? f.r2_fpf : f.r2_movie)->setChecked(true);
    (config->runMode ? f.r1_cont : f.r1_once)->setChecked(true);
}

SettingsDialog::~SettingsDialog()
{
    // Frees only the struct of pointers. The widgets and groups are children of the dialog, and Qt
    // deletes them with it.
    delete m_form;
}

void SettingsDialog::accept()
{
    TestConfig *config = TestConfig::instance();
    config->unbuffered = m_form->r3_unbuffered->isChecked();
    config->filePerFrame = m_form->r2_fpf->isChecked();
    config->runMode = m_form->r1_cont->isChecked();
    config->save();
    // Closing comes after the save, so code that continues when exec() returns, or on the accepted
    // signal, already finds the new values.
    QDialog::accept();
}
