/*
 * Shows a short-lived notice. The constructor sizes the toast to its text, and paintEvent draws a
 * rounded box whose icon and colours depend on type and theme. popup slides it in from above with
 * a fade, holds it for duration_, then runs the slide backwards and deletes it. Over a parent it
 * sits at the parent's top; with no parent it is a frameless window at the top of the primary
 * screen. registerToastPresenter gives showToast to AppUtil2.
 */
#include "ui/widgets/qttoast.h"

#include "ui/widgets/mainwindowref.h"
#include "ui/widgets/plaintext.h"
#include "utils/apputil2.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPauseAnimation>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSequentialAnimationGroup>

// The icons are compiled into this static library; registering them by hand keeps the linker
// from dropping them.
static void initToastResource()
{
    // The function-local static runs the registration once, however many toasts are built.
    static const bool done = [] {
        Q_INIT_RESOURCE(toast);
        return true;
    }();
    (void)done;
}

namespace {

struct ToastStyle
{
    QColor border;
    QColor background;
    QColor text;
    QString icon;
};

const ToastStyle &styleFor(int type, int theme)
{
    static const ToastStyle dark[] = {
        {QColor("#2d2d2f"), QColor("#202121"), QColor("#909399"), ":/icon/ic_info_24px.svg"},
        {QColor("#25371c"), QColor("#1c2518"), QColor("#67c23a"), ":/icon/ic_success_24px.svg"},
        {QColor("#3e301c"), QColor("#292218"), QColor("#E6A23C"), ":/icon/ic_warn_24px.svg"},
        {QColor("#412626"), QColor("#2b1d1d"), QColor("#f56c6c"), ":/icon/ic_error_24px.svg"},
    };
    static const ToastStyle light[] = {
        {QColor("#EBEEF5"), QColor("#ffffff"), QColor("#707276"), ":/icon/ic_info_24px.svg"},
        {QColor("#EBEEF5"), QColor("#ffffff"), QColor("#67c23a"), ":/icon/ic_success_24px.svg"},
        {QColor("#EBEEF5"), QColor("#ffffff"), QColor("#E6A23C"), ":/icon/ic_warn_24px.svg"},
        {QColor("#EBEEF5"), QColor("#ffffff"), QColor("#f56c6c"), ":/icon/ic_error_24px.svg"},
    };
    // A type outside 0 to 3 falls back to entry 0; theme 2 selects the dark table, and any other
    // value selects the light one.
    const int i = (type >= 0 && type <= 3) ? type : 0;
    return theme == 2 ? dark[i] : light[i];
}

} // namespace

QtToast::QtToast(const QString &text, int type, int theme, QWidget *parent)
    : QWidget(parent), text_(text), type_(type), theme_(theme)
{
    initToastResource();
    if (!parent) {
        // No widget to show over: a frameless window of its own at the top of the screen.
        setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
        // Translucent, so the area outside the rounded rect shows what lies behind the window.
        setAttribute(Qt::WA_TranslucentBackground);
    }
    fitText();
}

QRect QtToast::area() const
{
    if (const QWidget *parent = parentWidget())
        return parent->rect();
    // With no parent, the primary screen's available area is used; with no screen, an empty rect,
    // which leaves no room and so a single line.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return {};
}

void QtToast::fitText()
{
    // One line as wide as the text; a text wider than the window it shows over is broken into
    // lines (inside a long word too) that leave kEdge free on either side.
    const QFont font = toastFont();
    const QFontMetrics fm(font);
    // The 72 and 32 are the padding the resizes below add around the text; room is what remains
    // for text once kEdge is kept free on each side.
    const QSize room = area().size() - QSize(2 * kEdge + 72, 2 * kEdge + 32);
    // A window too small to leave any room also gets the single line. Text 300 wide in a font 20
    // high gives 372 by 52.
    if (fm.horizontalAdvance(text_) <= room.width() || room.width() <= 0) {
        shown_ = text_;
        resize(fm.horizontalAdvance(text_) + 72, fm.height() + 32);
        return;
    }
    shown_ = wrappedText(text_, font, room);
    // The 1 << 20 height limits only the width, so every wrapped line is measured.
    const QSize lines = fm.boundingRect(QRect(0, 0, room.width(), 1 << 20), Qt::AlignCenter, shown_).size();
    resize(lines.width() + 72, lines.height() + 32);
}

