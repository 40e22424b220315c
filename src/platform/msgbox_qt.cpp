/*
 * Turns a message-box request into a Qt box and the button pressed back into a MsgAnswer. Once
 * installed as the backend, ShowScreenMessageBox passes the request to the user-interface thread,
 * where ShowOnUiThread builds the box, enters it in openBoxes and waits in the box's own event
 * loop. The query and press routines are meant to run on that same thread while the loop is
 * turning; they find their box through InnermostBox, so with nested boxes they see the newest one.
 */
#include "platform/msgbox_qt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QString>

#include <algorithm>
#include <cassert>
#include <vector>

#include "platform/application.h"

namespace platform {

namespace {

// The boxes now open, innermost last (boxes can nest: a box shown while
// another one waits).  Boxes are widgets, so only the user-interface thread
// touches this list; every use checks so in a debug build.
std::vector<QPointer<QMessageBox>> openBoxes;

// Ties a Qt button to the answer it stands for, so results are matched by button and never by the
// translated caption.
struct ButtonSpec {
    QMessageBox::StandardButton button;
    MsgAnswer answer;
};

// The order of each list matters: a request's defaultButton counts along it. For YesNoCancel,
// defaultButton 2 becomes index 1, which is No. The list is never empty, even for a value outside
// the enum, so index 0 can always be used as a fallback.
std::vector<ButtonSpec> ButtonsOf(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok: return {{QMessageBox::Ok, MsgAnswer::Ok}};
    case MsgButtons::OkCancel: return {{QMessageBox::Ok, MsgAnswer::Ok}, {QMessageBox::Cancel, MsgAnswer::Cancel}};
    case MsgButtons::YesNo: return {{QMessageBox::Yes, MsgAnswer::Yes}, {QMessageBox::No, MsgAnswer::No}};
    case MsgButtons::YesNoCancel:
        return {{QMessageBox::Yes, MsgAnswer::Yes}, {QMessageBox::No, MsgAnswer::No},
                {QMessageBox::Cancel, MsgAnswer::Cancel}};
    case MsgButtons::RetryCancel:
        return {{QMessageBox::Retry, MsgAnswer::Retry}, {QMessageBox::Cancel, MsgAnswer::Cancel}};
    case MsgButtons::AbortRetryIgnore:
        return {{QMessageBox::Abort, MsgAnswer::Abort}, {QMessageBox::Retry, MsgAnswer::Retry},
                {QMessageBox::Ignore, MsgAnswer::Ignore}};
    }
    return {{QMessageBox::Ok, MsgAnswer::Ok}};
}

// The standard buttons in the program's language.
QString ButtonCaption(QMessageBox::StandardButton button, int language)
{
    const bool russian = language == 1;
    switch (button) {
    case QMessageBox::Ok: return russian ? QStringLiteral("ОК") : QStringLiteral("OK");
    case QMessageBox::Cancel: return russian ? QStringLiteral("Отмена") : QStringLiteral("Cancel");
    case QMessageBox::Yes: return russian ? QStringLiteral("Да") : QStringLiteral("Yes");
    case QMessageBox::No: return russian ? QStringLiteral("Нет") : QStringLiteral("No");
    case QMessageBox::Retry: return russian ? QStringLiteral("Повтор") : QStringLiteral("Retry");
    case QMessageBox::Abort: return russian ? QStringLiteral("Прервать") : QStringLiteral("Abort");
    case QMessageBox::Ignore: return russian ? QStringLiteral("Пропустить") : QStringLiteral("Ignore");
    default: return QString();
    }
}

QMessageBox::Icon IconOf(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::None: return QMessageBox::NoIcon;
    case MsgIcon::Stop: return QMessageBox::Critical;
    case MsgIcon::Exclamation: return QMessageBox::Warning;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Information: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// "\r" (and "\r\n") is a line break.
QString BoxText(const std::string& text)
{
    QString result = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // The pair must be replaced before the single "\r". In the other order "a\r\nb" would become
    // "a\n\nb", with an empty line between.
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

// The answer when the box is closed without a button: Cancel where there is
// one, else the only or the default button.
MsgAnswer EscapeAnswer(const std::vector<ButtonSpec>& choices, int defaultIndex)
{
    // Cancel wins whatever the default is: YesNoCancel with defaultIndex 0 still gives Cancel.
    // YesNo with defaultIndex 1 has no Cancel and two choices, so it reaches the last line and
    // gives No.
    for (const ButtonSpec& choice : choices)
        if (choice.answer == MsgAnswer::Cancel)
            return choice.answer;
    if (choices.size() == 1)
        return choices.front().answer;
    return choices[static_cast<std::size_t>(defaultIndex)].answer;
}

MsgAnswer ShowOnUiThread(const MessageBoxRequest& request)
{
    const std::vector<ButtonSpec> choices = ButtonsOf(request.buttons);
    // From the 1-based position to a 0-based index. A position outside the list falls back to the
    // first button: 3 on a YesNo box gives index 2, which is not below the size 2, so Yes becomes
    // the default.
    int defaultIndex = request.defaultButton - 1;
    if (defaultIndex < 0 || defaultIndex >= static_cast<int>(choices.size()))
        defaultIndex = 0;

    QWidget* parent = QApplication::activeWindow();
    QMessageBox box(parent);
    box.setWindowTitle(BoxText(request.caption));
    box.setText(BoxText(request.text));
    // Without this Qt guesses the format, and a text that looks like markup would be drawn as rich
    // text instead of being shown literally.
    box.setTextFormat(Qt::PlainText);
    box.setIcon(IconOf(request.icon));
    QMessageBox::StandardButtons buttons;
    for (const ButtonSpec& choice : choices)
        buttons |= choice.button;
    // The buttons must exist before the steps below: button() finds nothing for a standard button
    // that has not been added, and the captions, the default and the escape button all refer to
    // added ones.
    box.setStandardButtons(buttons);
    const int language = GetMessageBoxLanguage();
    for (const ButtonSpec& choice : choices)
        if (QAbstractButton* button = box.button(choice.button))
            button->setText(ButtonCaption(choice.button, language));
    box.setDefaultButton(choices[static_cast<std::size_t>(defaultIndex)].button);
    box.setEscapeButton(static_cast<QAbstractButton*>(nullptr));
    // Escape and the window's close control then act as Cancel, or as the only button of a
    // one-button box.
    for (const ButtonSpec& choice : choices)
        if (choice.answer == MsgAnswer::Cancel || choices.size() == 1)
            box.setEscapeButton(choice.button);

    // The box sizes itself to its text and buttons alone; a long caption
    // (up to 80 characters) would be cut in the title bar.  A spacer across
    // the bottom row keeps the box as wide as the caption needs, within the
    // screen.
    int captionWidth = MessageBoxCaptionWidth(request.caption);
    // Leaves 40 pixels of the free screen width unused: on a screen with 1920 available, the
    // caption can widen the box to 1880 at most.
    if (const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen())
        captionWidth = std::min(captionWidth, screen->availableGeometry().width() - 40);
    // The spacer goes into a new row below the existing ones and spans all columns. Its height is
    // 0, so it only sets a minimum width. The layout takes ownership of it. Should the box's
    // layout not be a grid, the cast gives null and the box keeps its own width.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                      1, grid->columnCount());

    assert(IsUiThread());
    // The entry has to be there before exec, because the query routines run from inside its event
    // loop. A box opened in that loop finishes its own exec first, so entries leave in reverse
    // order of opening.
    openBoxes.emplace_back(&box);
    const int pressed = box.exec();
    openBoxes.pop_back();
    // For a standard button exec returns the button's own value; a result that matches no choice
    // goes to EscapeAnswer.
    for (const ButtonSpec& choice : choices)
        if (pressed == choice.button)
            return choice.answer;
    return EscapeAnswer(choices, defaultIndex);
}

// Drops trailing entries whose box has already been destroyed, then gives the newest one left, or
// null. The box lives on the stack of ShowOnUiThread, so the pointer must not be kept past the
// current use.
QMessageBox* InnermostBox()
{
    assert(IsUiThread());
    while (!openBoxes.empty() && openBoxes.back().isNull())
        openBoxes.pop_back();
    return openBoxes.empty() ? nullptr : openBoxes.back().data();
}

}  // namespace

MsgAnswer ShowScreenMessageBox(const MessageBoxRequest& request)
{
    // A widget cannot be created without an application object, so the call answers Ok at once,
    // whatever the buttons are.
    if (QApplication::instance() == nullptr)
        return MsgAnswer::Ok;
    MsgAnswer answer = MsgAnswer::Ok;
    RunOnUiThread([&] { answer = ShowOnUiThread(request); });
    return answer;
}

int MessageBoxCaptionWidth(const std::string& caption)
{
    // Window managers draw titles in a bold face of about the application
    // font's size; the icon and the close, minimise and maximise buttons take
    // some 150 pixels of the bar beside it.
    constexpr int titleBarFurniture = 150;
    QFont font = QApplication::font();
    font.setBold(true);
    // BoxText makes the measured string the same one the title gets. A caption 400 pixels wide in
    // the bold font gives 550.
    return QFontMetrics(font).horizontalAdvance(BoxText(caption)) + titleBarFurniture;
}

// A hook set through SetMessageBoxHook still comes first, as ShowMessageBox asks the backend only
// when there is no hook.
void InstallScreenMessageBoxes()
{
    SetMessageBoxBackend(&ShowScreenMessageBox);
}

bool OpenScreenMessageBox(std::string& text, std::string& caption)
{
    QMessageBox* box = InnermostBox();
    if (box == nullptr)
        return false;
    // This is the converted text: a "\r" in the request comes back as "\n", so compare with that
    // in mind. Both outputs stay untouched when no box is open.
    text = box->text().toStdString();
    caption = box->windowTitle().toStdString();
    return true;
}

namespace {
// The reverse of the pairs in ButtonsOf; a button added there needs a case here too, or the
// default and press routines will not recognise it. On false the answer is left unchanged.
bool AnswerOf(QMessageBox::StandardButton standard, MsgAnswer& answer)
{
    switch (standard) {
    case QMessageBox::Ok: answer = MsgAnswer::Ok; return true;
    case QMessageBox::Cancel: answer = MsgAnswer::Cancel; return true;
    case QMessageBox::Yes: answer = MsgAnswer::Yes; return true;
    case QMessageBox::No: answer = MsgAnswer::No; return true;
    case QMessageBox::Retry: answer = MsgAnswer::Retry; return true;
    case QMessageBox::Abort: answer = MsgAnswer::Abort; return true;
    case QMessageBox::Ignore: answer = MsgAnswer::Ignore; return true;
    default: return false;
    }
}
}  // namespace

bool ScreenMessageBoxDefault(MsgAnswer& answer)
{
    QMessageBox* box = InnermostBox();
    if (box == nullptr || box->defaultButton() == nullptr)
        return false;
    return AnswerOf(box->standardButton(box->defaultButton()), answer);
}

bool ScreenMessageBoxButtons(std::vector<std::string>& captions)
{
    QMessageBox* box = InnermostBox();
    if (box == nullptr)
        return false;
    std::vector<QAbstractButton*> buttons;
    for (QAbstractButton* button : box->buttons())
        buttons.push_back(button);
    // Qt arranges buttons by the conventions of the platform, not in the order of ButtonsOf, so
    // the horizontal position decides the order from left to right.
    std::sort(buttons.begin(), buttons.end(),
              [](const QAbstractButton* a, const QAbstractButton* b) { return a->x() < b->x(); });
    captions.clear();
    for (const QAbstractButton* button : buttons)
        captions.push_back(button->text().toStdString());
    return true;
}

bool ScreenMessageBoxWidth(int& pixels)
{
    QMessageBox* box = InnermostBox();
    if (box == nullptr)
        return false;
    pixels = box->width();
    return true;
}

bool ScreenMessageBoxHeight(int& pixels, int& screenPixels)
{
    QMessageBox* box = InnermostBox();
    if (box == nullptr)
        return false;
    pixels = box->height();
    const QScreen* screen = box->screen() != nullptr ? box->screen() : QGuiApplication::primaryScreen();
    // With no screen at all the height is reported as 0, and the call still succeeds.
    screenPixels = screen != nullptr ? screen->availableGeometry().height() : 0;
    return true;
}

bool PressScreenMessageBoxButton(MsgAnswer answer)
{
    QMessageBox* box = InnermostBox();
    if (box == nullptr)
        return false;
    // Matches by answer, so it works in either caption language. The click ends the box's event
    // loop, but exec returns only after control is back there; until then the box is still listed
    // in openBoxes.
    for (QAbstractButton* button : box->buttons()) {
        MsgAnswer buttonAnswer;
        if (AnswerOf(box->standardButton(button), buttonAnswer) && buttonAnswer == answer) {
            button->click();
            return true;
        }
    }
    return false;
}

}  // namespace platform
