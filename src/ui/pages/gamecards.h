#pragma once
// The kinds of game card (see AbstractItem), each with its own form:
//   GameItem     272 x 216  catalogue, big mode; featured hot and recommended lists
//   GameItem2    280 x 95   catalogue, small mode; its button shows on hover unless a task runs
//   MyGameItem   268 x 212-220  library, big mode; remove, open folder, rename
//   MyGameItem2  280 x 95   library, small mode; the file actions show on hover
//   NewItem      272 x 68   featured new list, with a star rating
//   RankItem     92 high    featured week and month lists, no button
//   WeekItem     156 x 208  no button
// A portal game's library card has no rename. GUI thread only.

#include "ui/pages/abstractitem.h"
#include "ui/widgets/qprogressbutton.h"

namespace Ui {
class GameItem;
class GameItem2;
class MyGameItem;
class MyGameItem2;
class NewItem;
class RankItem;
class WeekItem;
} // namespace Ui

class QtStarRating;

class GameItem : public AbstractItem
{
    Q_OBJECT
public:
    explicit GameItem(QWidget *parent = nullptr);
    ~GameItem() override;
    QLabel *nameLabel() const override;
    QtFcLabel *coverLabel() const override;
    QtFcLabel *tagLabel() const override;

private:
    Ui::GameItem *ui;
};

class GameItem2 : public AbstractItem
{
    Q_OBJECT
public:
    explicit GameItem2(QWidget *parent = nullptr);
    ~GameItem2() override;
    QLabel *nameLabel() const override;
    QtFcLabel *coverLabel() const override;
    QtFcLabel *tagLabel() const override;

public slots:
    // Get and launch show the button only while the mouse is over it; any other state always.
    void onStateChanged(QProgressButton::State state);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Ui::GameItem2 *ui;
};

class MyGameItem : public AbstractItem
{
    Q_OBJECT
public:
    explicit MyGameItem(QWidget *parent = nullptr);
    ~MyGameItem() override;
    void setDbGame(const db::Game &game) override;
    QLabel *nameLabel() const override;
    QtFcLabel *coverLabel() const override;
    QtFcLabel *tagLabel() const override;

public slots:
    void on_btnRemove_clicked();
    void on_btnOpen_clicked();
    void on_btnRename_clicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    Ui::MyGameItem *ui;
};

class MyGameItem2 : public AbstractItem
{
    Q_OBJECT
public:
    explicit MyGameItem2(QWidget *parent = nullptr);
    ~MyGameItem2() override;
    void setDbGame(const db::Game &game) override;
    QLabel *nameLabel() const override;
    QtFcLabel *coverLabel() const override;
    QtFcLabel *tagLabel() const override;
    bool renamable() const { return m_renamable; }

public slots:
    void on_btnRemove_clicked();
    void on_btnOpen_clicked();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Ui::MyGameItem2 *ui;
    bool m_renamable = true;
};

class NewItem : public AbstractItem
{
    Q_OBJECT
public:
    explicit NewItem(QWidget *parent = nullptr);
    ~NewItem() override;
    QLabel *nameLabel() const override;
    QtFcLabel *coverLabel() const override;
    QtFcLabel *tagLabel() const override;
    QtStarRating *rating() const;
    // Whole stars; the widget repaints only when the value changes.
    void setRating(int stars);

private:
    Ui::NewItem *ui;
};

class RankItem : public AbstractItem
{
    Q_OBJECT
public:
    explicit RankItem(QWidget *parent = nullptr);
    ~RankItem() override;
    QLabel *nameLabel() const override;
    QtFcLabel *coverLabel() const override;
    QtFcLabel *tagLabel() const override;

private:
    Ui::RankItem *ui;
};

class WeekItem : public AbstractItem
{
    Q_OBJECT
public:
    explicit WeekItem(QWidget *parent = nullptr);
    ~WeekItem() override;
    QLabel *nameLabel() const override;
    QtFcLabel *coverLabel() const override;
    QtFcLabel *tagLabel() const override;

private:
    Ui::WeekItem *ui;
};
