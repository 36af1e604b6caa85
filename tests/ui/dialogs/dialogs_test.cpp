/*
 * Tests the program's dialog base class, the title-bar buttons, the message box, the input dialog
 * and the tip dialog under a real application object. A global environment creates appConfig in a
 * temporary folder and applies the theme once, so icons and texts resolve; sameIcon compares what
 * two icons show. TestDialog builds the usual layout of title bar over content. Static calls that
 * run exec() are driven with onNextModal, which must be armed before the call.
 */
#include "corekit/platform/qt/framelesshelper.h"
#include "modal.h"
#include "tempenv.h"
#include "ui/dialogs/basedialog.h"
#include "ui/dialogs/inputdialog.h"
#include "ui/dialogs/messagebox2.h"
#include "ui/dialogs/tipdialog.h"
#include "ui/dialogs/titlebarctrlwidget.h"
#include "utils/appconfig.h"
#include "utils/lmutil.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The themes' icons, so the window buttons' pictures can be compared.
struct Theme : ::testing::Environment {
    // Runs once before all tests. The MessageBox2 cases change appConfig's Lang, so it must exist,
    // and the icon checks are meaningless unless the theme applied.
    void SetUp() override
    {
        appConfig = new AppConfig((lmtest::makeTempDir() / "lumora.cfg").string());
        LmUtil::setThemeFolderForTesting(LM_BINARY_DIR "/bin/theme");
        ASSERT_TRUE(LmUtil::applyTheme());
    }
};
// Registering at static initialisation is enough for GoogleTest to run it, and GoogleTest deletes
// the environment.
const auto *const theme = ::testing::AddGlobalTestEnvironment(new Theme);

// Compares the pixels of both icons rendered at 16×16, so icons built from different sources
// compare by what they show.
bool sameIcon(const QIcon &icon, const char *resource)
{
    return icon.pixmap(16, 16).toImage() == QIcon(resource).pixmap(16, 16).toImage();
}

// A dialog made the way every dialog of the program is: a title-bar widget above the content.
class TestDialog : public BaseDialog
{
public:
    // Passing build as false lets a test set flags such as closeDisabled before initTitleBar reads
    // them.
    explicit TestDialog(QWidget *parent, bool build = true) : BaseDialog(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // bar is created by its member initialiser before this body runs, and the layout takes
        // ownership of it.
        layout->addWidget(bar);
        layout->addWidget(new QLabel("content"), 1);
        setWindowTitle("Title");
        if (build)
            initTitleBar(bar);
    }
    // Counts calls so a test can see that a LanguageChange event reaches retranslateUi.
    void retranslateUi() override { ++retranslated; }
    QWidget *bar = new QWidget;
    int retranslated = 0;
};

TEST(BaseDialog, CentresOnItsParentsWindowAtTheFirstShowOnly)
{
    const struct {
        const char *name;
        QSize parent, dialog;
        QPoint expected;
    } cases[] = {
        {"smaller", {800, 600}, {200, 100}, {300, 250}},
        {"odd difference", {801, 601}, {200, 100}, {300, 250}},
        {"larger than the parent", {800, 600}, {1001, 701}, {-100, -50}},
    };
    // The expected offset is half the size difference, using integer division: (800−200)/2=300 and
    // (600−100)/2=250. The odd 801 gives 601/2=300. A larger dialog gives (800−1001)/2=−100 and
    // (600−701)/2=−50.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        host.setGeometry(QRect(QPoint(100, 50), c.parent));
        // The parent may be an inner widget, and the dialog still centres on that widget's window.
        QWidget inner(&host); // the parent may be any widget of the window
        TestDialog dialog(&inner);
        dialog.resize(c.dialog);
        dialog.show();
        // Relative to the parent window's position (its frame on this platform).
        EXPECT_EQ(dialog.pos() - host.pos(), c.expected);
        // The flag is cleared after the first show, so a later show keeps the position the dialog
        // was moved to.
        EXPECT_FALSE(dialog.centreOnFirstShow);
        dialog.hide();
        dialog.move(5, 5);
        dialog.show();
        EXPECT_EQ(dialog.pos(), QPoint(5, 5));
    }
    // Without a parent there is nothing to centre on: the position stays and the flag remains set.
    TestDialog orphan(nullptr);
    orphan.move(33, 44);
    orphan.show();
    EXPECT_EQ(orphan.pos(), QPoint(33, 44));
    EXPECT_TRUE(orphan.centreOnFirstShow);
}

