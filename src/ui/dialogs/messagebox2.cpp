/*
 * Shows a QMessageBox as a child widget of a frameless dialog. setUp builds everything: the title
 * bar, the box, its buttons with fixed texts, and a text broken to fit the screen. showMessage
 * then runs exec, and result turns that run into a standard button. Any button click accepts the
 * dialog, so the clicked button is read back from the box afterwards.
 */
#include "ui/dialogs/messagebox2.h"

#include "ui_messagebox2.h"
#include "ui/widgets/plaintext.h"
#include "utils/appconfig.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <limits>

MessageBox2::MessageBox2(QWidget *parent) : BaseDialog(parent), ui(new Ui::MessageBox)
{
    ui->setupUi(this);
}

MessageBox2::~MessageBox2()
{
    delete ui;
}

void MessageBox2::retranslateUi()
{
    setWindowTitle(QCoreApplication::translate("MessageBox", "MessageBox"));
}

QString MessageBox2::buttonText(bool chinese, QMessageBox::StandardButton button)
{
    struct Text {
        QMessageBox::StandardButton button;
        const char *zh;
        const char *en;
    };
    static const Text texts[] = {
        {QMessageBox::Ok, "确定", "OK"},
        {QMessageBox::Save, "保存", "Save"},
        {QMessageBox::Yes, "是", "Yes"},
        {QMessageBox::No, "否", "No"},
        {QMessageBox::Abort, "中止", "Abort"},
        {QMessageBox::Retry, "重试", "Retry"},
        {QMessageBox::Ignore, "忽略", "Ignore"},
        {QMessageBox::Close, "关闭", "Close"},
        {QMessageBox::Cancel, "取消", "Cancel"},
        {QMessageBox::Discard, "丢弃", "Discard"},
        {QMessageBox::Apply, "应用", "Apply"},
        {QMessageBox::Reset, "重置", "Reset"},
        {QMessageBox::RestoreDefaults, "恢复默认", "Restore Defaults"},
    };
    // Scans the 13 entries in turn. A button missing from the table answers an empty string, and
    // setUp then keeps the toolkit's own text.
    for (const Text &t : texts)
        if (t.button == button)
            return QString::fromUtf8(chinese ? t.zh : t.en);
    return {};
}

QMessageBox *MessageBox2::setUp(const QString &title, const QString &text, QMessageBox::Icon icon,
                                QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    setWindowTitle(title);
    initTitleBar(ui->wigTitleBar);

    // Made without buttons, so that the loop below can add them in a fixed order with the
    // program's texts.
    m_box = new QMessageBox(icon, title, text, QMessageBox::NoButton, this);
    m_box->setTextFormat(Qt::PlainText); // the text may name a game or an emulator
    fitToScreen(text);
    // A plain child widget inside this dialog, not a window of its own.
    m_box->setWindowFlags(Qt::MSWindowsFixedSizeDialogHint);
    auto *buttonBox = m_box->findChild<QDialogButtonBox *>();

    // Chinese unless a configuration exists and its Lang is 2, so a missing configuration also
    // gives Chinese.
    const bool chinese = !(appConfig && appConfig->Lang == 2);
    const QMessageBox::StandardButtons wanted = buttons | defaultButton;
    // Walks each standard-button bit from Ok up to RestoreDefaults and adds the wanted ones in bit
    // order. OR-ing in defaultButton makes sure the default is among them. The first match wins
    // the default: the given defaultButton, or, without one, the first AcceptRole button. For
    // example, Ok|Cancel makes Ok the default, since Ok's bit comes first.
    for (uint b = QMessageBox::Ok; b <= QMessageBox::RestoreDefaults; b <<= 1) {
        const auto button = static_cast<QMessageBox::StandardButton>(b);
        if (!wanted.testFlag(button))
            continue;
        QPushButton *pb = m_box->addButton(button);
        const QString label = buttonText(chinese, button);
        if (!label.isEmpty())
            pb->setText(label);
        // Keeps focus moving between buttons from also moving the default.
        pb->setAutoDefault(false);
        if (m_box->defaultButton())
            continue;
        if (defaultButton != QMessageBox::NoButton) {
            if (button == defaultButton)
                m_box->setDefaultButton(pb);
        } else if (buttonBox && buttonBox->buttonRole(pb) == QDialogButtonBox::AcceptRole) {
            m_box->setDefaultButton(pb);
        }
    }
    // Any button ends exec through accept; result then asks the box which button was clicked.
    connect(m_box, &QMessageBox::buttonClicked, this, &QDialog::accept);
    ui->centralWidget->layout()->addWidget(m_box);
    return m_box;
}

void MessageBox2::fitToScreen(const QString &text)
{
    // A name of any length: the text breaks inside the box's width (inside a long word, too) and
    // takes at most half the screen's height, the rest cut with "…" (the whole text in the tool tip).
    auto *label = m_box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    const QScreen *screen = this->screen();
    if (!label || !screen)
        return;
    // Polished first so that the font metrics follow the style sheet.
    label->ensurePolished();
    const QRect area = screen->availableGeometry();
    // The box is at most half the screen or kTextWidth wide (the toolkit's rule, which would wrap
    // the text again, at word boundaries only, if its lines left no room for the icon beside it).
    const QString probe = QStringLiteral("M");
    // Uses a one-letter text with wrapping off. The layout's minimum width minus that letter's
    // width is the room taken beside the text.
    m_box->setText(probe);
    label->setWordWrap(false);
    const int beside = m_box->layout()->totalMinimumSize().width() - label->fontMetrics().horizontalAdvance(probe);
    // Never narrower than eight average characters. For example, a 1920-pixel screen gives
    // min(960, 500) = 500; with 60 pixels beside, the text gets 440.
    const int width = std::max(label->fontMetrics().averageCharWidth() * 8,
                               std::min(area.width() / 2, kTextWidth) - beside);
    const QString shown = wrappedText(text, label->font(), QSize(width, area.height() / 2));
    m_box->setText(shown);
    // Lays the text out again with unbounded height. A different result means the half-screen
    // limit cut the text.
    if (shown != wrappedText(text, label->font(), QSize(width, std::numeric_limits<int>::max())))
        label->setToolTip(plainToolTip(text));
}

QMessageBox::StandardButton MessageBox2::result(int execResult) const
{
    // An exec result of -1 answers Cancel. Otherwise the answer is the box's clicked button, or
    // NoButton when none was clicked.
    if (execResult == -1)
        return QMessageBox::Cancel;
    return m_box ? m_box->standardButton(m_box->clickedButton()) : QMessageBox::NoButton;
}

QMessageBox::StandardButton MessageBox2::showMessage(QWidget *parent, const QString &title, const QString &text,
                                                     QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton)
{
    MessageBox2 dialog(parent);
    dialog.setUp(title, text, icon, buttons, defaultButton);
    const int code = dialog.exec();
    return dialog.result(code);
}

void MessageBox2::showEvent(QShowEvent *event)
{
    if (m_firstShow) {
        m_firstShow = false;
        adjustSize();
    }
    BaseDialog::showEvent(event);
}
