#include "platform/help_window.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTimer>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextCursor>
#include <QUrl>
#include <QWindow>

#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/byte_order.h"
#include "platform/help_file_check.h"
#include "platform/help_viewer.h"
#include "platform/text.h"

#ifdef HAVE_CHMLIB
#include <chm_lib.h>
#endif

namespace platform {

namespace {

#ifdef HAVE_CHMLIB
// An open compiled help file.  A file whose layout fails the check is not
// handed to the help library at all and counts as not opened; an object
// whose compressed blocks fail it is not read, and the file counts as
// damaged from then on.  `source` is what is opened: in the viewer the
// judged descriptor's own entry under /proc/self/fd, which reaches the file
// the program judged whatever its name leads to by now; empty where the
// program found no file.
class ChmArchive {
public:
    explicit ChmArchive(const std::string& source)
        : path_(source), opened_(Identity(source)), check_(source),
          file_(!source.empty() && check_.LayoutIsSound() ? chm_open(source.c_str()) : nullptr)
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
    // True when the file opened is no longer as it was (emptied or written
    // over while a window shows it; a name looked up anew, as ReadHelpPage's,
    // also when the file was removed): an object not found then says the
    // file is damaged, not that the topic is missing.
    bool FileChanged() const { return Identity(path_) != opened_; }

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
    // What tells one state of a file from another without reading it.
    struct FileIdentity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        std::int64_t modifiedNs = -1;
        bool operator!=(const FileIdentity& other) const
        {
            return device != other.device || inode != other.inode || size != other.size ||
                   modifiedNs != other.modifiedNs;
        }
    };
    static FileIdentity Identity(const std::string& path)
    {
        struct stat status {};
        FileIdentity identity;
        if (::stat(path.c_str(), &status) != 0)
            return identity;
        identity.device = status.st_dev;
        identity.inode = status.st_ino;
        identity.size = status.st_size;
        identity.modifiedNs = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
        return identity;
    }

    std::string path_;
    FileIdentity opened_;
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
// The pictures of one page decode to at most 8 Mi pixels (32 MiB), each
// object counted once however many addresses name it; ours are 800 x 600,
// at most two a page.  A picture past the bound is shown as missing.
constexpr std::uint64_t MostPagePicturePixels = std::uint64_t{8} << 20;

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
    // NUL bytes count towards the page's length, so that a page of nothing
    // else is cut under the note too, not shown empty without a word.
    QString text = decoded.left(LongestPageChars);
    bool isCut = text.size() < decoded.size();
    text.remove(QChar(0));
    const qsizetype cut = PageCut(text);
    isCut = isCut || cut < text.size();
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

// The viewer's guard on its own work.  A page whose layout or drawing
// never ends (or ends only after minutes) holds the viewer's main thread;
// how long that takes on the clock says little, since a busy computer gives
// the viewer a slice of a core and our own pages then take seconds too.  So
// the viewer judges a page by the processor time its main thread spent on
// it: a heartbeat on the main thread marks it idle every HeartbeatMs, and a
// guard thread ends the viewer when the main thread has spent more than
// PageCpuNs since it was last idle, after telling the program which page it
// was working on.  Our own pages take a few hundredths of a second of it.
constexpr std::int64_t PageCpuNs = 2'000'000'000;  // 2 s of the main thread's processor time
constexpr int HeartbeatMs = 100;

clockid_t mainThreadClock{};
// The main thread's processor time when it was last idle, in ns; below 0
// until the guard starts.
std::atomic<std::int64_t> idleCpuNs{-1};
std::mutex& workingPageMutex = *new std::mutex;
std::string& workingPage = *new std::string("(start page)");
// One line at a time on the standard output, from either thread.
std::mutex& answerMutex = *new std::mutex;

std::int64_t MainThreadCpuNs()
{
    timespec time{};
    ::clock_gettime(mainThreadClock, &time);
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// The page the main thread works on, for the line the guard writes.
void SetWorkingPage(const std::string& page)
{
    std::lock_guard<std::mutex> lock(workingPageMutex);
    workingPage = page.empty() ? std::string("(start page)") : page;
}

// Writes a whole line to the program; a program gone ends the viewer.
void WriteLine(const std::string& line)
{
    std::lock_guard<std::mutex> lock(answerMutex);
    std::size_t at = 0;
    while (at < line.size()) {
        const ssize_t wrote = ::write(STDOUT_FILENO, line.data() + at, line.size() - at);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            std::_Exit(0);  // the program is gone
        at += static_cast<std::size_t>(wrote);
    }
}

void GuardMainThread()
{
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(HeartbeatMs));
        const std::int64_t idle = idleCpuNs.load();
        if (idle < 0 || MainThreadCpuNs() - idle <= PageCpuNs)
            continue;
        std::string page;
        {
            std::lock_guard<std::mutex> lock(workingPageMutex);
            page = workingPage;
        }
        WriteLine(HelpLine({"abandoned", page}) + "\n");
        std::_Exit(0);
    }
}

// Tells the program how many help windows are open, once a window closed;
// and that a window follows a link to a page, and has shown it, so that the
// program gives the page the time it gives a page it asked for.
void TellWindowCount();
void TellFollowing(const std::string& page, bool shown);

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

