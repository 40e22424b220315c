// The real window of a dialog: Qt widgets placed as the template says.
//
// The dialog's own values (Dialog::Impl) stay the truth.  A user action on a
// widget updates the values and runs the control's callback; a write of the
// program updates the values and then the widget with its signals blocked,
// so that it runs no callback.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QAbstractListModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <qdrawutil.h>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>

#include "platform/canvas_registry.h"
#include "platform/dialog_internal.h"
#include "platform/dialog_screen.h"
#include "platform/dialog_script.h"
#include "platform/window_frame_margins.h"

namespace platform {

namespace {

std::mutex hookMutex;
DialogShownHook shownHook;
bool frameMeasuredAsNone = false;   // user-interface thread only

QString Q(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

std::string S(const QString& s)
{
    return s.toUtf8().toStdString();
}

// Windows draws "&x" as an underlined x and "&&" as "&" in labels.
QString WithoutMnemonics(const QString& text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
        }
        out += text[i];
    }
    return out;
}

// The dialog font: the templates name system faces that need not be
// installed; a metric-compatible sans-serif face with Cyrillic letters stands
// in for them.
QFont DialogFont(const DialogTemplate& t)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(t.fontPoints > 0 ? t.fontPoints : 8);
    return f;
}

// A check box that cycles unchecked, checked, greyed (as the old control
// does) instead of the toolkit's unchecked, greyed, checked.
class CycleCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override
    {
        if (!isTristate()) {
            QCheckBox::nextCheckState();
            return;
        }
        switch (checkState()) {
        case Qt::Unchecked: setCheckState(Qt::Checked); break;
        case Qt::Checked: setCheckState(Qt::PartiallyChecked); break;
        default: setCheckState(Qt::Unchecked); break;
        }
    }
};

// A group box drawn as the templates are laid out for: the caption at the
// box's top edge and the frame's top line through the caption's middle.  The
// toolkit's own styles draw the line under the caption, a whole line lower,
// where the templates put the group's first control.
class CaptionedGroupBox : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QFontMetrics fm(font());
        // An etched frame (the styles' own group frame keeps its room for
        // the caption above it).
        qDrawShadeRect(&painter, rect().adjusted(0, fm.height() / 2, 0, 0), palette(), true, 1);
        const QString caption = title();
        if (caption.isEmpty())
            return;
        // The caption a character in from the left, on the dialog's ground
        // that hides the line behind it.
        const int left = fm.averageCharWidth();
        const QRect box(left, 0, std::min(fm.horizontalAdvance(caption) + 4, width() - left), fm.height());
        painter.fillRect(box, palette().window());
        style()->drawItemText(&painter, box.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic,
                              palette(), isEnabled(), caption, QPalette::WindowText);
    }
};

// Up-down arrows.
class SpinArrows : public QWidget {
public:
    SpinArrows(bool horizontal, QWidget* parent) : QWidget(parent)
    {
        up = new QToolButton(this);
        down = new QToolButton(this);
        up->setArrowType(horizontal ? Qt::RightArrow : Qt::UpArrow);
        down->setArrowType(horizontal ? Qt::LeftArrow : Qt::DownArrow);
        up->setAutoRepeat(true);
        down->setAutoRepeat(true);
        up->setFocusPolicy(Qt::NoFocus);
        down->setFocusPolicy(Qt::NoFocus);
        QBoxLayout* layout = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(this))
                                        : static_cast<QBoxLayout*>(new QVBoxLayout(this));
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        if (horizontal) {
            layout->addWidget(down);
            layout->addWidget(up);
        } else {
            layout->addWidget(up);
            layout->addWidget(down);
        }
        up->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        down->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    QToolButton* up = nullptr;
    QToolButton* down = nullptr;
};

// Edit field over an always open list.
class SimpleComboBox : public QWidget {
public:
    SimpleComboBox(QWidget* parent) : QWidget(parent)
    {
        edit = new QLineEdit(this);
        list = new QListWidget(this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(1);
        layout->addWidget(edit);
        layout->addWidget(list, 1);
        setFocusProxy(edit);
    }
    QLineEdit* edit = nullptr;
    QListWidget* list = nullptr;
};

// Set on the one-line text boxes whose letters shrink to fit their text.
constexpr const char* kFitTextProperty = "fitOneLine";
// The lines version (ControlState::linesVersion) a combo box last took.
constexpr const char* kLinesVersionProperty = "linesVersion";

// A control's template and widget.
struct Placed {
    const ControlTemplate* tmpl = nullptr;
    QWidget* widget = nullptr;
};

struct ControlWidget {
    ControlKind kind = ControlKind::Static;
    QWidget* widget = nullptr;
};

// The window system writes the program's name into the title bar of a window
// whose title is empty: a dialog without a caption shows a blank one.
QString ShownTitle(const std::string& title)
{
    return title.empty() ? QStringLiteral(" ") : Q(title);
}

// The lines of a list box as its view reads them: a line is made when the
// view shows it (dialog_lines.h), so a long list costs what a screenful does.
// The model follows the dialog's lines only when told (Sync), so that the
// count it gave the view stays the view's count between two refreshes.
class LinesModel : public QAbstractListModel {
public:
    LinesModel(const Dialog::Impl& d, int id, QObject* parent) : QAbstractListModel(parent), d_(d), id_(id) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows_; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_)
            return QVariant();
        const ControlState* c = d_.Find(id_);
        if (!c)
            return QVariant();
        const std::string line = c->Line(index.row() + 1);
        return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    }

    // Takes the dialog's lines when they changed since the last call.
    void Sync(const ControlState& c)
    {
        if (synced_ && c.linesVersion == version_)
            return;
        beginResetModel();
        rows_ = c.LineCount();
        version_ = c.linesVersion;
        synced_ = true;
        endResetModel();
    }

private:
    const Dialog::Impl& d_;
    int id_;
    int rows_ = 0;
    std::uint64_t version_ = 0;
    bool synced_ = false;
};

