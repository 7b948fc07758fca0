// Edits the three run options of the test configuration: run once or
// continuously, file per frame or one file, disk cache off or on.
#pragma once

#include <QDialog>

class QButtonGroup;
class QDialogButtonBox;
class QLabel;
class QRadioButton;

class SettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SettingsDialog(QWidget *parent = nullptr);
    ~SettingsDialog() override;

    struct Form {
        QDialogButtonBox *buttonBox;
        QRadioButton *r1_once, *r1_cont, *r2_fpf, *r2_movie, *r3_unbuffered, *r3_buffered;
        QLabel *label, *label_2, *label_3;
        QButtonGroup *buttonGroup_3, *buttonGroup_2, *buttonGroup;
    };
    const Form &form() const { return *m_form; }

public slots:
    void accept() override;

private:
    Form *m_form;
};
