// A push button whose text colour the sheet changes by three flags: always,
// while pressed, or while checked. The flags are properties for selectors.
#pragma once

#include "widgets/ZavPushButton.h"

class ZavColoredButton : public ZavPushButton
{
    Q_OBJECT
    Q_PROPERTY(bool colorEnabled READ colorEnabled WRITE setColorEnabled)
    Q_PROPERTY(bool pressColorEnabled READ pressColorEnabled WRITE setPressColorEnabled)
    Q_PROPERTY(bool checkColorEnabled READ checkColorEnabled WRITE setCheckColorEnabled)
public:
    explicit ZavColoredButton(const QString &text, QWidget *parent = nullptr);
    explicit ZavColoredButton(QWidget *parent = nullptr);

    bool colorEnabled() const { return m_colorEnabled; }
    void setColorEnabled(bool on) { m_colorEnabled = on; }
    bool pressColorEnabled() const { return m_pressColorEnabled; }
    void setPressColorEnabled(bool on) { m_pressColorEnabled = on; }
    bool checkColorEnabled() const { return m_checkColorEnabled; }
    void setCheckColorEnabled(bool on) { m_checkColorEnabled = on; }

private:
    bool m_colorEnabled = false;
    bool m_pressColorEnabled = false;
    bool m_checkColorEnabled = false;
};
