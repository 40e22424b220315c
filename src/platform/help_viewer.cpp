#include "platform/help_viewer.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextCursor>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/application.h"
#include "platform/byte_order.h"
#include "platform/canvas_registry.h"
#include "platform/help_file_check.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "platform/ui_calls.h"

#ifdef HAVE_CHMLIB
#include <chm_lib.h>
#endif

namespace platform {

namespace {

const std::string Prefix = "mk:@MSITStore:";

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (AsciiLower(text[i]) != AsciiLower(prefix[i]))
            return false;
    return true;
}

std::string Trim(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

#ifdef HAVE_CHMLIB
// An open compiled help file.  A file whose layout fails the check is not
// handed to the help library at all and counts as not opened; an object
// whose compressed blocks fail it is not read, and the file counts as
// damaged from then on.
class ChmArchive {
public:
    explicit ChmArchive(const std::string& path)
        : check_(path), file_(check_.LayoutIsSound() ? chm_open(path.c_str()) : nullptr)
    {
    }
    ~ChmArchive()
    {
        if (file_ != nullptr)
            chm_close(file_);
    }
    ChmArchive(const ChmArchive&) = delete;
    ChmArchive& operator=(const ChmArchive&) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    // True once an object was refused for its compressed blocks.
    bool FoundDamaged() const { return damaged_; }
    // True when the last read was refused for them.
    bool LastReadDamaged() const { return lastReadDamaged_; }
    // A page asked for anew: its reads may decode the most a request may.
    void StartRequest() { check_.StartRequest(); }

    // The bytes of an object by its path inside ("/dir/page.htm").
    bool Read(const std::string& path, std::string& bytes)
    {
        lastReadDamaged_ = false;
        if (file_ == nullptr || path.empty() || path.size() > CHM_MAX_PATHLEN)
            return false;
        // A request reads its page up to three times (the start page's
        // look-up, the page, the window's load): the library would decode it
        // each time.
        if (path == lastPath_) {
            bytes = lastBytes_;
            return true;
        }
        chmUnitInfo info{};
        if (chm_resolve_object(file_, path.c_str(), &info) != CHM_RESOLVE_SUCCESS)
            return false;
        // Help pages are small; anything huge is a damaged directory entry.
        if (info.length > HelpFileCheck::LongestObjectBytes)
            return false;
        if (!check_.ObjectIsSound(static_cast<std::uint64_t>(info.space), info.start, info.length)) {
            damaged_ = true;
            lastReadDamaged_ = true;
            return false;
        }
        bytes.assign(static_cast<std::size_t>(info.length), '\0');
        if (info.length == 0)
            return true;
        const LONGINT64 got = chm_retrieve_object(file_, &info, reinterpret_cast<unsigned char*>(bytes.data()), 0,
                                                  static_cast<LONGINT64>(info.length));
        if (got != static_cast<LONGINT64>(info.length))
            return false;
        lastPath_ = path;
        lastBytes_ = bytes;
        return true;
    }

    // The start page: the default topic of the file's system data, else a
    // usual index page, else the first HTML page.
    std::string StartPage()
    {
        std::string system;
        if (Read("/#SYSTEM", system) && system.size() > 4) {
            std::size_t at = 4;  // version
            while (at + 4 <= system.size()) {
                const auto* entry = reinterpret_cast<const std::uint8_t*>(system.data()) + at;
                const unsigned code = GetLe16(entry);
                const std::size_t length = GetLe16(entry + 2);
                at += 4;
                if (at + length > system.size())
                    break;
                if (code == 2) {
                    std::string topic = system.substr(at, length);
                    topic = topic.substr(0, topic.find('\0'));
                    if (!topic.empty()) {
                        if (topic[0] != '/')
                            topic.insert(topic.begin(), '/');
                        std::string ignored;
                        if (Read(topic, ignored))
                            return topic;
                    }
                }
                at += length;
            }
        }
        for (const char* candidate : {"/index.htm", "/index.html", "/default.htm", "/default.html"}) {
            std::string ignored;
            if (Read(candidate, ignored))
                return candidate;
        }
        std::string first;
        chm_enumerate(
            file_, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES,
            [](chmFile*, chmUnitInfo* info, void* context) -> int {
                const std::string path = info->path;
                const std::size_t dot = path.rfind('.');
                const std::string extension = dot == std::string::npos ? std::string() : path.substr(dot);
                if (extension == ".htm" || extension == ".html" || extension == ".HTM" || extension == ".HTML") {
                    *static_cast<std::string*>(context) = path;
                    return CHM_ENUMERATOR_SUCCESS;
                }
                return CHM_ENUMERATOR_CONTINUE;
            },
            &first);
        return first;
    }

private:
    HelpFileCheck check_;
    chmFile* file_;
    bool damaged_ = false;
    bool lastReadDamaged_ = false;
    std::string lastPath_;  // the object read last, and its bytes
    std::string lastBytes_;
};
#else
class ChmArchive {
public:
    explicit ChmArchive(const std::string&) {}
    bool FoundDamaged() const { return false; }
};
#endif

// The text of an HTML page: its declared character set, else UTF-8 when it
// is valid UTF-8, else code page 1251 (the help files are Russian and
// English).
QString DecodePage(const std::string& bytes)
{
    static const QRegularExpression charsetPattern(QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9_-]+)"),
                                                   QRegularExpression::CaseInsensitiveOption);
    const QString head = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(std::min<std::size_t>(bytes.size(), 2048)));
    const QRegularExpressionMatch match = charsetPattern.match(head);
    const QString charset = match.hasMatch() ? match.captured(1).toLower() : QString();
    if (charset == "windows-1251" || charset == "cp1251" || charset == "x-cp1251")
        return QString::fromStdString(Cp1251ToUtf8(bytes));
    if (charset == "iso-8859-1" || charset == "windows-1252" || charset == "us-ascii")
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!utf8.hasError())
        return text;
    return QString::fromStdString(Cp1251ToUtf8(bytes));
}

