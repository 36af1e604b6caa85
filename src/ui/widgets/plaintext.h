#pragma once
// Text from outside the program (portal records, the settings file, names of files and games) is
// shown as text, never as markup: without a text format a label guesses, and "<img src=...>" in a
// game's name would draw a local file, "<h1>" or a table restyle a dialog, and an image of
// 60000 x 60000 make it that big. Every dialog (BaseDialog::initTitleBar), card and row that shows
// such text calls showPlainText after setting up its form; tool tips go through plainToolTip (a
// tool tip set by another part, as the web engine sets its view's, through showToolTipAsPlainText).
//
// Such text may also be of any length (a name of 5,000 characters without a blank). In a dialog,
// card or row of a fixed size it is shown by showFittedText (one line) or showWrappedText (the
// lines the place holds): cut with "…" to its place, the whole text in the tool tip, so it never
// widens its row or its window and never pushes a button's text out of the button.
// GUI thread only.

#include <QString>

class QAbstractButton;
class QFont;
class QSize;
class QLabel;
class QWidget;

// The widget, when it is a label, and every label below it show their text as it is written
// (Qt::PlainText), also text set later.
void showPlainText(QWidget *root);

// A tool tip that shows the text as it is written, line breaks and spaces kept (a tool tip has no
// text format of its own: the text is escaped inside a rich-text paragraph). Its lines are broken
// as wrappedText breaks them, at most 80 average characters and half the screen wide, and as
// many as half the screen's height holds, the last ending in "…" when the text goes on; so a
// text of any length shows within the screen. Empty for an empty text, so no tip shows.
QString plainToolTip(const QString &text);

// For a widget whose tool tip another part sets to plain text (the web engine sets its view's to
// the title under the mouse, as the page wrote it): the tip shows as plainToolTip shows that
// text, so markup in it shows as written and a text of any length within the screen. Call once
// for the widget.
void showToolTipAsPlainText(QWidget *widget);

// Shows `text` as written in one line of the label (or button), cut with "…" at the end to its
// width (again whenever it is resized, shown or gets another font), the whole text in the tool
// tip. It asks its layout for no more width than a short text needs (about eight characters, or
// its own minimum width from the form when that is more), so a long text takes what its row
// leaves and a short one stays whole. Not yet laid out it holds the whole text. Its own text() is
// what is drawn.
void showFittedText(QLabel *label, const QString &text);
void showFittedText(QAbstractButton *button, const QString &text);

// Shows `text` as written in the lines that the label's height holds, broken inside its width
// (inside a word too wide for a line, too), the last line cut with "…" when the text goes on; the
// whole text in the tool tip, fitted again as for showFittedText. For a label that its layout
// gives its height (a card's description).
void showWrappedText(QLabel *label, const QString &text);

// The whole text given to showFittedText or showWrappedText; the widget's text() otherwise (a
// label or a button), so copying a shown value copies all of it.
QString fullText(const QWidget *widget);

// `text` broken into lines as wide as `room` at most in `font` (at blanks where it can, else
// inside a word), as many as its height holds (one at least), the last ending in "…" when the
// text goes on; the lines joined by "\n". What showWrappedText draws, for a place that sizes
// itself to its text.
QString wrappedText(const QString &text, const QFont &font, QSize room);
