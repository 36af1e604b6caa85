#include "ui/dialogs/inerttextdocument.h"

#include <QAbstractTextDocumentLayout>
#include <QTextObjectInterface>

namespace {

// Stands in for Qt's picture handler, which reads a picture by its name from disk or from the
// program's resources when the document gives it none.
class NoPicture : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;
    QSizeF intrinsicSize(QTextDocument *, int, const QTextFormat &) override { return {}; }
    void drawObject(QPainter *, const QRectF &, QTextDocument *, int, const QTextFormat &) override {}
};

} // namespace

InertTextDocument::InertTextDocument(QObject *parent) : QTextDocument(parent)
{
    placePictureHandler();
    // A new layout (a view may set its own) comes with Qt's handler again.
    connect(this, &QTextDocument::documentLayoutChanged, this, &InertTextDocument::placePictureHandler);
}

QVariant InertTextDocument::loadResource(int, const QUrl &)
{
    return {};
}

void InertTextDocument::placePictureHandler()
{
    if (QAbstractTextDocumentLayout *layout = documentLayout())
        layout->registerHandler(QTextFormat::ImageObject, new NoPicture(layout));
}

#include "inerttextdocument.moc"