class DialogWindow : public QDialog, public DialogView {
public:
    DialogWindow(Dialog& dialog, QWidget* parent) : QDialog(parent), dialog_(dialog), d_(dialog.impl())
    {
        const DialogTemplate& t = *d_.tmpl;
        setFont(DialogFont(t));
        QFontMetrics fm(font());
        // Dialog base units: the average width of the 52 Latin letters,
        // rounded, and the font height (the templates' coordinates are in
        // quarters and eighths of these).
        int letters = fm.horizontalAdvance(
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        baseX_ = std::max(1, (letters / 26 + 1) / 2);
        baseY_ = std::max(1, fm.height());
        setWindowTitle(ShownTitle(d_.title));
        setFixedSize(X(t.width), Y(t.height));
        setSizeGripEnabled(false);
        for (const ControlTemplate& ct : t.controls)
            Create(ct);
        FitOneLineControls();
        for (QGroupBox* g : groups_)
            g->lower();
        FitToScreen(parent);
        for (auto& kv : widgets_)
            Refresh(kv.first);
        for (const Placed& p : placed_)
            if (p.widget->property(kFitTextProperty).toBool())
                FitLabelText(static_cast<QLabel*>(p.widget));
        // The first control that takes the focus gets it.
        for (const ControlTemplate& ct : t.controls) {
            if (ct.id < 0)
                continue;
            QWidget* w = Widget(ct.id);
            if (w && w->focusProxy())
                w = w->focusProxy();
            const ControlState* c = d_.Find(ct.id);
            if (w && c && c->enabled && c->visible && w->focusPolicy() != Qt::NoFocus &&
                ct.kind != ControlKind::Static && ct.kind != ControlKind::Group &&
                ct.kind != ControlKind::Picture) {
                w->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }

    QWidget* Widget(int id) const
    {
        auto it = widgets_.find(id);
        return it == widgets_.end() ? nullptr : it->second.widget;
    }

    // The id of the control that holds the window's keyboard focus (the
    // control itself or a part of it, such as a combo box's edit); 0 when
    // no addressed control has it.
    int FocusedId() const
    {
        QWidget* f = focusWidget();
        if (!f)
            return 0;
        for (const auto& kv : widgets_)
            if (kv.second.widget == f || kv.second.widget->isAncestorOf(f) || kv.second.widget->focusProxy() == f)
                return kv.first;
        return 0;
    }

    // A control's box as the dialog is laid out (the client area of a
    // dialog that fits), wherever the control is shown.
    QRect LaidOutBox(const QWidget* w) const
    {
        const QRect box = w->geometry();
        return footer_ != nullptr && w->parentWidget() == footer_ ? box.translated(0, footerTop_) : box;
    }

    // The part of a widget the window shows, in pixels of its client area:
    // cut by the scrolled area that holds it; empty when it is hidden or
    // scrolled out of sight.
    QRect ShownPart(const QWidget* w) const
    {
        if (!w->isVisibleTo(this))
            return QRect();
        QRect shown = w->rect();
        for (const QWidget* at = w; at != this && at->parentWidget() != nullptr; at = at->parentWidget())
            shown = shown.translated(at->pos()) & at->parentWidget()->rect();
        return shown;
    }

    bool Scrolls() const { return scroll_ != nullptr; }

    // Dialog units to pixels: x in quarters, y in eighths of the base
    // units, rounded half up.
    int X(int du) const { return (du * baseX_ + 2) / 4; }
    int Y(int du) const { return (du * baseY_ + 4) / 8; }

    void Refresh(int id) override
    {
        auto it = widgets_.find(id);
        const ControlState* c = d_.Find(id);
        if (it == widgets_.end() || !c)
            return;
        QWidget* w = it->second.widget;
        QSignalBlocker block(w);
        switch (c->kind) {
        case ControlKind::Button:
            static_cast<QPushButton*>(w)->setText(Q(c->text));
            break;
        case ControlKind::Toggle: {
            auto* b = static_cast<QPushButton*>(w);
            b->setText(Q(c->text));
            b->setChecked(c->check == 1);
            break;
        }
        case ControlKind::Check: {
            auto* b = static_cast<QCheckBox*>(w);
            b->setText(Q(c->text));
            b->setCheckState(c->check == 1 ? Qt::Checked : c->check == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
            break;
        }
        case ControlKind::Radio: {
            auto* b = static_cast<QRadioButton*>(w);
            b->setText(Q(c->text));
            b->setChecked(c->check == 1);
            break;
        }
        case ControlKind::Edit:
            if (auto* e = qobject_cast<QLineEdit*>(w)) {
                if (e->text() != Q(c->text))
                    e->setText(Q(c->text));
            } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
                QString text = Q(c->text);
                text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                if (p->toPlainText() != text)
                    p->setPlainText(text);
            }
            break;
        case ControlKind::Static: {
            auto* l = static_cast<QLabel*>(w);
            const ControlTemplate* ct = d_.tmpl->Find(id);
            QString text = Q(c->text);
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
            l->setText(ct && ct->Has("noprefix") ? text : WithoutMnemonics(text));
            if (l->property(kFitTextProperty).toBool())
                FitLabelText(l);
            break;
        }
        case ControlKind::Group:
            static_cast<QGroupBox*>(w)->setTitle(Q(c->text));
            break;
        case ControlKind::Picture:
            SetPicture(static_cast<QLabel*>(w), c->text);
            break;
        case ControlKind::Spin:
            break;
        case ControlKind::Slider: {
            auto* s = static_cast<QSlider*>(w);
            s->setRange(std::min(c->rangeMin, c->rangeMax), std::max(c->rangeMin, c->rangeMax));
            s->setSingleStep(c->smallStep);
            s->setPageStep(c->bigStep);
            s->setTickInterval(c->tickFreq);
            s->setValue(c->position);
            break;
        }
        case ControlKind::DropList:
        case ControlKind::DropCombo: {
            auto* b = static_cast<QComboBox*>(w);
            FillCombo(b, *c);
            b->setCurrentIndex(c->current - 1);
            if (b->isEditable() && b->lineEdit()->text() != Q(c->text)) {
                QSignalBlocker blockEdit(b->lineEdit());
                b->lineEdit()->setText(Q(c->text));
            }
            break;
        }
        case ControlKind::SimpleCombo: {
            auto* s = static_cast<SimpleComboBox*>(w);
            QSignalBlocker blockEdit(s->edit);
            QSignalBlocker blockList(s->list);
            FillList(s->list, *c);
            s->list->setCurrentRow(c->current - 1);
            if (s->edit->text() != Q(c->text))
                s->edit->setText(Q(c->text));
            break;
        }
        case ControlKind::List: {
            auto* l = static_cast<QListView*>(w);
            auto* lines = static_cast<LinesModel*>(l->model());
            // The selection model reports the program's own changes too;
            // they run no callback.
            const bool wasQuiet = quietLines_;
            quietLines_ = true;
            lines->Sync(*c);
            QItemSelectionModel* selection = l->selectionModel();
            if (c->multi) {
                // The selected lines as runs, given to the view at once: one
                // selection change for the whole list, not one per line.
                QItemSelection runs;
                const int count = std::min(lines->rowCount(), static_cast<int>(c->selected.size()));
                for (int k = 0; k < count; ++k) {
                    if (!c->selected[static_cast<std::size_t>(k)])
                        continue;
                    int last = k;
                    while (last + 1 < count && c->selected[static_cast<std::size_t>(last + 1)])
                        ++last;
                    runs.select(lines->index(k, 0), lines->index(last, 0));
                    k = last;
                }
                selection->select(runs, QItemSelectionModel::ClearAndSelect);
            } else {
                selection->clearSelection();
                if (c->current >= 1 && c->current <= lines->rowCount())
                    selection->setCurrentIndex(lines->index(c->current - 1, 0),
                                               QItemSelectionModel::ClearAndSelect);
            }
            quietLines_ = wasQuiet;
            break;
        }
        }
        w->setEnabled(c->enabled);
        w->setVisible(c->visible);
    }

    void RefreshTitle() override { setWindowTitle(ShownTitle(d_.title)); }

    void Close(int code) override { done(code); }

    // The close button and Escape act as Cancel; the dialog closes only when
    // a callback says so.
    void reject() override { d_.CloseButton(); }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
            // Enter presses the default button; without one it acts as OK
            // (control 1), as the old dialogs did.
            const auto buttons = findChildren<QPushButton*>();
            for (QPushButton* b : buttons)
                if (b->isDefault() && b->isVisible() && b->isEnabled()) {
                    QDialog::keyPressEvent(e);
                    return;
                }
            const ControlState* ok = d_.Find(1);
            if (ok && ok->kind == ControlKind::Button && ok->enabled && ok->visible) {
                std::string why;
                d_.UserClick(1, why);
                return;
            }
            return;
        }
        QDialog::keyPressEvent(e);
    }

private:
    void Place(QWidget* w, const ControlTemplate& ct)
    {
        w->setGeometry(X(ct.x), Y(ct.y), X(ct.width), Y(ct.height));
    }

    void SetPicture(QLabel* l, const std::string& name)
    {
        QPixmap pix(QStringLiteral(":/dialogs/") + Q(name));
        l->setPixmap(pix);
    }

    static void FillList(QListWidget* l, const ControlState& c)
    {
        bool same = l->count() == static_cast<int>(c.shown.size());
        for (int k = 0; same && k < l->count(); ++k)
            same = l->item(k)->text() == Q(c.shown[k]);
        if (same)
            return;
        // All lines in one insertion, painted once: a list of tens of
        // thousands of tests fills as fast as a short one.
        QStringList lines;
        lines.reserve(static_cast<qsizetype>(c.shown.size()));
        for (const std::string& s : c.shown)
            lines.append(Q(s));
        l->setUpdatesEnabled(false);
        l->clear();
        l->addItems(lines);
        l->setUpdatesEnabled(true);
    }

    // The box takes the lines again only after they changed, all in one
    // insertion: a combo box of a few thousand names is not compared line by
    // line at every refresh, nor filled one line at a time.
    static void FillCombo(QComboBox* b, const ControlState& c)
    {
        const QVariant given = b->property(kLinesVersionProperty);
        if (given.isValid() && given.toULongLong() == c.linesVersion)
            return;
        b->setProperty(kLinesVersionProperty, QVariant::fromValue<qulonglong>(c.linesVersion));
        QStringList lines;
        lines.reserve(static_cast<qsizetype>(c.shown.size()));
        for (const std::string& s : c.shown)
            lines.append(Q(s));
        QString text = b->isEditable() ? b->lineEdit()->text() : QString();
        b->clear();
        b->addItems(lines);
        if (b->isEditable())
            b->lineEdit()->setText(text);
    }

    void Fire(int id, int reason) { d_.Fire(id, reason); }
    // Every keystroke in an edit field keeps its text and fires its callback.
    void ReportTyping(QLineEdit* edit, int id)
    {
        connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) {
            if (ControlState* c = d_.Find(id)) {
                c->text = S(text);
                Fire(id, DlgChange);
            }
        });
    }

    void Create(const ControlTemplate& ct)
    {
        const int id = ct.id;
        QWidget* w = nullptr;
        switch (ct.kind) {
        case ControlKind::Button:
        case ControlKind::Toggle: {
            auto* b = new QPushButton(Q(ct.text), this);
            if (ct.kind == ControlKind::Toggle)
                b->setCheckable(true);
            b->setDefault(ct.Has("default"));
            b->setAutoDefault(true);
            // "?" opens a help window beside the dialog and leaves the dialog
            // as it was: a click does not take the keyboard focus (and with it
            // the default role of a focused button), so Enter after the help
            // window is closed does what it did before.  Tab still reaches it.
            if (ct.kind == ControlKind::Button && ct.text == "?")
                b->setFocusPolicy(Qt::TabFocus);
            if (id >= 0)
                connect(b, &QPushButton::clicked, this, [this, id] { Click(id); });
            w = b;
            break;
        }
        case ControlKind::Check: {
            auto* b = new CycleCheckBox(Q(ct.text), this);
            b->setTristate(ct.Has("3state"));
            if (ct.Has("left"))
                b->setLayoutDirection(Qt::RightToLeft);
            if (id >= 0)
                connect(b, &QCheckBox::clicked, this, [this, id] { Click(id); });
            w = b;
            break;
        }
        case ControlKind::Radio: {
            auto* b = new QRadioButton(Q(ct.text), this);
            // Groups are kept by the dialog's values, so that no radio
            // button may be checked as well.
            b->setAutoExclusive(false);
            if (ct.Has("left"))
                b->setLayoutDirection(Qt::RightToLeft);
            if (id >= 0)
                connect(b, &QRadioButton::clicked, this, [this, id] { Click(id); });
            w = b;
            break;
        }
        case ControlKind::Edit:
            if (ct.Has("multiline")) {
                auto* p = new QPlainTextEdit(this);
                p->setReadOnly(ct.Has("readonly"));
                p->setLineWrapMode(QPlainTextEdit::WidgetWidth);
                if (!ct.Has("vscroll"))
                    p->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
                if (id >= 0)
                    connect(p, &QPlainTextEdit::textChanged, this, [this, id, p] {
                        if (ControlState* c = d_.Find(id)) {
                            c->text = S(p->toPlainText());
                            Fire(id, DlgChange);
                        }
                    });
                w = p;
            } else {
                auto* e = new QLineEdit(this);
                e->setReadOnly(ct.Has("readonly"));
                if (ct.Has("digits"))
                    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
                if (ct.Has("center"))
                    e->setAlignment(Qt::AlignCenter);
                else if (ct.Has("right"))
                    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                if (ct.Has("password"))
                    e->setEchoMode(QLineEdit::Password);
                if (id >= 0)
                    ReportTyping(e, id);
                w = e;
            }
            break;
        case ControlKind::Static: {
            auto* l = new QLabel(this);
            l->setTextFormat(Qt::PlainText);
            Qt::Alignment h = ct.Has("center") ? Qt::AlignHCenter : ct.Has("right") ? Qt::AlignRight : Qt::AlignLeft;
            // A text box lower than two lines (16 dialog units) holds one
            // line: it never wraps, and its text sits in its middle.  Taller
            // ones are paragraphs, wrapped from the top.
            const bool oneLine = OneLineStatic(ct);
            l->setWordWrap(!oneLine);
            l->setAlignment(h | (oneLine ? Qt::AlignVCenter : Qt::AlignTop));
            l->setProperty(kFitTextProperty, oneLine);
            if (ct.Has("sunken"))
                l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            else if (ct.Has("border"))
                l->setFrameStyle(QFrame::Box | QFrame::Plain);
            if (id < 0)
                l->setText(ct.Has("noprefix") ? Q(ct.text) : WithoutMnemonics(Q(ct.text)));
            w = l;
            break;
        }
        case ControlKind::Group: {
            auto* g = new CaptionedGroupBox(Q(ct.text), this);
            groups_.push_back(g);
            w = g;
            break;
        }
        case ControlKind::Picture: {
            auto* l = new QLabel(this);
            if (ct.Has("border"))
                l->setFrameStyle(QFrame::Box | QFrame::Plain);
            SetPicture(l, ct.text);
            w = l;
            break;
        }
        case ControlKind::Spin: {
            auto* s = new SpinArrows(ct.Has("horz"), this);
            if (id >= 0) {
                connect(s->up, &QToolButton::clicked, this, [this, id] { Step(id, +1); });
                connect(s->down, &QToolButton::clicked, this, [this, id] { Step(id, -1); });
            }
            w = s;
            break;
        }
        case ControlKind::Slider: {
            auto* s = new QSlider(ct.Has("vert") ? Qt::Vertical : Qt::Horizontal, this);
            if (ct.Has("vert"))
                s->setInvertedAppearance(true);   // the minimum at the top
            if (ct.Has("ticks"))
                s->setTickPosition(QSlider::TicksBelow);
            if (id >= 0)
                connect(s, &QSlider::valueChanged, this, [this, id](int v) {
                    if (ControlState* c = d_.Find(id)) {
                        c->position = v;
                        Fire(id, DlgScroll);
                    }
                });
            w = s;
            break;
        }
        case ControlKind::DropList:
        case ControlKind::DropCombo: {
            auto* b = new QComboBox(this);
            b->setEditable(ct.kind == ControlKind::DropCombo);
            if (b->isEditable())
                b->setInsertPolicy(QComboBox::NoInsert);
            // The template's height includes the dropped list.
            int lineHeight = b->sizeHint().height();
            int rows = std::max(1, (Y(ct.height) - lineHeight) / std::max(1, QFontMetrics(font()).height()));
            b->setMaxVisibleItems(std::max(rows, 5));
            if (id >= 0) {
                connect(b, &QComboBox::currentIndexChanged, this, [this, id, b](int index) {
                    if (ControlState* c = d_.Find(id)) {
                        c->current = index + 1;
                        if (c->HasEditField() && index >= 0 && index < static_cast<int>(c->shown.size())) {
                            c->text = c->shown[index];
                            QSignalBlocker blockEdit(b->lineEdit());
                            b->lineEdit()->setText(Q(c->text));
                        }
                        Fire(id, DlgSelChange);
                    }
                });
                if (b->isEditable())
                    ReportTyping(b->lineEdit(), id);
            }
            w = b;
            w->setGeometry(X(ct.x), Y(ct.y), X(ct.width), std::min(Y(ct.height), lineHeight));
            break;
        }
        case ControlKind::SimpleCombo: {
            auto* s = new SimpleComboBox(this);
            if (id >= 0) {
                connect(s->list, &QListWidget::currentRowChanged, this, [this, id, s](int row) {
                    if (ControlState* c = d_.Find(id)) {
                        c->current = row + 1;
                        if (row >= 0 && row < static_cast<int>(c->shown.size())) {
                            c->text = c->shown[row];
                            QSignalBlocker blockEdit(s->edit);
                            s->edit->setText(Q(c->text));
                        }
                        Fire(id, DlgSelChange);
                    }
                });
                connect(s->list, &QListWidget::itemDoubleClicked, this, [this, id] { Fire(id, DlgDblClick); });
                ReportTyping(s->edit, id);
            }
            w = s;
            break;
        }
        case ControlKind::List: {
            auto* l = new QListView(this);
            l->setModel(new LinesModel(d_, id, l));
            l->setEditTriggers(QAbstractItemView::NoEditTriggers);
            // One line of text each: the view lays out a long list without
            // measuring (or making) every line.
            l->setUniformItemSizes(true);
            l->setSelectionMode(ct.Has("extended")   ? QAbstractItemView::ExtendedSelection
                                : ct.Has("multiple") ? QAbstractItemView::MultiSelection
                                                     : QAbstractItemView::SingleSelection);
            if (id >= 0) {
                connect(l->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, id, l] {
                    if (quietLines_)
                        return;
                    ControlState* c = d_.Find(id);
                    if (!c)
                        return;
                    c->selected.Clear();
                    // The selected runs, not every line: a long list is not
                    // walked line by line.
                    const int count = std::min(l->model()->rowCount(), static_cast<int>(c->selected.size()));
                    int first = 0;
                    const QItemSelection runs = l->selectionModel()->selection();
                    for (const QItemSelectionRange& run : runs)
                        for (int k = std::max(run.top(), 0); k <= run.bottom() && k < count; ++k) {
                            c->selected.Set(static_cast<std::size_t>(k), true);
                            if (first == 0 || k + 1 < first)
                                first = k + 1;
                        }
                    c->current = c->multi ? l->currentIndex().row() + 1 : first;
                    Fire(id, DlgSelChange);
                });
                connect(l, &QListView::doubleClicked, this, [this, id] { Fire(id, DlgDblClick); });
            }
            w = l;
            break;
        }
        }
        if (!w)
            return;
        if (ct.kind != ControlKind::DropList && ct.kind != ControlKind::DropCombo)
            Place(w, ct);
        placed_.push_back(Placed{&ct, w});
        if (id >= 0)
            widgets_[id] = ControlWidget{ct.kind, w};
        else {
            w->setEnabled(!ct.Has("disabled"));
            w->setVisible(!ct.Has("hidden"));
        }
    }

    // ---- A dialog larger than its screen --------------------------------------
    //
    // The templates are laid out in dialog units of a font of 96 dots per
    // inch; on a small or highly scaled screen (a 1080-line laptop at 200 %
    // leaves some 500 logical pixels) a tall dialog would reach past the
    // screen's edge with its buttons.  Such a dialog opens no larger than the
    // screen's free area: its controls scroll, and the push buttons along its
    // bottom (Apply, OK, Cancel, "?") stay below the scrolled part, in view.
    // A dialog that fits is left exactly as it was laid out.

    // The screen the dialog opens on, as the toolkit chooses it: the
    // parent's, else the one under the pointer, else the primary screen.
    static QScreen* ScreenFor(QWidget* parent)
    {
        QScreen* screen = parent != nullptr ? parent->window()->screen() : QGuiApplication::screenAt(QCursor::pos());
        return screen != nullptr ? screen : QGuiApplication::primaryScreen();
    }

    // The frame the window system puts around a window, as the shown windows
    // have it; before any is shown, a title bar of 40 pixels and sides of 10
    // (the toolkit's own guess when it places a dialog).
    static QMargins FrameMargins()
    {
        if (frameMeasuredAsNone)
            return QMargins();
        QMargins frame;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            const QRect outer = w->frameGeometry();
            const QRect inner = w->geometry();
            frame.setLeft(std::max(frame.left(), inner.left() - outer.left()));
            frame.setTop(std::max(frame.top(), inner.top() - outer.top()));
            frame.setRight(std::max(frame.right(), outer.right() - inner.right()));
            frame.setBottom(std::max(frame.bottom(), outer.bottom() - inner.bottom()));
        }
        return WindowFrameMarginsKnown(frame) ? frame : GuessedWindowFrameMargins();
    }

    // The lowest line at or above y (pixels) that crosses no control.
    int CutAbove(int y) const
    {
        for (bool moved = true; moved && y > 0;) {
            moved = false;
            for (const Placed& p : placed_) {
                const QRect g = p.widget->geometry();
                if (g.top() < y && y < g.top() + g.height()) {
                    y = g.top();
                    moved = true;
                }
            }
        }
        return y;
    }

    // The top (pixels) of the band of push buttons along the dialog's
    // bottom; height when it has none.  The band starts at a line that
    // crosses no control, above every push button with nothing but push
    // buttons below it (Hull Data's Apply over its row of OK and Cancel), or
    // else above the lowest row of buttons alone.  A band taller than limit
    // is none: buttons in a column at the side scroll with the rest, and show
    // at its top.
    int FooterTop(int height, int limit) const
    {
        const auto pushButton = [](const Placed& p) { return p.tmpl->kind == ControlKind::Button; };
        const Placed* lowest = nullptr;
        for (const Placed& p : placed_)
            if (pushButton(p) &&
                (lowest == nullptr || p.widget->geometry().bottom() > lowest->widget->geometry().bottom()))
                lowest = &p;
        if (lowest == nullptr)
            return height;
        int closing = lowest->widget->y();
        for (const Placed& p : placed_) {
            if (!pushButton(p))
                continue;
            bool onlyButtonsBelow = true;
            for (const Placed& q : placed_)
                if (q.widget->y() > p.widget->geometry().bottom() && !pushButton(q))
                    onlyButtonsBelow = false;
            if (onlyButtonsBelow)
                closing = std::min(closing, p.widget->y());
        }
        for (int top : {closing, lowest->widget->y()}) {
            const int cut = CutAbove(top);
            if (cut > 0 && height - cut <= limit)
                return cut;
        }
        return height;
    }

    // The box a control needs in sight when it takes the focus: the control
    // and the captions that name it from above, a text or a group's title
    // starting at most two lines of text above its top over some of its
    // width (the control alone when they would not fit the view).
    QRect BoxInSight(QWidget* control, int viewHeight) const
    {
        const QRect own = control->geometry();
        const int reach = 2 * fontMetrics().height();
        QRect box = own;
        for (const Placed& p : placed_) {
            if (p.tmpl->kind != ControlKind::Static && p.tmpl->kind != ControlKind::Group)
                continue;
            const QRect g = p.widget->geometry();
            const bool above = g.top() < own.top() && g.top() >= own.top() - reach;
            const bool across = g.left() < own.right() && own.left() < g.right();
            if (above && across && p.widget->parentWidget() == control->parentWidget() && p.widget->isVisibleTo(this))
                box.setTop(std::min(box.top(), g.top()));
        }
        return box.height() <= viewHeight ? box : own;
    }

    // Scrolls the control that holds a widget wholly into sight, with its
    // captions and a few pixels around them; a control larger than the view
    // shows its top left.  (The toolkit's own scrolling to a widget shows an
    // edit field's cursor only, which may leave half of a box of several
    // lines out of sight.)
    void BringIntoSight(QScrollArea* scroll, QWidget* body, QWidget* focused) const
    {
        QWidget* control = focused;
        while (control->parentWidget() != body)
            control = control->parentWidget();
        constexpr int margin = 4;
        const QRect box = BoxInSight(control, scroll->viewport()->height() - 2 * margin)
                              .adjusted(-margin, -margin, margin, margin);
        const QRect view(-body->x(), -body->y(), scroll->viewport()->width(), scroll->viewport()->height());
        QScrollBar* down = scroll->verticalScrollBar();
        if (box.top() < view.top() || box.height() > view.height())
            down->setValue(box.top());
        else if (box.bottom() > view.bottom())
            down->setValue(box.bottom() + 1 - view.height());
        QScrollBar* across = scroll->horizontalScrollBar();
        if (box.left() < view.left() || box.width() > view.width())
            across->setValue(box.left());
        else if (box.right() > view.right())
            across->setValue(box.right() + 1 - view.width());
    }

    // The scrolled area over the band of push buttons, in a window of the
    // given size (pixels).
    void LayOutScrolled(int shownWidth, int shownHeight)
    {
        const int footerY = shownHeight - (footer_ != nullptr ? footer_->height() : 0);
        scroll_->setGeometry(0, 0, shownWidth, footerY);
        if (footer_ != nullptr)
            footer_->move(-scroll_->horizontalScrollBar()->value(), footerY);
        setFixedSize(shownWidth, shownHeight);
    }

    // The frame the window system put around a scrolled dialog can be larger
    // than the one measured before (a maximized frame window shows no
    // borders, a dialog does): once it is known, the window is made smaller
    // by what its frame overhangs the screen's free area, and moved onto it.
    void KeepFrameOnScreen()
    {
        QScreen* s = screen();
        if (scroll_ == nullptr || s == nullptr)
            return;
        const QRect free = s->availableGeometry();
        const QRect outer = frameGeometry();
        const int overWidth = std::max(0, outer.width() - free.width());
        const int overHeight = std::max(0, outer.height() - free.height());
        if (overWidth > 0 || overHeight > 0)
            LayOutScrolled(std::max(1, width() - overWidth), std::max(1, height() - overHeight));
        const QRect now = frameGeometry();
        const int left = std::clamp(now.left(), free.left(), std::max(free.left(), free.right() + 1 - now.width()));
        const int top = std::clamp(now.top(), free.top(), std::max(free.top(), free.bottom() + 1 - now.height()));
        if (left != now.left() || top != now.top())
            move(pos() + QPoint(left - now.left(), top - now.top()));
    }

    bool event(QEvent* e) override
    {
        const bool done = QDialog::event(e);
        if (e->type() == QEvent::Show || e->type() == QEvent::Move)
            KeepFrameOnScreen();
        return done;
    }

    void FitToScreen(QWidget* parent)
    {
        QScreen* screen = ScreenFor(parent);
        if (screen == nullptr)
            return;
        const QRect free = screen->availableGeometry();
        const QMargins frame = FrameMargins();
        const int roomWidth = std::max(1, free.width() - frame.left() - frame.right());
        const int roomHeight = std::max(1, free.height() - frame.top() - frame.bottom());
        const int width = this->width();
        const int height = this->height();
        if (width <= roomWidth && height <= roomHeight)
            return;

        footerTop_ = FooterTop(height, roomHeight / 3);
        const int footerHeight = height - footerTop_;
        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setFocusPolicy(Qt::NoFocus);
        auto* body = new QWidget(scroll);
        body->resize(width, footerTop_);
        QWidget* footer = footerHeight > 0 ? new QWidget(this) : nullptr;
        if (footer != nullptr)
            footer->resize(width, footerHeight);
        // Moved within the one window, the controls keep their places in the
        // tab order, and those the template hides stay hidden.
        for (const Placed& p : placed_) {
            const QRect g = p.widget->geometry();
            if (footer != nullptr && g.top() >= footerTop_) {
                p.widget->setParent(footer);
                p.widget->move(g.left(), g.top() - footerTop_);
            } else {
                p.widget->setParent(body);
                p.widget->move(g.topLeft());
            }
        }
        for (QGroupBox* g : groups_)
            g->lower();
        scroll->setWidget(body);

        // Scroll bars where the controls need them: a vertical one takes
        // width, a horizontal one height, which may call for the other.
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
        bool down = height > roomHeight;
        bool across = width + (down ? bar : 0) > roomWidth;
        down = down || height + (across ? bar : 0) > roomHeight;
        across = width + (down ? bar : 0) > roomWidth;
        const int shownWidth = std::min(width + (down ? bar : 0), roomWidth);
        const int shownHeight = std::min(height + (across ? bar : 0), roomHeight);
        scroll->setVerticalScrollBarPolicy(down ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(across ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        scroll_ = scroll;
        footer_ = footer;
        LayOutScrolled(shownWidth, shownHeight);
        if (footer != nullptr) {
            // The buttons follow the controls across.
            connect(scroll->horizontalScrollBar(), &QScrollBar::valueChanged, footer,
                    [footer](int x) { footer->move(-x, footer->y()); });
        }
        // A control that takes the focus (Tab, a click, the program) is
        // scrolled into sight.
        connect(qApp, &QApplication::focusChanged, scroll, [this, scroll, body](QWidget*, QWidget* now) {
            if (now != nullptr && body->isAncestorOf(now))
                BringIntoSight(scroll, body, now);
        });

        // Centred on the parent or the screen, the frame wholly on the
        // screen's free area.
        QRect outer(0, 0, shownWidth + frame.left() + frame.right(), shownHeight + frame.top() + frame.bottom());
        outer.moveCenter(parent != nullptr ? parent->window()->frameGeometry().center() : free.center());
        outer.moveLeft(std::clamp(outer.left(), free.left(), std::max(free.left(), free.right() + 1 - outer.width())));
        outer.moveTop(std::clamp(outer.top(), free.top(), std::max(free.top(), free.bottom() + 1 - outer.height())));
        move(outer.topLeft());
    }

    // ---- One-line controls ------------------------------------------------
    //
    // The templates give text boxes and edit fields heights of 12 to 15
    // dialog units, more than one line of the dialog font needs and less
    // than two, so a text could wrap and be cut.  A one-line control is
    // made exactly one line of the dialog font high (with its frame),
    // centred on its template box, and a label beside a field is centred on
    // that field, so that the label's text and the field's text share their
    // middle line.

    static bool OneLineStatic(const ControlTemplate& ct)
    {
        return ct.kind == ControlKind::Static && ct.height < 16 && ct.text.find('\n') == std::string::npos;
    }
    static bool FramedStatic(const ControlTemplate& ct) { return ct.Has("sunken") || ct.Has("border"); }

    // A control that shows a value on one line: a one-line edit field, a
    // framed one-line text box, the closed part of a combo box.
    static bool OneLineField(const ControlTemplate& ct)
    {
        switch (ct.kind) {
        case ControlKind::Edit: return !ct.Has("multiline");
        case ControlKind::Static: return OneLineStatic(ct) && FramedStatic(ct);
        case ControlKind::DropList:
        case ControlKind::DropCombo: return true;
        default: return false;
        }
    }

    // The pixel height of one line of the dialog font inside a frame of the
    // given width, with a pixel of room above and below the letters.
    int LineBoxHeight(int frame) const { return QFontMetrics(font()).height() + 2 * frame + 2; }

    void FitOneLineControls()
    {
        // Fields first: one line high, centred on their template boxes.
        for (const Placed& p : placed_) {
            const ControlTemplate& ct = *p.tmpl;
            if (!OneLineField(ct) || ct.kind == ControlKind::DropList || ct.kind == ControlKind::DropCombo)
                continue;
            int frame = 0;
            if (auto* l = qobject_cast<QLabel*>(p.widget))
                frame = l->frameWidth();
            else
                frame = 2;   // an edit field's sunken border
            const int height = LineBoxHeight(frame);
            const QRect box = p.widget->geometry();
            const int centre2 = 2 * box.top() + box.height();   // twice the centre, to keep halves
            p.widget->setGeometry(box.left(), (centre2 - height) / 2, box.width(), height);
        }
        // Then the unframed one-line labels: centred on the field beside
        // them, or on their own template box when no field is beside them.
        for (const Placed& p : placed_) {
            const ControlTemplate& ct = *p.tmpl;
            if (!OneLineStatic(ct) || FramedStatic(ct))
                continue;
            const int height = LineBoxHeight(0);
            QRect box = p.widget->geometry();
            int centre2 = 2 * box.top() + box.height();
            if (const Placed* field = FieldBeside(ct)) {
                const QRect f = field->widget->geometry();
                centre2 = 2 * f.top() + f.height();
            }
            p.widget->setGeometry(box.left(), (centre2 - height) / 2, box.width(), height);
        }
    }

    // The one-line field nearest to a label on its row (the template boxes
    // overlap vertically), to its right first, else to its left; nullptr
    // when there is none within 20 dialog units.
    const Placed* FieldBeside(const ControlTemplate& label) const
    {
        const Placed* best = nullptr;
        int bestGap = 0;
        for (const Placed& p : placed_) {
            const ControlTemplate& f = *p.tmpl;
            if (&f == &label || !OneLineField(f))
                continue;
            // The closed combo box is its top line alone.
            const int fTop = f.y;
            const int fBottom = (f.kind == ControlKind::DropList || f.kind == ControlKind::DropCombo)
                                    ? f.y + std::min(f.height, 14)
                                    : f.y + f.height;
            if (fTop >= label.y + label.height || fBottom <= label.y)
                continue;
            int gap = 0;
            if (f.x >= label.x + label.width)
                gap = f.x - (label.x + label.width);
            else if (f.x + f.width <= label.x)
                gap = label.x - (f.x + f.width) + 1;   // the right-hand field wins a tie
            else
                continue;
            if (gap > 20)
                continue;
            if (best == nullptr || gap < bestGap) {
                best = &p;
                bestGap = gap;
            }
        }
        return best;
    }

    // A one-line text box shows its whole text: when the text is wider than
    // the box, the narrow cut of the face is tried, then both a pixel
    // smaller at a time, until it fits.
    void FitLabelText(QLabel* l) const
    {
        const int room = l->contentsRect().width() - 2;
        const QString text = l->text();
        QFont fitted = font();
        if (QFontMetrics(fitted).horizontalAdvance(text) > room) {
            QFont narrow = fitted;
            narrow.setFamily(QStringLiteral("Liberation Sans Narrow"));
            const bool haveNarrow = QFontInfo(narrow).family() == narrow.family();
            for (int pixels = QFontInfo(fitted).pixelSize(); pixels >= 6; --pixels) {
                QFont regular = font();
                regular.setPixelSize(pixels);
                narrow.setPixelSize(pixels);
                fitted = regular;
                if (QFontMetrics(regular).horizontalAdvance(text) <= room)
                    break;
                if (haveNarrow && QFontMetrics(narrow).horizontalAdvance(text) <= room) {
                    fitted = narrow;
                    break;
                }
            }
        }
        l->setFont(fitted);
    }

    void Click(int id)
    {
        std::string why;
        if (!d_.UserClick(id, why))
            Refresh(id);
    }

    void Step(int id, int direction)
    {
        ControlState* c = d_.Find(id);
        if (!c)
            return;
        int pos = d_.SpinPosition(*c);
        int toward = c->rangeMax >= c->rangeMin ? 1 : -1;
        int next = pos + direction * toward * std::max(1, c->smallStep);
        int lo = std::min(c->rangeMin, c->rangeMax), hi = std::max(c->rangeMin, c->rangeMax);
        // A press at either end of the range still reports, with the
        // position unchanged: dialogs use a spin of range 0..1 as an up/down
        // detector and must hear every press.
        next = std::clamp(next, lo, hi);
        std::string why;
        d_.UserMove(id, next, why);
    }

    Dialog& dialog_;
    Dialog::Impl& d_;
    bool quietLines_ = false;   // a refresh is changing a list's selection
    int baseX_ = 6, baseY_ = 13;
    std::vector<Placed> placed_;   // every control, in template order
    std::map<int, ControlWidget> widgets_;
    std::vector<QGroupBox*> groups_;
    // A dialog larger than its screen: the area that scrolls its controls,
    // and the band of its bottom buttons (from footerTop_ of the laid-out
    // dialog down); null for a dialog that fits.
    QScrollArea* scroll_ = nullptr;
    QWidget* footer_ = nullptr;
    int footerTop_ = 0;
};

DialogWindow* WindowOf(Dialog& dialog)
{
    return dynamic_cast<DialogWindow*>(dialog.impl().view);
}

// The widget of a control of a shown dialog; null when the dialog has no
// window or no such control.
QWidget* ControlOf(Dialog& dialog, int controlId)
{
    DialogWindow* w = WindowOf(dialog);
    return w ? w->Widget(controlId) : nullptr;
}

// The view of the lines of a list box or of a simple combo box; null for
// any other control.
QAbstractItemView* LinesView(QWidget* target)
{
    if (auto* s = dynamic_cast<SimpleComboBox*>(target))
        return s->list;
    return qobject_cast<QListView*>(target);
}

// Line item (1-based) of a lines view, scrolled into sight; invalid when
// the view has no such line.
QModelIndex ShownLine(QAbstractItemView* view, int item)
{
    if (!view || item < 1 || item > view->model()->rowCount())
        return QModelIndex();
    const QModelIndex at = view->model()->index(item - 1, 0);
    view->scrollTo(at);
    return at;
}

// A click as the mouse delivers it.  The toolkit gives the focus on a press
// only for input from the window system to an active window; a simulated
// press gives it as a real one does: to the control under the pointer, or
// its nearest parent, whose focus policy takes the focus on a click.
void SendClick(QWidget* target, QPoint at, bool doubleClick = false,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    for (QWidget* w = target; w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget())
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
            w->setFocus(Qt::MouseFocusReason);
            break;
        }
    QPointF local(at);
    QPointF global(target->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, modifiers);
    QCoreApplication::sendEvent(target, &release);
    if (doubleClick) {
        QMouseEvent dbl(QEvent::MouseButtonDblClick, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dbl);
        QMouseEvent release2(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                             Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release2);
    }
}

}  // namespace

