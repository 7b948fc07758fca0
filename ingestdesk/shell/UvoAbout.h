// The about box of ingestdesk: name, version with the device SDK's version,
// copyright notice and the credits of the media framework and codecs.
#pragma once

#include <QDialog>
#include <QString>

class QTextEdit;

class UvoAbout : public QDialog
{
    Q_OBJECT
public:
    explicit UvoAbout(QWidget *parent = nullptr);

    QTextEdit *creditsBox() const { return m_credits; }

private:
    void fillCredits();

    QTextEdit *m_credits = nullptr;
};

// The program's version for display: the embedded version number
// (major.minor, and .point when not 0) or the string table's version.
QString aboutVersionText();
// The copyright notice with every "(C)" shown as the copyright sign.
QString aboutCopyrightText();
// The version text of a four-part version number; the fourth part is never shown.
QString aboutVersionTextFor(unsigned major, unsigned minor, unsigned point);
// The notice from a stored copyright text, or the table's first line when empty.
QString aboutCopyrightTextFrom(const QString &stored);
