#pragma once
// InertTextDocument: rich text from outside (release notes from the portal) drawn with nothing
// but its own text. It loads no resource: no local file, no picture or style sheet of the
// program's resources, no network address, not even an inline data: picture. Pictures take no
// room and draw nothing; <link> style sheets, @import, url() and background pictures come to
// nothing. Plain text and the document's own markup (headings, lists, tables, colours) show as
// usual. Shown in a read-only QTextEdit, its links are not followed either.
// GUI thread only.

#include <QTextDocument>

class InertTextDocument : public QTextDocument
{
    Q_OBJECT
public:
    explicit InertTextDocument(QObject *parent = nullptr);

protected:
    // Answers nothing for every address: the base class would read files and data: addresses.
    QVariant loadResource(int type, const QUrl &name) override;

private:
    void placePictureHandler();
};