bool DialogWindowsAvailable()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return false;
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        if (shownHook)
            return true;
    }
    return QGuiApplication::platformName() != QLatin1String("offscreen") &&
           QGuiApplication::platformName() != QLatin1String("minimal");
}

void CallDialogShownHook(Dialog& dialog)
{
    DialogShownHook hook;
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        hook = shownHook;
    }
    if (hook)
        hook(dialog);
}

void SetDialogFrameMeasuredAsNone(bool none)
{
    frameMeasuredAsNone = none;
}

void SetDialogShownHook(DialogShownHook hook)
{
    std::lock_guard<std::mutex> lock(hookMutex);
    shownHook = std::move(hook);
}

namespace {
std::vector<Dialog::Impl*> openWindows;   // user-interface thread only
}

void FlushAllDialogRefreshes()
{
    for (Dialog::Impl* d : openWindows)
        d->FlushRefresh();
}

int RunDialogWindow(Dialog& dialog)
{
    Dialog::Impl& d = dialog.impl();
    // The dialogs behind show their latest values while this one is up.
    FlushAllDialogRefreshes();
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    DialogWindow window(dialog, parent);
    window.setModal(true);
    d.view = &window;
    openWindows.push_back(&d);
    QPointer<DialogWindow> guard(&window);
    QTimer::singleShot(0, &window, [&dialog, guard] {
        if (guard && guard->isVisible())
            CallDialogShownHook(dialog);
    });
    int code = window.exec();
    openWindows.erase(std::remove(openWindows.begin(), openWindows.end(), &d), openWindows.end());
    d.pendingRefresh.clear();
    d.view = nullptr;
    if (d.exitRequested)
        code = d.exitCode;
    return code;
}

