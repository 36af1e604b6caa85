/*
 * The loading page covers a widget while a CbTask runs on a pool thread. showLoading stores the
 * task and schedules runTask. runTask swaps this page into the covered widget's place in the
 * parent layout, then waits in a nested QEventLoop for the task's (code, message). On 200 it swaps
 * the covered widget back; otherwise it shows the failure page, whose two retry buttons call
 * showLoading again with the stored task. m_done records that the covered widget is back, and
 * m_failed lets a later success emit recovered.
 */
#include "ui/mainwindow/loadingwidget.h"

#include "ui_loadingwidget.h"
#include "utils/lmutil.h"

#include <QEvent>
#include <QEventLoop>
#include <QLayout>
#include <QMetaObject>
#include <QSvgWidget>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <spdlog/spdlog.h>

namespace {

QSvgWidget *makeSpinner(QWidget *parent)
{
    auto *spinner = new QSvgWidget(QStringLiteral(":/loading.svg"), parent);
    spinner->setFixedSize(50, 50);
    return spinner;
}

} // namespace

LoadingWidget::LoadingWidget(QWidget *covered, QWidget *parent)
    : QWidget(parent), ui(new Ui::LoadingWidget), m_covered(covered)
{
    ui->setupUi(this);
    layout()->setAlignment(Qt::AlignCenter);
    // Both retry buttons rerun the same stored task and go through showLoading, which resets
    // m_done.
    const auto retry = [this] { showLoading(m_task); };
    connect(ui->btnTry1, &QPushButton::clicked, this, retry);
    connect(ui->btnTry2, &QPushButton::clicked, this, retry);
    QWidget *spinner = makeSpinner(ui->wigLoading);
    // replaceWidget gives back the label's layout item, and only that item is deleted. The label
    // itself stays and is hidden.
    delete ui->verticalLayout->replaceWidget(ui->lblGif, spinner);
    ui->verticalLayout->setAlignment(spinner, Qt::AlignCenter);
    ui->lblGif->hide();
    // The page starts hidden and lowered; runTask raises it when it covers.
    lower();
    hide();
}

LoadingWidget::~LoadingWidget()
{
    delete ui;
}

void LoadingWidget::setState(int state, const QString &text)
{
    if (state == 0) {
        ui->lblLoading->setText(text.isEmpty() ? tr("加载中") : text);
        ui->stack->setCurrentWidget(ui->wigLoading);
        ui->stack->setStyleSheet(QStringLiteral("#stack { background-color: transparent;}"));
    } else {
        ui->lblTimerout->setText(text.isEmpty() ? tr("加载失败") : text);
        ui->stack->setCurrentWidget(ui->wigTimeout);
    }
}

QString LoadingWidget::failureText() const
{
    // While the loading page is current this is empty, even if the failure label still holds an
    // older text.
    return ui->stack->currentWidget() == ui->wigTimeout ? ui->lblTimerout->text() : QString();
}

void LoadingWidget::showLoading(CbTask task)
{
    if (!m_covered)
        return;
    m_done = false;
    m_task = std::move(task);
    // The run is deferred to the event loop, so a caller such as a click handler returns before
    // the nested wait begins.
    QTimer::singleShot(0, this, &LoadingWidget::runTask);
}

void LoadingWidget::runTask()
{
    if (!m_done && m_covered) {
        setState(0, {});
        // A fixed size equal to the covered widget's keeps the layout's space the same after the
        // swap.
        setFixedSize(m_covered->size());
        m_covered->hide();
        if (QWidget *host = m_covered->parentWidget(); host && host->layout())
            delete host->layout()->replaceWidget(m_covered, this);
        show();
        raise();
    }

    QEventLoop loop(this);
    QPointer<QEventLoop> weakLoop(&loop);
    // The result is shared, so the worker's copy stays valid however the loop ends.
    auto result = std::make_shared<std::pair<int, QString>>(0, QString());
    QThreadPool *pool = programThreadPool ? programThreadPool : QThreadPool::globalInstance();
    const CbTask task = m_task;
    pool->start(
        [task, weakLoop, result] {
            // A null task counts as code 0, which is treated as a failure.
            const std::pair<int, QString> answer = task ? task() : std::pair<int, QString>(0, QString());
            // Queued, so an answer that comes before the loop waits still ends the wait; a loop
            // that is gone (the application quit) drops it.
            QMetaObject::invokeMethod(
                qApp,
                [answer, weakLoop, result] {
                    if (!weakLoop)
                        return;
                    *result = answer;
                    weakLoop->quit();
                },
                Qt::QueuedConnection);
        },
        0);
    // Timers, input and the retry buttons keep working while this waits.
    loop.exec();

    // m_done can be set during the wait by another run that succeeded. This run's answer is then
    // dropped.
    if (m_done)
        return;
    const auto [code, message] = *result;
    if (code == 200) {
        m_done = true;
        if (m_covered && parentWidget()) {
            if (QWidget *host = m_covered->parentWidget(); host && host->layout())
                delete host->layout()->replaceWidget(this, m_covered);
            m_covered->show();
            m_covered->raise();
        }
        hide();
        // recovered is emitted only when the previous run failed, and the flag is cleared at the
        // same time.
        if (std::exchange(m_failed, false))
            emit recovered();
        return;
    }
    m_failed = true;
    SPDLOG_WARN("loading page: the task failed ({}) {}", code, message.toStdString());
    // Code 272 shows "离线". Any other failing code shows the task's message, or the default failure
    // text when the message is empty.
    setState(1, code == 272 ? tr("离线") : message);
    // The retry is the page's only action: it takes the focus (Space presses it).
    ui->btnTry2->setFocus();
}

void LoadingWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
