#pragma once
// A status bar made of fixed-width text panels with a lowered bevel.

#include <QLabel>
#include <QList>
#include <QWidget>

class QSizeGrip;

namespace kuvo {

class TStatusPanel : public QLabel {
public:
    TStatusPanel(int width, Qt::Alignment alignment, QWidget *parent);
    QString Text() const { return text(); }
    void setText(const QString &text) { QLabel::setText(text); }
};

class TStatusBar : public QWidget {
public:
    explicit TStatusBar(QWidget *parent, bool sizeGrip);
    TStatusPanel *addPanel(const QString &text, int width, Qt::Alignment alignment = Qt::AlignLeft);
    TStatusPanel *Panels(int index) const { return panels_.at(index); }
    int panelCount() const { return int(panels_.size()); }

private:
    QList<TStatusPanel *> panels_;
    QSizeGrip *grip_ = nullptr;
};

} // namespace kuvo