bool SimulateKeys(Dialog& dialog, int controlId, std::string_view utf8)
{
    QWidget* target = ControlOf(dialog, controlId);
    if (!target)
        return false;
    if (auto* s = dynamic_cast<SimpleComboBox*>(target))
        target = s->edit;
    else if (auto* b = qobject_cast<QComboBox*>(target); b && b->isEditable())
        target = b->lineEdit();
    target->setFocus(Qt::OtherFocusReason);
    const QString text = QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size()));
    for (QChar ch : text) {
        int key = Qt::Key_unknown;
        QString t(ch);
        if (ch == QLatin1Char('\b')) {
            key = Qt::Key_Backspace;
            t.clear();
        } else if (ch == QChar(0x1B)) {
            key = Qt::Key_Escape;
            t.clear();
        } else if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            key = Qt::Key_Return;
            t.clear();
        } else if (ch.unicode() < 128 && ch.isLetterOrNumber()) {
            key = ch.toUpper().unicode();
        } else if (ch == QLatin1Char(' ')) {
            key = Qt::Key_Space;
        }
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, t);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, t);
        QCoreApplication::sendEvent(target, &release);
        if (!WindowOf(dialog))
            break;
    }
    return true;
}

bool SimulateClick(Dialog& dialog, int controlId)
{
    QWidget* target = ControlOf(dialog, controlId);
    if (!target)
        return false;
    QPoint at = target->rect().center();
    if (auto* b = qobject_cast<QAbstractButton*>(target)) {
        // On the box or the circle, where a click always counts.
        if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b))
            at = b->layoutDirection() == Qt::RightToLeft ? QPoint(b->width() - 5, b->height() / 2)
                                                         : QPoint(5, b->height() / 2);
    }
    SendClick(target, at);
    return true;
}

