#pragma once
// A status bar made of text panels with a lowered bevel. Each panel keeps its
// given width, and grows to show its whole text when that is wider. Panels
// stand side by side from the left; a bar too narrow for all of them cuts
// off the last at its right end (before the size grip), and none is ever
// drawn over another.

#include <QLabel>
#include <QList>
#include <QWidget>

class QSizeGrip;

namespace kuvo {

class TStatusPanel : public QLabel {
public:
    TStatusPanel(int width, Qt::Alignment alignment, QWidget *parent);
    QString Text() const { return text(); }
    void setText(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void fitText();
    int width_;
};

class TStatusBar : public QWidget {
public:
    explicit TStatusBar(QWidget *parent, bool sizeGrip);
    TStatusPanel *addPanel(const QString &text, int width, Qt::Alignment alignment = Qt::AlignLeft);
    TStatusPanel *Panels(int index) const { return panels_.at(index); }
    int panelCount() const { return int(panels_.size()); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placePanels();

    // Holds the panels and clips them where the bar ends.
    QWidget *strip_ = nullptr;
    QList<TStatusPanel *> panels_;
    QSizeGrip *grip_ = nullptr;
};

} // namespace kuvo
