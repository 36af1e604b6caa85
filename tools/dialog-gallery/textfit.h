#pragma once
// The texts of a shown window that do not fit their widgets: a label's text wider than the label
// (or, when it wraps, a word wider than the label, or lines taller than it), a button's text wider
// than the room its style leaves for it, a combo box's current text wider than its field, and any
// text a progress button may paint wider than the button, and a toast that its window cuts. Only
// widgets the user can see count.

#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

// One line per cut text: the widget's path of object names (or class names), the text, and the
// width it needs against the width it has.
QStringList cutTexts(QWidget *window);

// One line for each way a shown window outgrew its place: larger than its screen's available
// area, wider than its designed width (when not 0), or larger than `ordinary` (when valid: the
// same window with ordinary texts; portal text must not make a window grow).
QStringList outgrown(QWidget *window, int designedWidth, QSize ordinary);
