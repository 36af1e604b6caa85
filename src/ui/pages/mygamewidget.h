#pragma once
// MyGameWidget: the widget page of the local library: the installed games as cards, filtered by
// name, platform and origin (all, portal "网络", imported "本地"), ordered by time or by name (a
// second click on the active order button reverses it), the import of local ROM files (its button
// floats over the list under "本地" only) and the folder scan that rebuilds the library's game
// rows from the game folders.
//
// The scan computes the new set of rows first (portal records for games whose row is missing or
// has another language; a portal fetch that fails keeps the old row; the folder and file names
// of a row stay as they were when its record is refreshed) and writes it in one transaction, then
// imports the numbered local folders that had no row. Without an answer from the portal the scan
// changes nothing. GUI thread only; the portal requests wait in nested event loops.

#include "db/rows.h"

#include <QMap>
#include <QWidget>
#include <string>
#include <vector>

class QAbstractButton;
class QPushButton;
namespace Ui {
class MyGameWidget;
}

class MyGameWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MyGameWidget(QWidget *parent = nullptr);
    ~MyGameWidget() override;

    // Rebuilds the card list from the library.
    void refreshList();

    // The rows the scan would find below romPath (folders that are not empty): portal games in
    // <platform>/<id >= 1000000>, imported games in LocalGame/<platform>/<id < 1000000 or a
    // name that is not a number, id 0>.
    static std::vector<db::Game> scanCandidates(const std::string &romPath);
    // Name order: digit runs compare as numbers, punctuation ignored, case-sensitive, in the
    // locale of the Lang setting.
    static bool compareNames(const QString &a, const QString &b);

    Ui::MyGameWidget *form() const { return ui; }
    QPushButton *importButton() const { return m_btnImport; }

public slots:
    void on_cbEmulator_currentIndexChanged(int index);
    void onBtnImportClicked();
    void on_bgOrder_buttonClicked(QAbstractButton *btn);
    void on_bgGameType_buttonClicked(QAbstractButton *btn);
    void on_bgShow_buttonClicked(QAbstractButton *btn);
    void on_btnScan_clicked();
    void filter();
    void onGameRemoved(quint64 gameId);
    void initIfNeed();
    void onShowModeChanged(int mode);

private:
    void init();
    void setOrderIcons(QAbstractButton *btn);

    Ui::MyGameWidget *ui;
    QPushButton *m_btnImport = nullptr;
    QMap<QAbstractButton *, bool> m_descending;
    QAbstractButton *m_orderButton = nullptr;
    QAbstractButton *m_originButton = nullptr;
    bool m_needInit = true;
};