    // The program ends a viewer that shows no window.
    void closeEvent(QCloseEvent* event) override
    {
        QTextBrowser::closeEvent(event);
        if (event->isAccepted())
            QTimer::singleShot(0, [] { TellWindowCount(); });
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
            // The object's path: "b.png?1" and "b.png?2" are one picture.
            path = QUrl::fromPercentEncoding(name.path().toUtf8()).toStdString();
            if (type == QTextDocument::ImageResource) {
                const auto known = pictures_.find(path);
                if (known != pictures_.end())
                    return known->second;
            }
            read = archive_ && archive_->Read(path, bytes);
            damaged = !read && archive_ && (archive_->LastReadDamaged() || archive_->FileChanged());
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
            if (!read)
                return MissingPictureBytes();
            return Picture(path, data);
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
        const bool link = shown_;
        const std::string page = QUrl::fromPercentEncoding(name.path().toUtf8()).toStdString();
#ifdef HAVE_CHMLIB
        if (link && archive_)
            archive_->StartRequest();
#endif
        shown_ = true;
        pictures_.clear();
        picturePixels_ = 0;
        if (link) {
            SetWorkingPage(page);
            TellFollowing(page, false);
        }
        QTextBrowser::doSetSource(name, type);
        if (link) {
            document()->documentLayout()->documentSize();
            TellFollowing(page, true);
        }
    }

private:
    // A picture of the page, decoded once for all its addresses, or the
    // missing one when it does not decode or would take the page's pictures
    // past MostPagePicturePixels (its size is read from its header first).
    QVariant Picture(const std::string& path, const QByteArray& data)
    {
        QVariant& picture = pictures_[path];
        picture = MissingPictureBytes();
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        if (!size.isValid())
            return picture;
        const std::uint64_t pixels = static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height());
        if (pixels > MostPagePicturePixels - picturePixels_)
            return picture;
        const QImage image = reader.read();
        if (image.isNull())
            return picture;
        picturePixels_ += pixels;
        picture = image;
        return picture;
    }

    std::string file_;
    std::unique_ptr<ChmArchive> archive_;
    bool shown_ = false;
    std::map<std::string, QVariant> pictures_;  // the page's pictures by object
    std::uint64_t picturePixels_ = 0;           // what they decoded to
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

// The modal dialog of the program whose "?" asked for a page: its native
// window and its place on the screen.
struct AskingDialog {
    WId id = 0;
    QRect frame;
};

