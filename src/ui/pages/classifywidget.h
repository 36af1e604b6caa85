#pragma once
// ClassifyWidget: the widget page for browsing and searching the portal's catalogue: four filters
// (category, language, order, platform), a keyword box with suggestions (400 ms after typing) and
// a history of the last 5 searches (Backspace in the empty box), the cards of one page of 40
// results and a pagination bar. The filter data is loaded by the start-up task through initData;
// the main window resets the filters and searches page 1 at the page's first visit.
//
// Searches wait for the portal in a nested event loop, so a second search can start inside the
// first: each search has a number, and an answer that arrives after a newer search began is
// dropped, so the list always shows the newest search. GUI thread, except initData.

#include "portal/records.h"

#include <QWidget>
#include <memory>
#include <mutex>
#include <string>

class QAbstractButton;
class QCompleter;
class QListWidget;
class QStringListModel;
class QTimer;
namespace Ui {
class ClassifyWidget;
}

class ClassifyWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 40;

    explicit ClassifyWidget(QWidget *parent = nullptr);
    ~ClassifyWidget() override;

    // Loads the filter groups from the portal (blocking; the start-up task calls it on a pool
    // thread). 1 on success, then httpSuccessful fills the combos on the GUI thread; any other
    // result leaves the filters as they were.
    int initData(const std::shared_ptr<std::string> &msg);

    // Cleared by the main window at the page's first visit.
    bool needFirstSearch = true;

    // Gives the keyword box the focus (the title bar's search button).
    void focusKeyword();

    Ui::ClassifyWidget *form() const { return ui; }
    QCompleter *completer() const { return m_completer; }
    QStringListModel *suggestions() const { return m_model; }
    QTimer *suggestionTimer() const { return m_timer; }
    int currentPage() const { return m_currentPage; }

signals:
    void httpSuccessful();

public slots:
    void on_btnSearch_clicked();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void on_btnReset_clicked();
    void search(int page);
    void onHttpSuccessful();
    void on_edtKeyword_textChanged(const QString &text);
    void onTimeout();
    void onCompleterActivated(const QString &text);
    void onShowModeChanged(int mode);
    void on_bgShow_buttonClicked(QAbstractButton *btn);

private:
    void init();
    void initSignal();
    void addItems(const dadezo::GameList &answer);

    Ui::ClassifyWidget *ui;
    int m_currentPage = -1;
    std::mutex m_dataMutex; // initData runs on a pool thread
    dadezo::GameList m_data;
    QStringListModel *m_model;
    QCompleter *m_completer;
    QTimer *m_timer;
    quint64 m_searchSeq = 0;
};