bool SimulateDoubleClick(Dialog& dialog, int controlId, int item)
{
    QAbstractItemView* list = LinesView(ControlOf(dialog, controlId));
    const QModelIndex at = ShownLine(list, item);
    if (!at.isValid())
        return false;
    SendClick(list->viewport(), list->visualRect(at).center(), true);
    return true;
}

bool SimulateSelect(Dialog& dialog, int controlId, int item)
{
    QWidget* target = ControlOf(dialog, controlId);
    if (!target)
        return false;
    if (auto* b = qobject_cast<QComboBox*>(target)) {
        if (item < 1 || item > b->count() || !b->isEnabled())
            return false;
        b->setCurrentIndex(item - 1);   // as a choice from the dropped list
        return true;
    }
    QAbstractItemView* list = LinesView(target);
    const QModelIndex at = ShownLine(list, item);
    if (!at.isValid())
        return false;
    SendClick(list->viewport(), list->visualRect(at).center());
    return true;
}

bool SimulateSelectMore(Dialog& dialog, int controlId, int item)
{
    QAbstractItemView* list = qobject_cast<QListView*>(ControlOf(dialog, controlId));
    const QModelIndex at = ShownLine(list, item);
    if (!at.isValid())
        return false;
    SendClick(list->viewport(), list->visualRect(at).center(), false, Qt::ControlModifier);
    return true;
}