// The picture that stands for one that is not shown: the icon Qt draws for a
// missing picture, as PNG bytes.
const QByteArray& MissingPictureBytes()
{
    static const QByteArray bytes = [] {
        QImage icon(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
        if (icon.isNull()) {
            icon = QImage(16, 16, QImage::Format_ARGB32);
            icon.fill(Qt::transparent);
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        icon.save(&buffer, "PNG");
        return png;
    }();
    return bytes;
}

// What one page may hand the text layout, which runs on the user-interface
// thread: the layout of a line it cannot break takes time that grows as the
// square of the line (a word of 64 Ki letters 0.6 s, of 1 Mi three minutes,
// NUL bytes the same), a parse of deeply nested elements as their square,
// and a table in a table is laid out twice for its widths, so each level
// doubles the time of what it holds.  Within these bounds any page is laid
// out in well under a second; our own pages stay far inside them (7,600
// letters, 155 tags, words of 35 letters, no table in a table).  NUL bytes
// are dropped, as HTML drops them.
constexpr qsizetype LongestPageChars = 64 * 1024;
constexpr int MostPageTags = 1024;
constexpr int LongestUnbrokenRun = 512;  // letters between two blanks, tags not counted
constexpr int DeepestTables = 4;         // tables and floating boxes within each other

// Where a page must be cut for the bounds on its length, its tags and its
// runs of letters without a blank: the page's length when it need not be.
qsizetype PageCut(const QString& text)
{
    const qsizetype end = std::min(text.size(), LongestPageChars);
    int tags = 0;
    int run = 0;
    for (qsizetype at = 0; at < end;) {
        const QChar c = text[at];
        // The parser takes every "<" for a tag, named or not.
        if (c == u'<') {
            if (++tags > MostPageTags)
                return at;
            const qsizetype close = text.indexOf(u'>', at + 1);
            at = close < 0 ? text.size() : close + 1;
            continue;
        }
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f')
            run = 0;
        else if (++run > LongestUnbrokenRun)
            return at;
        ++at;
    }
    return std::min(text.size(), LongestPageChars);
}

// The text layout keeps lengths in fixed-point units that overflow at about
// 33 million pixels, and a table whose cell padding or spacing passes that
// is laid out for ever.  Lengths are numbers in the markup; ours have at
// most three digits.  A number is a run of digits that does not continue a
// name or a colour ("h1", "#003366").
constexpr int MostLengthDigits = 5;

bool HasHugeNumber(QStringView markup)
{
    int digits = 0;
    bool counting = false;
    for (qsizetype at = 0; at < markup.size(); ++at) {
        const QChar c = markup[at];
        if (c < u'0' || c > u'9') {
            digits = 0;
            counting = false;
            continue;
        }
        if (digits++ == 0) {
            const QChar before = at > 0 ? markup[at - 1] : QChar(u' ');
            counting = !(before.isLetterOrNumber() || before == u'#' || before == u'_');
        }
        if (counting && digits > MostLengthDigits)
            return true;
    }
    return false;
}

// True when the page's tags or style elements hold a number too long for a
// length (its text may hold any number).
bool MarkupHasHugeNumber(const QString& text)
{
    for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at)) {
        qsizetype close = text.indexOf(u'>', at + 1);
        if (close < 0)
            close = text.size();
        if (HasHugeNumber(QStringView(text).mid(at, close - at)))
            return true;
        if (QStringView(text).mid(at + 1, 5).compare(u"style", Qt::CaseInsensitive) == 0) {
            qsizetype end = text.indexOf(QStringLiteral("</style"), close, Qt::CaseInsensitive);
            if (end < 0)
                end = text.size();
            if (close < end && HasHugeNumber(QStringView(text).mid(close, end - close)))
                return true;
            close = end;
        }
        at = close;
    }
    return false;
}

