// Save progress dialog: a fixed form, stays on top.
#include "benchtool/gui/ProgressDlg.h"

#include <QDebug>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

// Shows the progress of a save and turns the user's ways of closing it into sig_cancel. The Cancel
// button, Esc and the close button emit the signal and leave the window open, so the code that
// listens decides when to stop. setMaximum has to come before setProgress, because it also sets
// the bar back to 0.
ProgressDlg::ProgressDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ProgressDlg"));
    setWindowTitle(QStringLiteral("Dialog"));
    resize(579, 242);
    label1 = new QLabel(this);
    label1->setObjectName(QStringLiteral("label1"));
    label1->setGeometry(40, 40, 521, 16);
    label2 = new QLabel(this);
    label2->setObjectName(QStringLiteral("label2"));
    label2->setGeometry(40, 80, 521, 16);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setGeometry(30, 130, 521, 23);
    progressBar->setValue(24);
    cancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    cancelBtn->setObjectName(QStringLiteral("cancelBtn"));
    cancelBtn->setGeometry(240, 190, 111, 31);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    connect(cancelBtn, &QPushButton::clicked, this, &ProgressDlg::cancelClicked);
}

void ProgressDlg::setText(int which, const QString &text)
{
    if (which == 0)
        setWindowTitle(text);
    else if (which == 1)
        label1->setText(text);
    else if (which == 2)
        label2->setText(text);
}

void ProgressDlg::setMaximum(int maximum)
{
    progressBar->setRange(0, maximum);
    progressBar->setValue(0);
}

void ProgressDlg::setProgress(int value)
{
    progressBar->setValue(value);
    // Paints at once, since a busy caller may not return to the event loop soon.
    repaint();
}

void ProgressDlg::cancelClicked(bool)
{
    qDebug() << "cancel clicked";
    emit sig_cancel();
}

void ProgressDlg::reject()
{
    qDebug() << "reject";
    emit sig_cancel();
}

// Leaves out QDialog::accept, so an accept doesn't close the dialog.
void ProgressDlg::accept()
{
    qDebug() << "accept";
}

void ProgressDlg::RejectMe()
{
    qDebug() << "RejectMe";
    // Calls the base version directly; this class's reject() would only emit sig_cancel and stay
    // open.
    QDialog::reject();
}