// The help window's place: in front of the modal dialog whose "?" asked for
// it (the window's own process holds no modal dialog, so it takes input while
// the dialog stays open; where the platform can name another process's
// window, it is made the dialog's transient, stacked above it), at most
// 800 x 600 and wholly inside the screen's free area, centred on the dialog
// or the screen.  It stays open when the dialog closes.
void PlaceHelpWindow(HelpWindow& window, const AskingDialog& dialog)
{
    constexpr int Width = 800;
    constexpr int Height = 600;
    QScreen* screen = dialog.id != 0 ? QGuiApplication::screenAt(dialog.frame.center()) : nullptr;
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    const QRect free = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, Width, Height);
    // Nine tenths of the free area leaves room for the window's own frame.
    const QSize size(std::min(Width, free.width() * 9 / 10), std::min(Height, free.height() * 9 / 10));
    QRect place(QPoint(0, 0), size);
    place.moveCenter(dialog.id != 0 ? dialog.frame.center() : free.center());
    place.moveLeft(std::clamp(place.left(), free.left(), free.right() + 1 - size.width()));
    place.moveTop(std::clamp(place.top(), free.top(), free.bottom() + 1 - size.height()));
    // A move places the outer frame, title bar included, once it is known.
    window.resize(size);
    window.move(place.topLeft());
    if (dialog.id == 0 || !QGuiApplication::platformName().startsWith(QLatin1String("xcb")))
        return;
    window.winId();  // makes the native window, whose handle takes the transient parent
    QWindow* own = window.windowHandle();
    QWindow* above = QWindow::fromWinId(dialog.id);
    if (own == nullptr || above == nullptr)
        return;
    QObject::connect(&window, &QObject::destroyed, above, [above] { delete above; });
    own->setTransientParent(above);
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

// Shows a page of the viewer's help file in a new help window; false, with
// the message for a box, when no window opens.
bool ShowPage(const std::string& file, const std::string& source, std::string page, std::string anchor,
              const AskingDialog& dialog, std::string& error)
{
    // One archive serves the request and then the window, so the file is
    // checked, opened and its blocks decoded once.
    auto archive = std::make_unique<ChmArchive>(source);
    std::string content, shownPage;
    std::string missingPage;
    if (!ReadPage(*archive, file, page, content, shownPage, error)) {
        // A file that is there without the page (a topic missing in one
        // language) opens at its start page, with a line naming the page;
        // a missing, unreadable or damaged file gives a box.
        std::string startError;
        if (page.empty() || archive->FoundDamaged() || !ReadPage(*archive, file, "", content, shownPage, startError))
            return false;
        missingPage = page;
        anchor.clear();
    }
    auto* window = new HelpWindow(file, std::move(archive));
    const std::size_t slash = file.find_last_of('/');
    window->setWindowTitle(QString::fromUtf8(file.substr(slash == std::string::npos ? 0 : slash + 1).c_str()));
    window->setSource(QUrl(PageUrl(shownPage, anchor)), QTextDocument::HtmlResource);
    if (!window->documentTitle().isEmpty())
        window->setWindowTitle(window->documentTitle());
    if (!missingPage.empty()) {
        QTextCursor cursor(window->document());
        cursor.movePosition(QTextCursor::Start);
        cursor.insertHtml(QStringLiteral("<p><i>%1</i></p>").arg(MissingPageText(missingPage).toHtmlEscaped()));
        cursor.insertBlock();
    }
    PlaceHelpWindow(*window, dialog);
    window->show();
    window->activateWindow();
    // The page is laid out before the program hears that it is shown.
    window->document()->documentLayout()->documentSize();
    helpWindows.emplace_back(window);
    return true;
}

int OpenWindowCount()
{
    int count = 0;
    for (const QPointer<HelpWindow>& window : helpWindows)
        if (!window.isNull() && window->isVisible())
            ++count;
    return count;
}

HelpWindow* NewestHelpWindow()
{
    for (auto it = helpWindows.rbegin(); it != helpWindows.rend(); ++it)
        if (!it->isNull())
            return it->data();
    return nullptr;
}