// A document that only parses a page, to see how deep its tables go: it
// loads nothing (a style sheet is empty, a picture the missing one) and is
// never laid out.
class ParsedPage : public QTextDocument {
public:
    explicit ParsedPage(const QString& html) { setHtml(html); }
    // Tables and floating boxes within each other, at the deepest.
    int FrameDepth() const { return Depth(rootFrame()); }

protected:
    QVariant loadResource(int type, const QUrl&) override
    {
        if (type == QTextDocument::ImageResource)
            return MissingPictureBytes();
        return QString();
    }

private:
    static int Depth(const QTextFrame* frame)
    {
        int deepest = 0;
        for (const QTextFrame* child : frame->childFrames())
            deepest = std::max(deepest, 1 + Depth(child));
        return deepest;
    }
};

// The page a help window lays out: the page itself when it is within the
// bounds above; cut where it leaves them, under a note that says so; or, with
// its tables too deep or a length too long, only a note.
QString BoundedPage(const QString& decoded)
{
    QString text = decoded;
    text.remove(QChar(0));
    const qsizetype cut = PageCut(text);
    const bool isCut = cut < text.size();
    text.truncate(cut);
    if (MarkupHasHugeNumber(text) || ParsedPage(text).FrameDepth() > DeepestTables)
        return QStringLiteral("<html><body><p><i>Страница справки слишком сложна и не показана. / The help page is too "
                              "complex to be shown.</i></p></body></html>");
    if (isCut)
        return QStringLiteral("<p><i>Страница справки слишком велика: показано её начало. / The help page is too "
                              "long: only its beginning is shown.</i></p>") +
               text;
    return text;
}

// The line that stands for a page the help file does not hold.
QString MissingPageText(const std::string& page)
{
    return QStringLiteral("Страница справки не найдена: %1 / Help page not found: %1").arg(QString::fromUtf8(page.c_str()));
}

QString MissingPageHtml(const std::string& page)
{
    return QStringLiteral("<html><body><p>%1</p></body></html>").arg(MissingPageText(page).toHtmlEscaped());
}

// The page that stands for one the help file holds in blocks that cannot be
// read safely: the file is damaged, not the topic missing.
QString DamagedPageHtml(const std::string& file)
{
    const QString name = QString::fromUtf8(file.c_str()).toHtmlEscaped();
    return QStringLiteral("<html><body><p>Файл справки не найден или повреждён: %1 / Help file not found or damaged: "
                          "%1</p></body></html>")
        .arg(name);
}

// A help window: a text browser that takes its pages and pictures from the
// help file.
class HelpWindow : public QTextBrowser {
public:
    // Reads its pages from the archive the request opened.
    HelpWindow(const std::string& file, std::unique_ptr<ChmArchive> archive)
        : file_(file), archive_(std::move(archive))
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setOpenExternalLinks(false);
    }

    // Esc closes the window, as it closes the dialogs.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            close();
            return;
        }
        QTextBrowser::keyPressEvent(event);
    }

    // A page, picture or style sheet: only an object of the window's own help
    // file.  Any other address (a local file or device, the network, data
    // written in the page, the program's resources) is shown as missing and
    // never opened.  Every answer is a value the document takes as loaded: on
    // a null one it would open a local file by the name itself, and it loads a
    // picture whose bytes do not decode from the file of its name.
    QVariant loadResource(int type, const QUrl& name) override
    {
        std::string path = name.toString().toStdString();
        std::string bytes;
        bool read = false;
        bool damaged = false;
#ifdef HAVE_CHMLIB
        if (name.scheme() == QLatin1String("chm")) {
            path = QUrl::fromPercentEncoding(name.path().toUtf8()).toStdString();
            read = archive_ && archive_->Read(path, bytes);
            damaged = !read && archive_ && archive_->LastReadDamaged();
        }
#endif
        const QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
        switch (type) {
        case QTextDocument::HtmlResource:
            // A link to a page the file does not hold says so in the window
            // rather than showing an empty page.
            if (!read)
                return damaged ? DamagedPageHtml(file_) : MissingPageHtml(path);
            return BoundedPage(DecodePage(bytes));
        case QTextDocument::ImageResource:
            if (!read || QImage::fromData(data).isNull())
                return MissingPictureBytes();
            return data;
        default:
            if (!read)
                return QString();
            return data;
        }
    }