QFont QtToast::toastFont() const
{
    QFont f = font();
    f.setPixelSize(16);
    return f;
}

void QtToast::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform
                     | QPainter::LosslessImageRendering);
    const ToastStyle &style = styleFor(type_, theme_);
    p.setPen(QPen(style.border, 2));
    p.setBrush(style.background);
    p.drawRoundedRect(rect(), 8, 8, Qt::AbsoluteSize);
    // The icon sits at (16, 16), and the text rect is shifted 24 pixels right so the centred text
    // clears it.
    if (!style.icon.isEmpty())
        p.drawPixmap(16, 16, QIcon(style.icon).pixmap(20, 20, QIcon::Normal));
    p.setPen(style.text);
    p.setFont(toastFont());
    p.drawText(rect().adjusted(24, 0, 0, 0), Qt::AlignCenter, shown_);
    p.end();
    QWidget::paintEvent(event);
}

void QtToast::popup()
{
    fitText(); // the window may have been laid out since
    show();
    const QRect within = area();
    // A child's position is in parent coordinates, so it starts at (0, 0); a window's position is
    // global, so it starts at the screen's top-left.
    const QPoint origin = parentWidget() ? QPoint() : within.topLeft();
    const int x = (within.width() - width()) / 2;

    auto *slide = new QPropertyAnimation(this, "pos", this);
    slide->setDuration(kSlideMs);
    // Starts a full height above the top edge, so the toast slides into view and stops kEdge below
    // it.
    slide->setStartValue(origin + QPoint(x, -height()));
    slide->setEndValue(origin + QPoint(x, kEdge));

    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0.5);
    setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(kSlideMs);
    fade->setStartValue(0.5);
    fade->setEndValue(1.0);

    auto *in = new QParallelAnimationGroup(this);
    in->addAnimation(slide);
    in->addAnimation(fade);
    auto *whole = new QSequentialAnimationGroup(this);
    whole->addAnimation(in);
    whole->addAnimation(new QPauseAnimation(duration_, whole));
    // Groups take ownership of their animations; the parallel group is run once more backwards
    // to slide out, so it is taken back out of the sequence first.
    connect(whole, &QAbstractAnimation::finished, this, [this, whole, in] {
        whole->removeAnimation(in);
        // Reparented to the toast so it is deleted with the toast once it leaves the group.
        in->setParent(this);
        in->setDirection(QAbstractAnimation::Backward);
        // Run backwards, the group slides up and fades to half opacity; when it ends, the toast
        // deletes itself, and the connection fires only once.
        connect(in, &QAbstractAnimation::finished, this, &QObject::deleteLater,
                Qt::SingleShotConnection);
        in->start();
    });
    whole->start();
}

void QtToast::showToast(int type, QWidget *parent, const QString &text, int theme)
{
    // popup's animation deletes the toast, so the caller keeps nothing.
    QPointer<QtToast> toast = new QtToast(text, type, theme, parent);
    if (toast)
        toast->popup();
}

void QtToast::showInfo(QWidget *parent, const QString &text, int theme) { showToast(Info, parent, text, theme); }
void QtToast::showSuccess(QWidget *parent, const QString &text, int theme) { showToast(Success, parent, text, theme); }
void QtToast::showWarning(QWidget *parent, const QString &text, int theme) { showToast(Warning, parent, text, theme); }
void QtToast::showError(QWidget *parent, const QString &text, int theme) { showToast(Error, parent, text, theme); }

void registerToastPresenter()
{
    AppUtil2::setToastPresenter([](int type, QObject *target, const QString &text, int theme) {
        QWidget *parent = qobject_cast<QWidget *>(target);
        // A target that is not a widget, or no target, shows over the main window. If that is gone
        // too, the toast becomes its own window on the screen.
        if (!parent)
            parent = mainWindowInstance.data();
        QtToast::showToast(type, parent, text, theme);
    });
}