// A line to the program; the program reads them in order.
void Answer(const std::vector<std::string>& fields)
{
    WriteLine(HelpLine(fields) + "\n");
}

void TellWindowCount()
{
    Answer({"windows", std::to_string(OpenWindowCount())});
}

void TellFollowing(const std::string& page, bool shown)
{
    Answer({shown ? "followed" : "following", page});
}

// Clicks the first link to href in the window (true when it shows one).
bool ClickLink(HelpWindow& window, const QString& wanted)
{
    for (QTextBlock block = window.document()->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isAnchor() || fragment.charFormat().anchorHref() != wanted)
                continue;
            // The middle of the link's first line, in the viewport.
            QTextCursor cursor(window.document());
            cursor.setPosition(fragment.position());
            window.setTextCursor(cursor);
            window.ensureCursorVisible();
            const QRect first = window.cursorRect(cursor);
            cursor.setPosition(fragment.position() + 1);
            const QRect second = window.cursorRect(cursor);
            const QPointF at((first.left() + second.left()) / 2.0 + 0.5, first.center().y());
            const QPointF global = window.viewport()->mapToGlobal(at);
            QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window.viewport(), &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window.viewport(), &release);
            return true;
        }
    }
    return false;
}

// A key as the keyboard sends it, to the native window (Qt drops it there
// when a modal dialog holds the window back).
void PressKey(HelpWindow& window, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(window.windowHandle(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(window.windowHandle(), &release);
}

// One line from the program.  The questions other than "open" serve the
// program's tests; each is answered with "reply".
void Obey(const std::string& file, const std::string& source, const std::vector<std::string>& command)
{
    if (command.empty())
        return;
    const std::string& verb = command[0];
    const auto field = [&](std::size_t k) { return k < command.size() ? command[k] : std::string(); };
    if (verb == "open") {
        AskingDialog dialog;
        const QStringList above = QString::fromStdString(field(3)).split(u' ', Qt::SkipEmptyParts);
        if (above.size() == 5) {
            dialog.id = static_cast<WId>(above[0].toULongLong());
            dialog.frame = QRect(above[1].toInt(), above[2].toInt(), above[3].toInt(), above[4].toInt());
        }
        std::string error;
        SetWorkingPage(field(1));
        if (ShowPage(file, source, field(1), field(2), dialog, error))
            Answer({"shown", std::to_string(OpenWindowCount())});
        else
            Answer({"failed", error});
        return;
    }
    if (verb == "count") {
        Answer({"reply", std::to_string(OpenWindowCount())});
        return;
    }
    HelpWindow* window = NewestHelpWindow();
    if (window == nullptr) {
        Answer({"reply", "0"});
        return;
    }
    if (verb == "text") {
        Answer({"reply", "1", window->toPlainText().toStdString()});
    } else if (verb == "grab") {
        const QImage image = window->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        std::string pixels;
        for (int y = 0; y < image.height(); ++y)
            pixels.append(reinterpret_cast<const char*>(image.constScanLine(y)), static_cast<std::size_t>(image.width()) * 4);
        Answer({"reply", "1", std::to_string(image.width()), std::to_string(image.height()), pixels});
    } else if (verb == "click") {
        Answer({"reply", "1", ClickLink(*window, QString::fromStdString(field(1))) ? "1" : "0"});
    } else if (verb == "place") {
        // No modal dialog of this process holds the window back: it takes
        // input whatever dialog of the program is up.
        const bool shown = window->isVisible();
        const bool front = QGuiApplication::modalWindow() == nullptr;
        const QScreen* screen = window->screen();
        const bool inside = screen != nullptr && screen->availableGeometry().contains(window->geometry());
        Answer({"reply", "1", shown ? "1" : "0", front ? "1" : "0", inside ? "1" : "0"});
    } else if (verb == "scroll") {
        const int before = window->verticalScrollBar()->value();
        if (window->windowHandle() != nullptr)
            PressKey(*window, Qt::Key_PageDown);
        Answer({"reply", "1", window->verticalScrollBar()->value() > before ? "1" : "0"});
    } else if (verb == "escape") {
        if (window->windowHandle() != nullptr)
            PressKey(*window, Qt::Key_Escape);
        Answer({"reply", "1"});
    } else {
        Answer({"reply", "0"});
    }
}

}  // namespace

std::string HelpLine(const std::vector<std::string>& fields)
{
    std::string line;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (k > 0)
            line += '\t';
        const QByteArray field = QByteArray::fromRawData(fields[k].data(), static_cast<qsizetype>(fields[k].size()));
        line += field.toPercentEncoding().toStdString();
    }
    return line;
}

