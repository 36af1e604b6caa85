#pragma once
// FeaturedWidget: the widget page of the catalogue's front page: a banner carousel, week and
// month ranking lists, a hot list with five ranking tabs, the recommended games and the new ones.
// It shows the featured-page record and the banner list it holds each time httpSuccessful is
// emitted; load() fetches both from the portal (the page does so at its first show).
//
// Banners: the carousel gets its items once every banner picture has been delivered or has
// failed (a failed one is left out), in the order the pictures arrived. Loads and pictures of an
// earlier round never reach the page after a newer one began. A banner opens the game's
// information (turn type 1) or a web address in the browser (2; http and https only).
// GUI thread only.

#include "portal/records.h"
#include "ui/widgets/qtcarousel.h"

#include <QWidget>
#include <vector>

class QListWidget;
namespace Ui {
class FeaturedWidget;
}

class FeaturedWidget : public QWidget
{
    Q_OBJECT
public:
    explicit FeaturedWidget(QWidget *parent = nullptr);
    ~FeaturedWidget() override;

    // The records the page shows at the next httpSuccessful.
    void setData(const dadezo::FeaturedPage &featured, const dadezo::BannerList &banners);
    // Fetches both records on the program's pool and emits httpSuccessful with them; the answer of
    // an older load that comes after a newer one began is dropped.
    void load();

    Ui::FeaturedWidget *form() const { return ui; }
    // The banner as the carousel item's data: compact JSON.
    static QString bannerData(const dadezo::Banner &banner);

signals:
    void httpSuccessful();

public slots:
    void onHotClicked();
    void onBannerItemClicked(int index, const QVariant &data);
    void onHttpSuccessful();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void init();
    void createItem(QListWidget *list, const std::optional<std::vector<dadezo::Game>> &games);

    Ui::FeaturedWidget *ui;
    dadezo::FeaturedPage m_featured;
    dadezo::BannerList m_banners;
    QList<BannerItem> m_pending;
    int m_settled = 0;       // banners of this round delivered or failed
    quint64 m_round = 0;     // one per onHttpSuccessful
    quint64 m_loadSeq = 0;   // one per load
    bool m_loaded = false;
};