bool SimulateSpin(Dialog& dialog, int controlId, int steps)
{
    auto* s = dynamic_cast<SpinArrows*>(ControlOf(dialog, controlId));
    if (!s)
        return false;
    QToolButton* b = steps >= 0 ? s->up : s->down;
    for (int k = 0; k < std::abs(steps) && WindowOf(dialog); ++k)
        SendClick(b, b->rect().center());
    return true;
}

CanvasImage GrabDialogWindow(Dialog& dialog)
{
    DialogWindow* w = WindowOf(dialog);
    if (!w)
        return CanvasImage{};
    return canvas::ImageCopy(w->grab().toImage());
}

std::string ShownWindowTitle(Dialog& dialog)
{
    DialogWindow* w = WindowOf(dialog);
    return w ? w->windowTitle().toStdString() : std::string();
}

bool InspectControl(Dialog& dialog, int controlId, ControlLayout& layout)
{
    QWidget* target = ControlOf(dialog, controlId);
    if (!target)
        return false;
    DialogWindow* w = WindowOf(dialog);
    const QRect box = w->LaidOutBox(target);
    layout.left = box.left();
    layout.top = box.top();
    layout.width = box.width();
    layout.height = box.height();
    layout.lineHeight = QFontMetrics(w->font()).height();
    layout.wraps = false;
    layout.wholeText = false;
    if (auto* l = qobject_cast<QLabel*>(target)) {
        const QFontMetrics fm(l->font());
        const QRect room = l->contentsRect();
        layout.wraps = l->wordWrap();
        layout.wholeText = !layout.wraps && !l->text().contains(QLatin1Char('\n')) &&
                           fm.horizontalAdvance(l->text()) <= room.width() && fm.height() <= room.height();
    } else if (auto* e = qobject_cast<QLineEdit*>(target)) {
        // The edit field's sunken border takes 2 pixels a side and its text
        // margin 1 more.
        const QFontMetrics fm(e->font());
        layout.wholeText = fm.horizontalAdvance(e->text()) <= box.width() - 6 && fm.height() <= box.height() - 4;
    } else if (qobject_cast<QCheckBox*>(target) || qobject_cast<QRadioButton*>(target)) {
        // The box or circle, its spacing and the text as the style lays them
        // out.
        const QSize need = target->sizeHint();
        layout.wholeText = need.width() <= box.width() && QFontMetrics(target->font()).height() <= box.height();
    } else if (auto* b = qobject_cast<QPushButton*>(target)) {
        // The bevel takes 2 pixels a side.
        const QFontMetrics fm(b->font());
        layout.wholeText = fm.horizontalAdvance(b->text()) <= box.width() - 4 && fm.height() <= box.height() - 2;
    }
    return true;
}

