#include "ui/widgets/plaintext.h"

#include <QEvent>
#include <QLabel>

namespace {

constexpr const char *kFullText = "lmFullText";

void fit(QLabel *label)
{
    const QString full = label->property(kFullText).toString();
    const bool laidOut = label->isVisible() && label->contentsRect().width() > 0;
    label->setText(laidOut
                       ? label->fontMetrics().elidedText(full, Qt::ElideRight, label->contentsRect().width())
                       : full);
}

// Fits its label again when the label gets a new width or is shown.
class Refit : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            fit(static_cast<QLabel *>(watched));
        return false;
    }
};

} // namespace

void showPlainText(QWidget *root)
{
    if (!root)
        return;
    if (auto *label = qobject_cast<QLabel *>(root))
        label->setTextFormat(Qt::PlainText);
    for (QLabel *label : root->findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
}

QString plainToolTip(const QString &text)
{
    if (text.isEmpty())
        return {};
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

void showFittedText(QLabel *label, const QString &text)
{
    if (!label)
        return;
    label->setTextFormat(Qt::PlainText);
    if (!label->property(kFullText).isValid())
        label->installEventFilter(new Refit(label));
    label->setProperty(kFullText, text);
    label->setToolTip(plainToolTip(text));
    fit(label);
}
