// A read-only Qt table over an edit list: one row per line, thirteen fixed
// columns and a status text per row that the batch capture dialog sets while
// it captures. Columns that can be empty for a whole list are reported so the
// view can hide them.
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

class RynDataEdl;

class UvoEdlModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // One column: the edit-list field it shows, its title, default width and
    // whether a column no line fills is hidden.
    struct Column {
        int field;
        const char* title;
        int width;
        bool hideWhenEmpty;
    };
    static constexpr int kColumnCount = 13;
    // The model's own field: the row's status text.
    static constexpr int kStatusField = 1000;
    static const Column kColumns[kColumnCount];

    // The list is not owned and must outlive the model's use of it.
    explicit UvoEdlModel(RynDataEdl* edl, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setStatus(int row, const QString& text);
    QList<int> hiddenColumns() const;
    static int columnWidth(int column);

    // The tracks text of a line's track bits ("V1,A12").
    static QString tracksText(int64_t bits);

private:
    QString lineText(int field, int row) const;
    bool lineHasValue(int field, int row) const;

    RynDataEdl* m_edl;
    QStringList m_status;
    QList<int> m_hidden;
};
