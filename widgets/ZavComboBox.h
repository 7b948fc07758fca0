// The widget set's combo box: its own model, list view and delegate, so rows
// can be separators, section headers or disabled, and the current row shows a
// check mark; it takes no keyboard focus and the wheel rule of the spin boxes.
#pragma once

#include <QComboBox>
#include <QList>
#include <QVariant>

class ZavComboBoxModel;

class ZavComboBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(bool cloaked READ isCloaked WRITE setCloaked)
public:
    // The user data that marks a separator row.
    static constexpr int kSeparatorData = 4242;

    explicit ZavComboBox(QWidget *parent = nullptr);
    ~ZavComboBox() override;

    bool isCloaked() const { return m_cloaked; }
    void setCloaked(bool cloaked) { m_cloaked = cloaked; }

    ZavComboBoxModel *zavModel() const { return m_model; }

    // A separator row (empty text, user data 4242); past the end appends.
    virtual void insertSeparator(int index);
    void addSeparator();

    QList<int> indexesOfData(const QVariant &data) const;
    void enableItemsWithData(const QVariant &data, bool enabled, bool all);
    // The configuration program's name of enableItemsWithData.
    void setItemEnabledByData(const QVariant &data, bool enabled, bool all) { enableItemsWithData(data, enabled, all); }

public slots:
    void indexHasChanged(int index);

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    ZavComboBoxModel *m_model;
    bool m_cloaked = false;
};