protected:
    // A link followed, or Back and Forward: a new request.  The first page
    // is the request that opened the window, whose reads have begun.
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override
    {
#ifdef HAVE_CHMLIB
        if (shown_ && archive_)
            archive_->StartRequest();
#endif
        shown_ = true;
        QTextBrowser::doSetSource(name, type);
    }

private:
    std::string file_;
    std::unique_ptr<ChmArchive> archive_;
    bool shown_ = false;
};

std::vector<QPointer<HelpWindow>> helpWindows;

QString PageUrl(const std::string& page, const std::string& anchor)
{
    QUrl url;
    url.setScheme(QStringLiteral("chm"));
    url.setPath(QString::fromUtf8(page.c_str()));
    if (!anchor.empty())
        url.setFragment(QString::fromUtf8(anchor.c_str()));
    return url.toString();
}

// The help window's place: in front of the modal dialog whose "?" asked for
// it (that dialog holds every other window back, so the help window is made
// its transient: stacked above it, taking input and closable while the dialog
// stays open), at most 800 x 600 and wholly inside the screen's free area,
// centred on the dialog or the screen.  It stays open when the dialog closes.
void PlaceHelpWindow(HelpWindow& window, QWidget* dialog)
{
    constexpr int Width = 800;
    constexpr int Height = 600;
    QScreen* screen = dialog != nullptr ? dialog->screen() : QGuiApplication::primaryScreen();
    const QRect free = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, Width, Height);
    // Nine tenths of the free area leaves room for the window's own frame.
    const QSize size(std::min(Width, free.width() * 9 / 10), std::min(Height, free.height() * 9 / 10));
    QRect place(QPoint(0, 0), size);
    place.moveCenter(dialog != nullptr ? dialog->frameGeometry().center() : free.center());
    place.moveLeft(std::clamp(place.left(), free.left(), free.right() + 1 - size.width()));
    place.moveTop(std::clamp(place.top(), free.top(), free.bottom() + 1 - size.height()));
    // A move places the outer frame, title bar included, once it is known.
    window.resize(size);
    window.move(place.topLeft());
    if (dialog == nullptr)
        return;
    window.winId();  // makes the native window, whose handle takes the transient parent
    QWindow* own = window.windowHandle();
    QWindow* above = dialog->window()->windowHandle();
    if (own == nullptr || above == nullptr)
        return;
    own->setTransientParent(above);
    // Once the dialog is gone the help window stands on its own.
    QObject::connect(above, &QWindow::visibleChanged, own, [own](bool visible) {
        if (!visible)
            own->setTransientParent(nullptr);
    });
}

// A page of an opened help file, as ReadHelpPage gives it.
bool ReadPage([[maybe_unused]] ChmArchive& archive, const std::string& file, [[maybe_unused]] const std::string& page,
              std::string& content, std::string& resolvedPage, std::string& error)
{
    content.clear();
    resolvedPage.clear();
#ifdef HAVE_CHMLIB
    const std::string damaged = "Файл справки не найден или повреждён:\r" + file + "\rHelp file not found or damaged:\r" + file;
    if (!archive.IsOpen()) {
        error = damaged;
        return false;
    }
    const std::string wanted = page.empty() ? archive.StartPage() : page;
    if (wanted.empty() || !archive.Read(wanted, content)) {
        if (archive.FoundDamaged()) {
            error = damaged;
            return false;
        }
        const std::string shown = page.empty() ? std::string("(start page)") : page;
        error = "Страница справки не найдена:\r" + shown + "\rHelp page not found:\r" + shown + "\r" + file;
        return false;
    }
    resolvedPage = wanted;
    return true;
#else
    error = "Справка недоступна.\rHelp is not available:\r" + file;
    return false;
#endif
}

