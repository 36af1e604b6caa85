/*
 * Implements the shared card-size switch: init gives both buttons two-state icons and checks the
 * button of the stored mode, announce turns a press into the hub's showModeChanged, and apply
 * writes ShowMode and checks the matching button.
 */
#include "ui/pages/showmodebuttons.h"

#include "app/signalmgr.h"
#include "utils/appconfig.h"

#include <QAbstractButton>
#include <QIcon>

namespace {

// The On picture shows while the button is checked, the Off picture otherwise.
QIcon checkableIcon(const QString &checked, const QString &unchecked)
{
    QIcon icon;
    icon.addFile(checked, {}, QIcon::Normal, QIcon::On);
    icon.addFile(unchecked, {}, QIcon::Normal, QIcon::Off);
    return icon;
}

} // namespace

namespace ShowModeButtons {

void init(QAbstractButton *small, QAbstractButton *big)
{
    small->setIcon(checkableIcon(QStringLiteral(":/icon/ic_small_show_selected.svg"),
                                 QStringLiteral(":/icon/ic_small_show.svg")));
    big->setIcon(checkableIcon(QStringLiteral(":/icon/ic_big_show_selected.svg"), QStringLiteral(":/icon/ic_big_show.svg")));
    (bigCards() ? big : small)->setChecked(true);
}

void announce(const QAbstractButton *pressed, const QAbstractButton *small, const QAbstractButton *big)
{
    if ((pressed == small || pressed == big) && signalMgr)
        emit signalMgr->showModeChanged(pressed == big ? 1 : 0);
}

void apply(int mode, QAbstractButton *small, QAbstractButton *big)
{
    // Any mode other than 0 checks the big button; without settings only the check changes.
    if (appConfig)
        appConfig->update([mode](AppSettings &s) { s.ShowMode = mode; });
    (mode != 0 ? big : small)->setChecked(true);
}

bool bigCards()
{
    return !appConfig || appConfig->ShowMode != 0;
}

} // namespace ShowModeButtons