std::vector<std::string> HelpLineFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', at);
        const std::string field = line.substr(at, tab == std::string::npos ? std::string::npos : tab - at);
        fields.push_back(QByteArray::fromPercentEncoding(QByteArray::fromStdString(field)).toStdString());
        if (tab == std::string::npos)
            return fields;
        at = tab + 1;
    }
}

bool PageWithinLayoutBounds(const std::string& bytes)
{
    const QString decoded = DecodePage(bytes);
    return BoundedPage(decoded) == decoded;
}

bool ReadHelpPage(const std::string& file, const std::string& page, std::string& content, std::string& resolvedPage,
                  std::string& error)
{
    ChmArchive archive(file);
    return ReadPage(archive, file, page, content, resolvedPage, error);
}

int RunHelpViewer(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string file = argv[1];
    // Ended with the program, however it ends; a program already gone before
    // this line leaves the viewer to another parent.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (std::to_string(::getppid()) != argv[2])
        return 1;
    // The help file is read from the descriptor the program judged, never
    // by its name, which may lead elsewhere by now.  Each archive opens the
    // descriptor's entry under /proc anew, which gives it the same file with
    // an offset of its own.  No descriptor: the program found no file.
    std::string source;
    if (argc > 3 && std::string(argv[3]) == std::to_string(HelpFileDescriptor)) {
        struct stat status {};
        if (::fstat(HelpFileDescriptor, &status) == 0 && S_ISREG(status.st_mode)) {
            ::fcntl(HelpFileDescriptor, F_SETFD, FD_CLOEXEC);
            source = "/proc/self/fd/" + std::to_string(HelpFileDescriptor);
        }
    }
    // A page that needs more memory ends this process, and leaves no core.
    const rlimit memory{HelpViewerMemoryBytes, HelpViewerMemoryBytes};
    ::setrlimit(RLIMIT_AS, &memory);
    const rlimit core{0, 0};
    ::setrlimit(RLIMIT_CORE, &core);

    QApplication application(argc, argv);
    // Ended by the program (the end of its lines), not by its last window.
    QApplication::setQuitOnLastWindowClosed(false);
    // The fonts and the text layout are set up once, before the guard
    // starts, so that a first page is judged by its own work.
    {
        QTextDocument warmUp;
        warmUp.setHtml(QStringLiteral("<p>Справка / Help</p>"));
        warmUp.documentLayout()->documentSize();
    }
    ::pthread_getcpuclockid(::pthread_self(), &mainThreadClock);
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [] { idleCpuNs = MainThreadCpuNs(); });
    heartbeat.start(HeartbeatMs);
    idleCpuNs = MainThreadCpuNs();
    std::thread(GuardMainThread).detach();
    Answer({"ready"});
    std::string unread;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            return;
        if (got <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        unread.append(buffer, static_cast<std::size_t>(got));
        // One line at a time: a page may take a while, and the lines behind
        // it wait in the pipe.
        input.setEnabled(false);
        for (std::size_t end = unread.find('\n'); end != std::string::npos; end = unread.find('\n')) {
            const std::string line = unread.substr(0, end);
            unread.erase(0, end + 1);
            Obey(file, source, HelpLineFields(line));
        }
        input.setEnabled(true);
    });
    return QApplication::exec();
}

}  // namespace platform
