/*
 * Builds the fixed-size version dialog and makes one of its labels work as a link. The constructor
 * places the texts and puts an event filter on Label1; a left-button release there runs
 * Label1Click() under guarded(), which reads the home-page setting and opens it only if it is a
 * web address. The label's text is read once, at construction, while a click reads the setting
 * again, so a change made during the run alters what opens but not what is shown.
 */
#include "app/about_box.h"

#include "platform/error_box.h"
#include "platform/shell.h"
#include "settings/settings.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace kuvo {

TAboutBox *AboutBox = nullptr;

namespace {
const QString kDefaultHomePage = QStringLiteral("https://kuvo-editor.example/");
}

TAboutBox::TAboutBox(QWidget *parent)
    : TDialogForm(parent, QStringLiteral("バージョン情報"), {329, 235})
{
    auto *panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setGeometry(8, 8, 313, 185);

    auto *icon = new QLabel(panel);
    icon->setPixmap(QIcon(QStringLiteral(":/kuvo/icons/kuvo.svg")).pixmap(32, 32));
    icon->setGeometry(8, 8, 32, 32);

    // The labels are children of the panel, so their coordinates count from its corner, not the
    // dialog's.
    auto label = [panel](const QString &text, int x, int y, int w, int h) {
        auto *l = new QLabel(text, panel);
        l->setGeometry(x, y, w, h);
        return l;
    };
    label(QStringLiteral("KUVO TEXT EDITOR"), 48, 8, 250, 16)->setStyleSheet(QStringLiteral("font-weight: bold"));
    label(QStringLiteral("Version " KUVO_VERSION), 48, 26, 250, 14);
    label(QStringLiteral("Copyright (C) KUVO TEXT EDITOR の開発者"), 48, 42, 250, 14);
    label(QStringLiteral("作成日 2026年12月"), 48, 58, 250, 14);
    auto *notice = label(QStringLiteral("Shift-JIS のテキストを編集するためのエディタです。"
                                        "本ソフトウェアは無保証で提供されます。"),
                         24, 80, 265, 65);
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label(QStringLiteral("HomePage"), 24, 156, 60, 14);
    Label1 = label(HomePage(), 88, 156, 215, 14);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("color: blue"));
    Label1->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal for plain text, so the mouse release is caught in
    // eventFilter().
    Label1->installEventFilter(this);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setGeometry(127, 201, 75, 25);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

QString TAboutBox::HomePage()
{
    return ReadSettingText(QStringLiteral("ABOUT"), QStringLiteral("HOMEPAGE"), kDefaultHomePage);
}

void TAboutBox::Label1Click()
{
    // The address comes from a file anyone can edit: open web addresses only,
    // never a local program or file.
    const QUrl url(HomePage(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))
        || url.host().isEmpty())
        return;
    ShellExecuteA(this, QStringLiteral("open"), url, SW_SHOWMAXIMIZED);
}

bool TAboutBox::eventFilter(QObject *watched, QEvent *event)
{
    // The event type is tested before the cast, which is valid only for mouse events.
    if (watched == Label1 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        guarded([this] { Label1Click(); });
        return true;
    }
    return TDialogForm::eventFilter(watched, event);
}

} // namespace kuvo
