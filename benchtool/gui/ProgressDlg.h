// Progress of saving the report, with Cancel. Esc and the close button ask
// for cancellation too; only the owner hides the dialog.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class ProgressDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ProgressDlg(QWidget *parent = nullptr);

    void setText(int which, const QString &text);
    void setMaximum(int maximum);
    void setProgress(int value);

    QLabel *label1;
    QLabel *label2;
    QProgressBar *progressBar;
    QPushButton *cancelBtn;

signals:
    void sig_cancel();

public slots:
    void accept() override;
    void reject() override;
    void RejectMe();
    void cancelClicked(bool checked = false);
};
