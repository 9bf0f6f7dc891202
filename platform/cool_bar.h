#pragma once
// A vertical cool bar with one band holding one control. The bar places the
// control under the band's grip (and text); the control's width is left to the
// owner, who is told of every resize.

#include <QFrame>

namespace kuvo {

class TCoolBar : public QFrame {
    Q_OBJECT
public:
    TCoolBar(const QString &bandText, int bandMinimum, QWidget *parent);
    void setControl(QWidget *control);
    QWidget *control() const { return control_; }
    QString bandText() const { return bandText_; }
    int bandMinimum() const { return bandMinimum_; }

signals:
    void resized();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    QSize sizeHint() const override;

private:
    int controlTop() const;
    QString bandText_;
    int bandMinimum_;
    QWidget *control_ = nullptr;
};

} // namespace kuvo
