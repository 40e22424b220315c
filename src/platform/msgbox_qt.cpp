#include "platform/msgbox_qt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <vector>

#include "platform/application.h"

namespace platform {

namespace {

// The boxes now open, innermost last (boxes can nest: a box shown while
// another one waits).  User-interface thread only.
std::vector<QPointer<QMessageBox>> openBoxes;

struct ButtonSpec {
    QMessageBox::StandardButton button;
    MsgAnswer answer;
};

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
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

// The answer when the box is closed without a button: Cancel where there is
// one, else the only or the default button.
MsgAnswer EscapeAnswer(const std::vector<ButtonSpec>& choices, int defaultIndex)
{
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
    int defaultIndex = request.defaultButton - 1;
    if (defaultIndex < 0 || defaultIndex >= static_cast<int>(choices.size()))
        defaultIndex = 0;

    QWidget* parent = QApplication::activeWindow();
    QMessageBox box(parent);
    box.setWindowTitle(BoxText(request.caption));
    box.setText(BoxText(request.text));
    box.setTextFormat(Qt::PlainText);
    box.setIcon(IconOf(request.icon));
    QMessageBox::StandardButtons buttons;
    for (const ButtonSpec& choice : choices)
        buttons |= choice.button;
    box.setStandardButtons(buttons);
    box.setDefaultButton(choices[static_cast<std::size_t>(defaultIndex)].button);
    box.setEscapeButton(static_cast<QAbstractButton*>(nullptr));
    for (const ButtonSpec& choice : choices)
        if (choice.answer == MsgAnswer::Cancel || choices.size() == 1)
            box.setEscapeButton(choice.button);

    openBoxes.emplace_back(&box);
    const int pressed = box.exec();
    openBoxes.pop_back();
    for (const ButtonSpec& choice : choices)
        if (pressed == choice.button)
            return choice.answer;
    return EscapeAnswer(choices, defaultIndex);
}

QMessageBox* InnermostBox()
{
    while (!openBoxes.empty() && openBoxes.back().isNull())
        openBoxes.pop_back();
    return openBoxes.empty() ? nullptr : openBoxes.back().data();
}

}  // namespace

MsgAnswer ShowScreenMessageBox(const MessageBoxRequest& request)
{
    if (QApplication::instance() == nullptr)
        return MsgAnswer::Ok;
    MsgAnswer answer = MsgAnswer::Ok;
    RunOnUiThread([&] { answer = ShowOnUiThread(request); });
    return answer;
}

void InstallScreenMessageBoxes()
{
    SetMessageBoxBackend(&ShowScreenMessageBox);
}

bool OpenScreenMessageBox(std::string& text, std::string& caption)
{
    QMessageBox* box = InnermostBox();
    if (box == nullptr)
        return false;
    text = box->text().toStdString();
    caption = box->windowTitle().toStdString();
    return true;
}

namespace {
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

bool PressScreenMessageBoxButton(MsgAnswer answer)
{
    QMessageBox* box = InnermostBox();
    if (box == nullptr)
        return false;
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
