/*
 * Routes toasts from any thread to the presenter the UI layer registers, logging warnings and
 * errors before posting. The presenter sits behind its own mutex, so registering it does not race
 * with the lookup that each posted toast makes on the GUI thread. Also holds a rounded-corner
 * pixmap helper and the device-id lookup, which reads a settings snapshot and saves missing
 * hardware parts through update.
 */
#include "utils/apputil2.h"

#include "corekit/sysutil.h"
#include "utils/appconfig.h"
#include "utils/computerutil.h"
#include "utils/handler.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <spdlog/spdlog.h>

#include <mutex>

namespace {
std::mutex presenterMutex;
AppUtil2::ToastPresenter presenter;

AppUtil2::ToastPresenter currentPresenter()
{
    std::lock_guard lock(presenterMutex);
    // Returns a copy, so the presenter runs without the mutex held.
    return presenter;
}
} // namespace

void AppUtil2::setToastPresenter(ToastPresenter p)
{
    std::lock_guard lock(presenterMutex);
    presenter = std::move(p);
}

void AppUtil2::toast(int type, const QString &text, QObject *widget)
{
    if (type == 2)
        SPDLOG_WARN("{}", text.toStdString());
    else if (type == 3)
        SPDLOG_ERROR("{}", text.toStdString());
    // The widget is held guarded: a widget destroyed before the toast shows reads as null.
    QPointer<QObject> target(widget);
    // Type and text are captured by value because, off the GUI thread, the call returns before the
    // closure runs.
    Handler::runInMain([type, text, target] {
        const ToastPresenter show = currentPresenter();
        if (!show)
            return;
        // Before the settings object exists, the light theme 1 is used.
        const int theme = appConfig ? appConfig->snapshot().Theme : 1;
        show(type, target.data(), text, theme);
    });
}

void AppUtil2::info(const QString &text, QObject *widget) { toast(0, text, widget); }
void AppUtil2::success(const QString &text, QObject *widget) { toast(1, text, widget); }
void AppUtil2::warning(const QString &text, QObject *widget) { toast(2, text, widget); }
void AppUtil2::error(const QString &text, QObject *widget) { toast(3, text, widget); }

QPixmap AppUtil2::roundedPixmap(const QPixmap &picture, QSize size, int radius)
{
    if (picture.isNull())
        return picture;
    // For example, size 40×40 with radius 6 gives an 80×80 canvas whose corners are rounded by 12.
    const QSize doubled = size * 2;
    const QPixmap scaled = picture.scaled(doubled, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap out(doubled);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(doubled)), radius * 2, radius * 2, Qt::AbsoluteSize);
    p.setClipPath(clip);
    p.drawPixmap(QRect(QPoint(0, 0), doubled), scaled);
    p.end();
    return out;
}

std::string AppUtil2::getDeviceId()
{
    if (!appConfig)
        return ComputerUtil::getDeviceId3({}, {});
    const AppSettings cached = appConfig->snapshot();
    // Cached parts are passed in, and computeDeviceId3 queries any part that is empty itself.
    const std::string id = ComputerUtil::getDeviceId3(cached.DiskDriveSN, cached.DiskCpuId);
    // Fill the cache of the settings file; a value another thread stored meanwhile is kept.
    if (cached.DiskDriveSN.empty()) {
        std::string serial;
        corekit::queryDiskSerial(serial);
        // Each update writes the whole settings file, so a run with both parts missing saves
        // twice.
        appConfig->update([&](AppSettings &s) {
            if (s.DiskDriveSN.empty())
                s.DiskDriveSN = serial;
        });
    }
    if (cached.DiskCpuId.empty()) {
        std::string cpuId;
        corekit::queryCpuId(cpuId);
        appConfig->update([&](AppSettings &s) {
            if (s.DiskCpuId.empty())
                s.DiskCpuId = cpuId;
        });
    }
    // The id comes from ComputerUtil's process-wide cache, so the parts saved above shape only the
    // ids of later runs.
    return id;
}