void ShowHelpOnUiThread(const std::string& address)
{
    HelpAddress parsed;
    if (!ParseHelpAddress(address, parsed)) {
        ShowMessageBox("Справка недоступна: неверный адрес.\rHelp is not available: wrong address.\r" + address,
                       "Help", MsgButtons::Ok, MsgIcon::Exclamation);
        return;
    }
    // One archive serves the request and then the window, so the file is
    // checked, opened and its blocks decoded once.
    auto archive = std::make_unique<ChmArchive>(parsed.file);
    std::string content, page, error;
    std::string missingPage;
    if (!ReadPage(*archive, parsed.file, parsed.page, content, page, error)) {
        // A file that is there without the page (a topic missing in one
        // language) opens at its start page, with a line naming the page;
        // a missing, unreadable or damaged file gives a box.
        std::string startError;
        if (parsed.page.empty() || archive->FoundDamaged() ||
            !ReadPage(*archive, parsed.file, "", content, page, startError)) {
            ShowMessageBox(error, "Help", MsgButtons::Ok, MsgIcon::Exclamation);
            return;
        }
        missingPage = parsed.page;
        parsed.anchor.clear();
    }
    auto* window = new HelpWindow(parsed.file, std::move(archive));
    const std::size_t slash = parsed.file.find_last_of('/');
    window->setWindowTitle(QString::fromUtf8(parsed.file.substr(slash == std::string::npos ? 0 : slash + 1).c_str()));
    window->setSource(QUrl(PageUrl(page, parsed.anchor)), QTextDocument::HtmlResource);
    if (!window->documentTitle().isEmpty())
        window->setWindowTitle(window->documentTitle());
    if (!missingPage.empty()) {
        QTextCursor cursor(window->document());
        cursor.movePosition(QTextCursor::Start);
        cursor.insertHtml(QStringLiteral("<p><i>%1</i></p>").arg(MissingPageText(missingPage).toHtmlEscaped()));
        cursor.insertBlock();
    }
    PlaceHelpWindow(*window, QApplication::activeModalWidget());
    window->show();
    window->activateWindow();
    helpWindows.emplace_back(window);
}

}  // namespace

bool ParseHelpAddress(const std::string& address, HelpAddress& parsed)
{
    const std::string text = Trim(address);
    if (!StartsWithNoCase(text, Prefix))
        return false;
    std::string rest = text.substr(Prefix.size());
    parsed = HelpAddress{};
    const std::size_t separator = rest.find("::");
    if (separator == std::string::npos) {
        parsed.file = rest;
    } else {
        parsed.file = rest.substr(0, separator);
        std::string inside = rest.substr(separator + 2);
        const std::size_t hash = inside.find('#');
        if (hash != std::string::npos) {
            parsed.anchor = inside.substr(hash + 1);
            inside.erase(hash);
        }
        for (char& ch : inside)
            if (ch == '\\')
                ch = '/';
        if (!inside.empty() && inside[0] != '/')
            inside.insert(inside.begin(), '/');
        parsed.page = inside == "/" ? std::string() : inside;
    }
    return !parsed.file.empty();
}

bool HelpPageLaidOutWhole(const std::string& bytes)
{
    bool whole = false;
    RunOnUiThread([&] {
        const QString decoded = DecodePage(bytes);
        whole = BoundedPage(decoded) == decoded;
    });
    return whole;
}

bool ReadHelpPage(const std::string& file, const std::string& page, std::string& content, std::string& resolvedPage,
                  std::string& error)
{
    ChmArchive archive(file);
    return ReadPage(archive, file, page, content, resolvedPage, error);
}

namespace {
std::mutex& hookMutex = *new std::mutex;
HelpViewerHook& testHook = *new HelpViewerHook;
// Counts the drops of the queued requests: a request carries the count of its
// posting and is not shown once the count has moved on.
std::atomic<unsigned> helpRequestDrops{0};
}  // namespace

void DropQueuedHelpRequests()
{
    ++helpRequestDrops;
}

void SetHelpViewerHook(HelpViewerHook hook)
{
    std::lock_guard<std::mutex> lock(hookMutex);
    testHook = std::move(hook);
}

void OpenHelpViewer(const std::string& address)
{
    HelpViewerHook hook;
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        hook = testHook;
    }
    if (hook) {
        hook(address);
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    // Queued even on the user-interface thread, so the caller returns at once.
    const unsigned drops = helpRequestDrops.load();
    PostToUiThread([address, drops] {
        if (drops == helpRequestDrops.load())
            ShowHelpOnUiThread(address);
    });
}

