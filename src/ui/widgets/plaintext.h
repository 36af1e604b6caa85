#pragma once
// Text from outside the program (portal records, the settings file, names of files and games) is
// shown as text, never as markup: without a text format a label guesses, and "<img src=...>" in a
// game's name would draw a local file, "<h1>" or a table restyle a dialog, and an image of
// 60000 x 60000 make it that big. Every dialog (BaseDialog::initTitleBar), card and row that shows
// such text calls showPlainText after setting up its form; tool tips go through plainToolTip.
// GUI thread only.

#include <QString>

class QWidget;

// The widget, when it is a label, and every label below it show their text as it is written
// (Qt::PlainText), also text set later.
void showPlainText(QWidget *root);

// A tool tip that shows the text as it is written, line breaks and spaces kept (a tool tip has no
// text format of its own: the text is escaped inside a rich-text paragraph). Empty for an empty
// text, so no tip shows.
QString plainToolTip(const QString &text);

class QLabel;

// Shows `text` as written in one line of the label, cut with "…" at the end to the label's width
// (again whenever the label is resized or shown), the whole text in the tool tip. A label not yet
// laid out holds the whole text. The label's own text() is what is drawn.
void showFittedText(QLabel *label, const QString &text);