TEST(BaseDialog, TitleBarShowsTheTitleAndOnlyTheCloseButton)
{
    TestDialog dialog(nullptr);
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint));
    dialog.setWindowTitle("Changed later");
    dialog.show();
    // The title label takes the window title at initTitleBar time, so setting the title later does
    // not change it.
    EXPECT_EQ(dialog.titleLabel()->text(), "Title");
    EXPECT_FALSE(dialog.titleBarCtrl->minButton()->isVisible());
    EXPECT_FALSE(dialog.titleBarCtrl->maxButton()->isVisible());
    EXPECT_TRUE(dialog.titleBarCtrl->closeButton()->isVisible());
    EXPECT_TRUE(dialog.titleBarCtrl->closeButton()->isEnabled());

    FramelessHelper *helper = dialog.framelessHelper;
    ASSERT_TRUE(helper);
    EXPECT_EQ(helper->resizeMargins(), QMargins(3, 3, 3, 3));
    // The helper takes a 3-pixel resize margin on each side and the bar widget's height as the
    // caption height.
    EXPECT_EQ(helper->titleBarHeight(), dialog.bar->height());
    const QList<QWidget *> excluded{dialog.titleIconLabel(), dialog.titleLabel(), dialog.titleBarCtrl,
                                    dialog.titleBarCtrl->closeButton(), dialog.titleBarCtrl->maxButton(),
                                    dialog.titleBarCtrl->minButton()};
    // The exclusion list, in this order, lets clicks on the icon, title and buttons reach those
    // widgets instead of dragging the window.
    EXPECT_EQ(helper->excludeItems(), excluded);
    // The free part of the bar moves the dialog; the title text does not.
    dialog.resize(400, 200);
    QLabel *title = dialog.titleLabel();
    const QPoint onTitle = title->mapTo(&dialog, title->rect().center());
    EXPECT_EQ(helper->hitTest(onTitle), FramelessHelper::Area::Client);
    // One title width to the right of the title's centre lands on the free bar, which counts as
    // caption.
    EXPECT_EQ(helper->hitTest(onTitle + QPoint(title->width(), 0)), FramelessHelper::Area::Caption);

    // The close button rejects.
    QTest::mouseClick(dialog.titleBarCtrl->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// closeDisabled must be set before initTitleBar. A disabled close button keeps its normal icon on
// Enter, while an enabled one switches to the hover icon and back on Leave.
TEST(BaseDialog, DisabledCloseButtonKeepsItsNormalIcon)
{
    TestDialog dialog(nullptr, false);
    dialog.closeDisabled = true;
    dialog.initTitleBar(dialog.bar);
    QToolButton *close = dialog.titleBarCtrl->closeButton();
    EXPECT_FALSE(close->isEnabled());
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(close, &enter);
    EXPECT_TRUE(sameIcon(close->icon(), ":/icon/ic_close.svg"));

    TestDialog enabled(nullptr);
    QToolButton *close2 = enabled.titleBarCtrl->closeButton();
    QApplication::sendEvent(close2, &enter);
    EXPECT_TRUE(sameIcon(close2->icon(), ":/icon/ic_close_hover.svg"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(close2, &leave);
    EXPECT_TRUE(sameIcon(close2->icon(), ":/icon/ic_close.svg"));
}

TEST(BaseDialog, EscapeRejectsUnlessIgnoredAndLanguageChangeRetranslates)
{
    // Escape hides the dialog unless ignoreEscape is set.
    for (const bool ignore : {false, true}) {
        TestDialog dialog(nullptr);
        dialog.ignoreEscape = ignore;
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(dialog.isVisible(), ignore);
    }
    TestDialog dialog(nullptr);
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(&dialog, &change);
    EXPECT_EQ(dialog.retranslated, 1);
}

// Each TitleBarCtrlWidget acts only on its own window. Maximise toggles that window and swaps its
// own tooltip and icon, and window b's button is left unchanged.
TEST(TitleBarCtrlWidget, ButtonsActOnTheirOwnWindowAndFollowItsState)
{
    QWidget a, b;
    auto *ctrlA = new TitleBarCtrlWidget(&a);
    auto *ctrlB = new TitleBarCtrlWidget(&b);
    a.show();
    b.show();
    EXPECT_EQ(ctrlA->size().height(), 40);
    EXPECT_EQ(ctrlA->maxButton()->toolTip(), "最大化");

    QTest::mouseClick(ctrlA->maxButton(), Qt::LeftButton);
    EXPECT_TRUE(a.isMaximized());
    EXPECT_EQ(ctrlA->maxButton()->toolTip(), "恢复");
    EXPECT_TRUE(sameIcon(ctrlA->maxButton()->icon(), ":/icon/ic_restore.svg"));
    EXPECT_EQ(ctrlB->maxButton()->toolTip(), "最大化");
    EXPECT_TRUE(sameIcon(ctrlB->maxButton()->icon(), ":/icon/ic_max.svg"));

    QTest::mouseClick(ctrlA->maxButton(), Qt::LeftButton);
    EXPECT_FALSE(a.isMaximized());
    EXPECT_EQ(ctrlA->maxButton()->toolTip(), "最大化");

    QTest::mouseClick(ctrlB->minButton(), Qt::LeftButton);
    EXPECT_TRUE(b.isMinimized());
    QTest::mouseClick(ctrlA->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(a.isVisible());
}

// The buttons of a set-up message box: (standard button, text) in order, and the default one.
struct Buttons {
    std::vector<std::pair<QMessageBox::StandardButton, QString>> list;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Collects each button's standard value and text, sorted by standard-button value, along with the
// default button.
Buttons buttonsOf(QMessageBox *box)
{
    Buttons out;
    auto *buttonBox = box->findChild<QDialogButtonBox *>();
    // The box lays its buttons out by platform order; the order of adding is the order of flags.
    QList<QAbstractButton *> buttons = box->buttons();
    std::sort(buttons.begin(), buttons.end(), [box](QAbstractButton *l, QAbstractButton *r) {
        return box->standardButton(l) < box->standardButton(r);
    });
    for (QAbstractButton *b : buttons)
        out.list.emplace_back(box->standardButton(b), b->text());
    if (box->defaultButton())
        out.defaultButton = box->standardButton(box->defaultButton());
    // EXPECT rather than ASSERT, since ASSERT works only in functions returning void.
    EXPECT_TRUE(buttonBox);
    return out;
}

// Lang 0 and 3 give Chinese texts and 2 gives English. An explicit default wins. Otherwise the
// first accept-role button in flag order becomes the default, and Yes/No leaves no default.
TEST(MessageBox2, ButtonsTextsAndDefaultFollowTheRule)
{
    using B = QMessageBox;
    const struct {
        const char *name;
        int lang;
        B::StandardButtons buttons;
        B::StandardButton defaultButton;
        std::vector<std::pair<B::StandardButton, QString>> expected;
        B::StandardButton expectedDefault;
    } cases[] = {
        {"confirmation", 0, B::Ok, B::Cancel, {{B::Ok, "确定"}, {B::Cancel, "取消"}}, B::Cancel},
        {"confirmation in English", 2, B::Ok, B::Cancel, {{B::Ok, "OK"}, {B::Cancel, "Cancel"}}, B::Cancel},
        {"Lang 3 is Chinese", 3, B::Ok, B::NoButton, {{B::Ok, "确定"}}, B::Ok},
        {"first accept button", 1, B::Ok | B::Cancel, B::NoButton, {{B::Ok, "确定"}, {B::Cancel, "取消"}}, B::Ok},
        {"retry accepts", 1, B::Retry | B::Cancel, B::NoButton, {{B::Retry, "重试"}, {B::Cancel, "取消"}}, B::Retry},
        {"no accept button", 1, B::Yes | B::No, B::NoButton, {{B::Yes, "是"}, {B::No, "否"}}, B::NoButton},
        {"help keeps its text", 2, B::Ok | B::Help, B::NoButton, {{B::Ok, "OK"}, {B::Help, "Help"}}, B::Ok},
        {"all texted", 1, B::Save | B::Abort | B::Ignore | B::Close | B::Discard | B::Apply | B::Reset | B::RestoreDefaults,
         B::NoButton,
         {{B::Save, "保存"}, {B::Abort, "中止"}, {B::Ignore, "忽略"}, {B::Close, "关闭"}, {B::Discard, "丢弃"},
          {B::Apply, "应用"}, {B::Reset, "重置"}, {B::RestoreDefaults, "恢复默认"}},
         B::Save},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // setUp reads Lang from appConfig; it is reset to 0 after the loop so later tests see the
        // default.
        appConfig->Lang = c.lang;
        MessageBox2 dialog(nullptr);
        QMessageBox *box = dialog.setUp("提示", "text", B::Warning, c.buttons, c.defaultButton);
        const Buttons got = buttonsOf(box);
        EXPECT_EQ(got.list, c.expected);
        EXPECT_EQ(got.defaultButton, c.expectedDefault);
        EXPECT_EQ(dialog.windowTitle(), "提示");
        EXPECT_EQ(dialog.titleLabel()->text(), "提示");
        // The box is embedded in the frameless dialog rather than a window of its own. No button
        // is auto-default, so Enter reaches only the set default.
        EXPECT_FALSE(box->isWindow());
        for (QAbstractButton *b : box->buttons())
            EXPECT_FALSE(static_cast<QPushButton *>(b)->autoDefault());
    }
    appConfig->Lang = 0;
}

TEST(MessageBox2, AnswerIsThePressedButtonNoButtonWhenClosed)
{
    using B = QMessageBox;
    { // Enter presses the default button.
        MessageBox2 dialog(nullptr);
        dialog.setUp("提示", "sure?", B::Warning, B::Ok, B::Cancel);
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
        // Enter presses the default button, Cancel here.
        EXPECT_EQ(dialog.result(dialog.QDialog::result()), B::Cancel);
    }
    { // Closed from the title bar.
        MessageBox2 dialog(nullptr);
        dialog.setUp("提示", "sure?", B::Warning, B::Ok, B::Cancel);
        dialog.show();
        QTest::mouseClick(dialog.titleBarCtrl->closeButton(), Qt::LeftButton);
        // Closing from the title bar answers NoButton, while result(-1) maps to Cancel.
        EXPECT_EQ(dialog.result(dialog.QDialog::result()), B::NoButton);
        EXPECT_EQ(dialog.result(-1), B::Cancel);
    }
    // The whole call, over a parent: the dialog is centred on it and answers the click.
    QWidget parent;
    parent.setGeometry(0, 0, 1000, 800);
    parent.show();
    QRect seen;
    lmtest::onNextModal([&](QDialog *d) {
        seen = d->geometry();
        auto *box = d->findChild<QMessageBox *>();
        QTest::mouseClick(box->button(B::Ok), Qt::LeftButton);
    });
    EXPECT_EQ(MessageBox2::showMessage(&parent, "提示", "sure?", B::Warning, B::Ok, B::Cancel), B::Ok);
    // The parent is 1000 wide at x 0. QRect::center uses a right edge of left+width−1, so a
    // centred dialog reports 499; y allows 1 pixel for an odd height.
    EXPECT_EQ(seen.center().x(), 499);
    EXPECT_NEAR(seen.center().y(), 399, 1);
}

// getText returns the typed text as is, spaces included, and "" for cancel, Escape or an emptied
// field. The old text starts selected, so typing replaces it. An empty title falls back to the
// default title.
TEST(InputDialog, TextModeAnswersTheTypedTextOrNothing)
{
    const struct {
        const char *name;
        std::function<void(QDialog *)> action;
        QString expected;
    } cases[] = {
        {"typed over the selection",
         [](QDialog *d) {
             auto *edit = d->findChild<QLineEdit *>();
             EXPECT_EQ(edit->selectedText(), "old");
             QTest::keyClicks(edit, " new ");
             d->findChild<QPushButton *>("btnOk")->click();
         },
         " new "},
        {"cancelled", [](QDialog *d) { d->findChild<QPushButton *>("btnCancel")->click(); }, ""},
        {"escape", [](QDialog *d) { QTest::keyClick(d, Qt::Key_Escape); }, ""},
        {"emptied and accepted",
         [](QDialog *d) {
             d->findChild<QLineEdit *>()->clear();
             d->accept();
         },
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString title;
        lmtest::onNextModal([&](QDialog *d) {
            title = static_cast<BaseDialog *>(d)->titleLabel()->text();
            c.action(d);
        });
        EXPECT_EQ(InputDialog::getText(nullptr, "", "id", "old"), c.expected);
        EXPECT_EQ(title, "提示");
    }
}

// Each setItems call replaces the previous list and tip. The first row is preselected, so
// accepting without a choice gives row 0.
TEST(InputDialog, ListModePreselectsTheFirstItem)
{
    InputDialog dialog("选择", nullptr);
    dialog.setItems("a", {"x", "y"});
    dialog.setItems("pick", {"only"});
    EXPECT_EQ(dialog.listWidget()->count(), 1);
    EXPECT_EQ(dialog.findChild<QLabel *>("lblTip")->text(), "pick");
    lmtest::onNextModal([](QDialog *d) { d->findChild<QPushButton *>("btnOk")->click(); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.currentRow(), 0);
    EXPECT_EQ(dialog.titleLabel()->text(), "选择");
}

// The box starts unticked, and showTip answers its state whether the dialog closes by its button
// or from the title bar.
TEST(TipDialog, BoxStateIsAnsweredHoweverTheDialogCloses)
{
    const struct {
        const char *name;
        bool tick;
        bool viaTitleBar;
    } cases[] = {{"closed by the button", true, false}, {"closed from the title bar", true, true},
                 {"left unticked", false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString message;
        lmtest::onNextModal([&](QDialog *d) {
            auto *tip = static_cast<TipDialog *>(d);
            message = tip->findChild<QLabel *>("lblMessage")->text();
            EXPECT_FALSE(tip->noMoreTips());
            if (c.tick)
                tip->findChild<QCheckBox *>("cbNoTip")->click();
            if (c.viaTitleBar)
                QTest::mouseClick(tip->titleBarCtrl->closeButton(), Qt::LeftButton);
            else
                tip->findChild<QPushButton *>("btnClose1")->click();
        });
        EXPECT_EQ(TipDialog::showTip(nullptr, "提示", "hint"), c.tick);
        EXPECT_EQ(message, "hint");
    }
}

} // namespace
