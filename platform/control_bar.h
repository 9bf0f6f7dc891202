#pragma once
// The control bar above the panes: rows of tool bars on a background picture.
// It sizes itself to the rows that are shown.

#include <QPixmap>
#include <QWidget>

class QVBoxLayout;

namespace kuvo {

class TControlBar : public QWidget {
public:
    explicit TControlBar(QWidget *parent);
    void addRow(QWidget *row);
    void setPicture(const QPixmap &picture) { picture_ = picture; update(); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fitToRows();
    QVBoxLayout *rows_;
    QPixmap picture_;
};

} // namespace kuvo
