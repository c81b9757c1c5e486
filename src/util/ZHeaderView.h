#pragma once

#include <QHeaderView>

// A horizontal table header with a check box in section 0 that checks or
// clears every row at once.
class ZHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit ZHeaderView(Qt::Orientation orientation, QWidget* parent = nullptr);

    bool isChecked() const { return checked; }
    // Sets the box without emitting checkStatusChanged.
    void setChecked(bool on);

signals:
    // The user clicked the box.
    void checkStatusChanged(bool checked);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Where the box is drawn inside section 0.
    QRect checkBoxRect(const QRect& sectionRect) const;

    bool checked = false;
};
