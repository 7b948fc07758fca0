// A push button without keyboard focus whose whole rectangle is clickable, with
// the `cloaked` property that the dark sheet's selectors match.
#pragma once

#include <QPushButton>

class ZavPushButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(bool cloaked READ isCloaked WRITE setCloaked)
public:
    explicit ZavPushButton(const QString &text, QWidget *parent = nullptr);
    explicit ZavPushButton(QWidget *parent = nullptr);

    bool isCloaked() const { return m_cloaked; }
    void setCloaked(bool cloaked) { m_cloaked = cloaked; }

protected:
    bool hitButton(const QPoint &pos) const override;

private:
    bool m_cloaked = false;
};