bool InspectWindow(Dialog& dialog, WindowLayout& layout)
{
    DialogWindow* w = WindowOf(dialog);
    if (!w)
        return false;
    QFont bold = w->font();
    bold.setBold(true);
    layout.width = w->width();
    layout.titleWidth = QFontMetrics(bold).horizontalAdvance(w->windowTitle());
    return true;
}

bool InspectWindowOnScreen(Dialog& dialog, WindowOnScreen& place)
{
    DialogWindow* w = WindowOf(dialog);
    if (!w)
        return false;
    const auto box = [](const QRect& r) { return WindowBox{r.left(), r.top(), r.width(), r.height()}; };
    place.frame = box(w->frameGeometry());
    place.client = box(w->geometry());
    const QScreen* screen = w->screen();
    place.available = screen != nullptr ? box(screen->availableGeometry()) : WindowBox{};
    place.scrolls = w->Scrolls();
    return true;
}

bool InspectShownPart(Dialog& dialog, int controlId, WindowBox& shown)
{
    QWidget* target = ControlOf(dialog, controlId);
    if (!target)
        return false;
    DialogWindow* w = WindowOf(dialog);
    const QRect part = w->ShownPart(target);
    shown = part.isEmpty() ? WindowBox{} : WindowBox{part.left(), part.top(), part.width(), part.height()};
    return true;
}

int FocusedControl(Dialog& dialog)
{
    DialogWindow* w = WindowOf(dialog);
    return w ? w->FocusedId() : 0;
}

bool SimulateCloseButton(Dialog& dialog)
{
    DialogWindow* w = WindowOf(dialog);
    if (!w)
        return false;
    w->close();
    return true;
}

void DeliverPendingInput()
{
    QCoreApplication::processEvents();
}

void PostToUi(std::function<void()> code, int delayMs)
{
    QTimer::singleShot(delayMs, QCoreApplication::instance(), std::move(code));
}

}  // namespace platform
