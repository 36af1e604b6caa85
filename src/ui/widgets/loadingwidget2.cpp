/*
 * Builds the loading overlay: a translucent frame the size of its parent that holds a darker
 * rounded panel with a spinner above a label. setText resizes the label to fit, and showOver swaps
 * the overlay a Holder keeps for a new one shown on top.
 */
#include "ui/widgets/loadingwidget2.h"

#include <QLabel>
#include <QSvgWidget>
#include <QVBoxLayout>

LoadingWidget2::LoadingWidget2(QWidget *parent) : QFrame(parent)
{
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowModality(Qt::WindowModal);
    // The spinner and its text sit on a dark panel of their own, so the text reads over any part
    // of the window, light or dark.
    setStyleSheet(QStringLiteral("LoadingWidget2 { background-color: rgba(0, 0, 0, 0.3);}"
                                 "#loadingPanel { background-color: rgba(0, 0, 0, 0.6); border-radius: 8px; }"
                                 "#loadingPanel QLabel { color: white; background: transparent; }"));
    auto *outer = new QVBoxLayout(this);
    auto *inner = new QWidget(this);
    inner->setObjectName(QStringLiteral("loadingPanel"));
    // A plain QWidget paints its style sheet background only with this attribute, so the dark
    // panel depends on it.
    inner->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(inner, 0, Qt::AlignCenter);
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(24, 16, 24, 16);
    auto *spinner = new QSvgWidget(QStringLiteral(":/loading.svg"), inner);
    spinner->setFixedSize(50, 50);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    m_label = new QLabel(tr("加载中"), inner);
    m_label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    column->addWidget(m_label, 0, Qt::AlignHCenter);
    if (parent)
        resize(parent->size());
}

void LoadingWidget2::setText(const QString &text)
{
    m_label->setText(text);
    // The label's size policy is Fixed, so it is resized here to fit longer text.
    m_label->adjustSize();
}

QString LoadingWidget2::text() const
{
    return m_label->text();
}

void LoadingWidget2::showOver(Holder &holder, QWidget *parent, const QString &text)
{
    // The old overlay is deleted before the new one is made.
    holder.reset();
    auto *overlay = new LoadingWidget2(parent);
    if (!text.isEmpty())
        overlay->setText(text);
    overlay->show();
    // Lifts the overlay above sibling widgets made earlier.
    overlay->raise();
    holder.overlay = overlay;
}