int HelpWindowCount()
{
    int count = 0;
    RunOnUiThread([&] {
        for (const QPointer<HelpWindow>& window : helpWindows)
            if (!window.isNull() && window->isVisible())
                ++count;
    });
    return count;
}

std::string LastHelpWindowText()
{
    std::string text;
    RunOnUiThread([&] {
        for (auto it = helpWindows.rbegin(); it != helpWindows.rend(); ++it)
            if (!it->isNull()) {
                text = (*it)->toPlainText().toStdString();
                return;
            }
    });
    return text;
}

namespace {
HelpWindow* NewestHelpWindow()
{
    for (auto it = helpWindows.rbegin(); it != helpWindows.rend(); ++it)
        if (!it->isNull())
            return it->data();
    return nullptr;
}
}  // namespace

CanvasImage GrabLastHelpWindow()
{
    CanvasImage copy;
    RunOnUiThread([&] {
        HelpWindow* window = NewestHelpWindow();
        if (window == nullptr)
            return;
        copy = canvas::ImageCopy(window->viewport()->grab().toImage());
    });
    return copy;
}

bool ClickHelpLink(const std::string& href)
{
    bool clicked = false;
    RunOnUiThread([&] {
        HelpWindow* window = NewestHelpWindow();
        if (window == nullptr)
            return;
        const QString wanted = QString::fromUtf8(href.c_str());
        for (QTextBlock block = window->document()->begin(); block.isValid() && !clicked; block = block.next()) {
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid() || !fragment.charFormat().isAnchor() ||
                    fragment.charFormat().anchorHref() != wanted)
                    continue;
                // The middle of the link's first line, in the viewport.
                QTextCursor cursor(window->document());
                cursor.setPosition(fragment.position());
                window->setTextCursor(cursor);
                window->ensureCursorVisible();
                const QRect first = window->cursorRect(cursor);
                cursor.setPosition(fragment.position() + 1);
                const QRect second = window->cursorRect(cursor);
                const QPointF at((first.left() + second.left()) / 2.0 + 0.5, first.center().y());
                const QPointF global = window->viewport()->mapToGlobal(at);
                QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(window->viewport(), &press);
                QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(window->viewport(), &release);
                clicked = true;
                break;
            }
        }
    });
    return clicked;
}

HelpWindowPlace NewestHelpWindowPlace()
{
    HelpWindowPlace place;
    RunOnUiThread([&] {
        HelpWindow* window = NewestHelpWindow();
        if (window == nullptr || !window->isVisible())
            return;
        place.shown = true;
        // Qt lets input reach a window while a modal one is up only when the
        // modal window is the window itself or one of its parents or
        // transient parents; those are also the windows it is stacked above.
        const QWindow* modal = QGuiApplication::modalWindow();
        place.inFrontOfModalDialog = modal == nullptr;
        for (const QWindow* w = window->windowHandle(); w != nullptr && !place.inFrontOfModalDialog;
             w = w->parent() != nullptr ? w->parent() : w->transientParent())
            place.inFrontOfModalDialog = w == modal;
        const QScreen* screen = window->screen();
        place.insideScreen = screen != nullptr && screen->availableGeometry().contains(window->geometry());
    });
    return place;
}

bool ScrollNewestHelpWindowAsUser()
{
    bool moved = false;
    RunOnUiThread([&] {
        HelpWindow* window = NewestHelpWindow();
        if (window == nullptr || window->windowHandle() == nullptr)
            return;
        // Page Down as the keyboard delivers it, to the native window: Qt
        // drops it there when a modal dialog holds the window back.
        const int before = window->verticalScrollBar()->value();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::sendEvent(window->windowHandle(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::sendEvent(window->windowHandle(), &release);
        moved = window->verticalScrollBar()->value() > before;
    });
    return moved;
}

void PressEscapeInNewestHelpWindow()
{
    RunOnUiThread([] {
        HelpWindow* window = NewestHelpWindow();
        if (window == nullptr || window->windowHandle() == nullptr)
            return;
        // As the keyboard delivers it, to the native window.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(window->windowHandle(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(window->windowHandle(), &release);
    });
}

void CloseHelpWindows()
{
    RunOnUiThread([] {
        for (QPointer<HelpWindow>& window : helpWindows)
            if (!window.isNull())
                window->close();
        helpWindows.clear();
    });
}

}  // namespace platform
