#include "CurlFetcher.h"

#include "AppError.h"
#include "RedirectPolicy.h"
#include "SystemProxy.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTimer>

#include <curl/curl.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {
// Pages in UTF-16 are turned into UTF-8 so the scanner can read them as bytes.
QByteArray asciiCompatible(QByteArray body, const QString& contentType)
{
    const bool bomLittle = body.startsWith("\xff\xfe");
    const bool bomBig = body.startsWith("\xfe\xff");
    const bool declared = contentType.contains(QLatin1String("utf-16"), Qt::CaseInsensitive);
    if (!bomLittle && !bomBig && !declared)
        return body;
    QStringDecoder decoder(bomBig || contentType.contains(QLatin1String("utf-16be"), Qt::CaseInsensitive)
                               ? QStringDecoder::Utf16BE
                               : QStringDecoder::Utf16LE);
    if (bomLittle || bomBig)
        body.remove(0, 2);
    return QString(decoder(body)).toUtf8();
}

// libcurl keeps one pool of connections per host and port.
QString hostKey(const QUrl& url)
{
    return url.host().toLower() + QLatin1Char(':') +
           QString::number(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
}

QString sizeText(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0)) + QStringLiteral(" MiB");
}

// One page on its way: owned by its PendingPage, known to the engine while
// its transfer runs.
struct Transfer {
    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer()
    {
        if (easy) // set up, but never handed to libcurl
            curl_easy_cleanup(easy);
    }

    CurlFetcher::Engine* engine = nullptr; // null once the fetcher is gone
    CURL* easy = nullptr;                  // null once finished or dropped
    QString typed;
    QString host; // of the server it is asking now
    QByteArray body;
    char error[CURL_ERROR_SIZE] = {};
    QString failure; // our own reason, when we stopped the transfer
    CURLcode result = CURLE_OK;
    bool finished = false;
    long status = 0;
    QString contentType;
    QUrl lastUrl;            // asked last, after any redirects
    long tunnelStatus = 0;   // the proxy's answer to CONNECT
    bool awaited = false;    // its turn has come; it never pauses
    bool paused = false;     // paused for the memory budget
    bool responded = false;  // a status line has arrived
    bool redirected = false; // on its way to the next server, with no answer from it yet
    // Milliseconds on the engine's clock: when libcurl first worked on the
    // transfer, when it last paused, and how long it has spent paused.
    qint64 startedAt = -1;
    qint64 pausedAt = 0;
    qint64 pausedFor = 0;
    // Redirects are ours: how many were followed, the Location of the
    // response being read, whether it named two different ones, and whether
    // that response's body is a redirect's, counted but not kept.
    long hops = 0;
    QByteArray location;
    bool conflictingLocations = false;
    CurlFetcher::RedirectCheck redirectCheck; // the caller's own, after the policy
    bool inHeaders = false;
    bool discarding = false;
    // Decoded body bytes over every hop, against the page's cap and its
    // speed floor; the floor's last mark, in milliseconds of running time
    // (none before the first request is sent).
    qint64 received = 0;
    qint64 speedMarkAt = -1;
    qint64 speedMarkBytes = 0;
    QEventLoop* loop = nullptr;
};
} // namespace

class CurlFetcher::Engine final {
public:
    explicit Engine(Limits limits);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    std::unique_ptr<Transfer> prepare(const QString& typed, const QUrl& url);
    void add(Transfer& transfer);
    void await(Transfer& transfer);
    void drop(Transfer& transfer);

private:
    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    static int onSocket(CURL* easy, curl_socket_t socket, int what, void* engine, void* socketData);
    static int onTimer(CURLM* multi, long milliseconds, void* engine);
    static size_t onBody(char* data, size_t size, size_t count, void* transfer);
    static size_t onHeader(char* data, size_t size, size_t count, void* transfer);
    static int onProgress(void* transfer, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    size_t takeBody(Transfer& transfer, const char* data, qint64 bytes);
    size_t readHeader(Transfer& transfer, QByteArrayView line);

    void watch(QSocketNotifier*& notifier, curl_socket_t socket, QSocketNotifier::Type type, bool wanted, int event);
    void unwatch(curl_socket_t socket);
    void act(curl_socket_t socket, int events);
    void collectFinished();
    void follow(Transfer& transfer);
    void refuse(Transfer& transfer, const QString& reason);
    void finish(Transfer& transfer, CURLcode result);
    void detach(Transfer& transfer);
    void resumePaused();
    bool mayPause(const Transfer& transfer) const;
    void reserveFor(Transfer& transfer) const;

    const Limits m_limits;
    CURLM* m_multi = nullptr;
    QTimer m_timer;
    std::unordered_map<curl_socket_t, Watch> m_watches;
    std::vector<Transfer*> m_live;         // in the order they were started
    std::unordered_set<Transfer*> m_owned; // every page not yet destroyed, finished or not
    QElapsedTimer m_clock;
    qint64 m_heldAhead = 0; // body bytes of pages not yet awaited
    Transfer* m_awaited = nullptr;
};

CurlFetcher::Engine::Engine(Limits limits) : m_limits(std::move(limits))
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_multi = curl_multi_init();
    if (!m_multi)
        throw AppError(QStringLiteral("The page fetch could not be set up"));
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &Engine::onSocket);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &Engine::onTimer);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, m_limits.connections);
    curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, maximumConnectionsPerHost);
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

CurlFetcher::Engine::~Engine()
{
    for (Transfer* transfer : m_owned) {
        detach(*transfer);
        transfer->engine = nullptr;
    }
    curl_multi_cleanup(m_multi);
    for (auto& [socket, watch] : m_watches) {
        delete watch.read;
        delete watch.write;
    }
}

std::unique_ptr<Transfer> CurlFetcher::Engine::prepare(const QString& typed, const QUrl& url)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->engine = this;
    transfer->typed = typed;
    transfer->host = hostKey(url);
    CURL* easy = curl_easy_init();
    if (!easy)
        throw AppError(QStringLiteral("The page fetch could not be set up"), typed);
    transfer->easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, url.toEncoded().constData());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Engine::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Engine::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent().constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_DEFAULT_PROTOCOL, "http");
    // Redirects are followed by follow(), which checks each hop before it is
    // requested, with the page's limits running on over the whole chain.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, ""); // every decoding libcurl was built with
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    // HTTP/1.1 also over https, where servers would offer HTTP/2. Pausing a
    // page ahead is what keeps the budget: over HTTP/1.1 a paused transfer
    // stops reading its own connection, and TCP holds the rest at the server.
    // An HTTP/2 stream shares its connection with others, so libcurl keeps
    // reading a paused one into its own buffers, up to the stream's window
    // (32 MiB each, not settable here), and no budget of ours holds. With
    // four connections to a server, multiplexing would gain a run nothing.
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_limits.certificateAuthorities.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, m_limits.certificateAuthorities.toLocal8Bit().constData());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(m_limits.connectTimeout.count()));
    // The whole-transfer limit is ours (onProgress): libcurl's would also
    // count the time a page waits paused for its turn, and would start again
    // at each redirect.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Engine::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer.get());
    // libcurl's speed floor holds within one hop (and wakes onProgress every
    // second while a transfer is slow); onProgress holds it over the chain.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, m_limits.lowSpeedBytesPerSecond);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(m_limits.lowSpeedTime.count()));
    // No CURLOPT_PROXY: libcurl takes the system's proxy from http_proxy,
    // https_proxy, all_proxy and no_proxy, and tunnels https through CONNECT,
    // as the platform's Internet control used the system's proxy settings.
    // The proxy's answer to CONNECT is not the page's.
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    return transfer;
}

// Everything that can fail or throw comes first: once libcurl holds the
// handle, its CURLOPT_PRIVATE must stay a live transfer the engine knows.
void CurlFetcher::Engine::add(Transfer& transfer)
{
    m_live.reserve(m_live.size() + 1);
    m_owned.insert(&transfer);
    const CURLMcode added = curl_multi_add_handle(m_multi, transfer.easy);
    if (added != CURLM_OK) {
        m_owned.erase(&transfer);
        throw AppError(QString::fromUtf8(curl_multi_strerror(added)), transfer.typed);
    }
    m_live.push_back(&transfer); // room reserved above: cannot throw
}

void CurlFetcher::Engine::await(Transfer& transfer)
{
    transfer.awaited = true;
    m_awaited = &transfer;
    m_heldAhead -= transfer.body.size(); // no longer ahead of its turn
    resumePaused();
    if (!transfer.finished) {
        QEventLoop loop;
        transfer.loop = &loop;
        loop.exec(QEventLoop::AllEvents);
        transfer.loop = nullptr;
    }
    m_awaited = nullptr;
}

void CurlFetcher::Engine::drop(Transfer& transfer)
{
    m_owned.erase(&transfer);
    detach(transfer);
    if (!transfer.awaited)
        m_heldAhead -= transfer.body.size();
    transfer.body = QByteArray();
    if (m_awaited == &transfer)
        m_awaited = nullptr;
    resumePaused();
}

void CurlFetcher::Engine::detach(Transfer& transfer)
{
    if (!transfer.easy)
        return;
    curl_multi_remove_handle(m_multi, transfer.easy);
    curl_easy_cleanup(transfer.easy);
    transfer.easy = nullptr;
    std::erase(m_live, &transfer);
}

// Pages that arrived ahead of their turn wait within the budget. The page
// being awaited may need a connection that paused pages to its host hold, so
// while it has none one of those pages goes on, the earliest: when it is
// done its connection is free, and the budget is overrun by one page at most.
bool CurlFetcher::Engine::mayPause(const Transfer& transfer) const
{
    if (transfer.awaited)
        return false;
    if (!m_awaited || !m_awaited->easy || m_awaited->host != transfer.host)
        return true;
    if (!m_awaited->redirected) {
        if (m_awaited->responded)
            return true;
        curl_off_t connected = 0;
        curl_easy_getinfo(m_awaited->easy, CURLINFO_CONNECT_TIME_T, &connected);
        if (connected != 0)
            return true;
    }
    const auto holder = std::find_if(m_live.begin(), m_live.end(), [&](const Transfer* other) {
        return other != m_awaited && other->responded && other->host == transfer.host;
    });
    return holder == m_live.end() || *holder != &transfer;
}

// A resume libcurl refuses ends that transfer alone; the others go on.
void CurlFetcher::Engine::resumePaused()
{
    for (std::size_t at = 0; at < m_live.size(); ++at) {
        Transfer* transfer = m_live[at];
        if (!transfer->paused || (m_heldAhead >= m_limits.aheadBudgetBytes && mayPause(*transfer)))
            continue;
        transfer->paused = false;
        transfer->pausedFor += m_clock.elapsed() - transfer->pausedAt;
        // Hands over what libcurl kept meanwhile, which may pause it again.
        const CURLcode result = curl_easy_pause(transfer->easy, CURLPAUSE_CONT);
        if (result == CURLE_OK)
            continue;
        if (transfer->failure.isEmpty())
            transfer->failure = QStringLiteral("The transfer broke off when it went on after waiting for its turn");
        finish(*transfer, result); // leaves m_live: look again from the start
        at = std::size_t(-1);
    }
}

void CurlFetcher::Engine::reserveFor(Transfer& transfer) const
{
    curl_off_t announced = -1;
    curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (transfer.body.isEmpty() && announced > 0)
        transfer.body.reserve(qsizetype(std::min<qint64>(announced, m_limits.maximumBodyBytes)));
}

// libcurl's callbacks are C: nothing may be thrown through them, and an
// allocation that fails ends the transfer instead.
size_t CurlFetcher::Engine::onBody(char* data, size_t size, size_t count, void* userData)
{
    Transfer& transfer = *static_cast<Transfer*>(userData);
    try {
        return transfer.engine->takeBody(transfer, data, qint64(size * count));
    } catch (...) {
        transfer.failure = QStringLiteral("Out of memory");
        return 0;
    }
}

size_t CurlFetcher::Engine::takeBody(Transfer& transfer, const char* data, qint64 bytes)
{
    const qint64 cap = m_limits.maximumBodyBytes;
    if (transfer.received + bytes > cap) {
        transfer.failure = QStringLiteral("The page is larger than ") + sizeText(cap);
        return 0;
    }
    if (transfer.discarding) {
        transfer.received += bytes;
        return size_t(bytes);
    }
    if (!transfer.awaited && m_heldAhead + bytes > m_limits.aheadBudgetBytes && mayPause(transfer)) {
        transfer.paused = true;
        transfer.pausedAt = m_clock.elapsed();
        return CURL_WRITEFUNC_PAUSE;
    }
    // Grown by hand so the buffer never exceeds the cap.
    const qint64 needed = transfer.body.size() + bytes;
    if (needed > transfer.body.capacity())
        transfer.body.reserve(qsizetype(std::min(std::max(needed, 2 * qint64(transfer.body.capacity())), cap)));
    transfer.body.append(data, qsizetype(bytes));
    transfer.received += bytes;
    if (!transfer.awaited)
        m_heldAhead += bytes;
    return size_t(bytes);
}

size_t CurlFetcher::Engine::onHeader(char* data, size_t size, size_t count, void* userData)
{
    Transfer& transfer = *static_cast<Transfer*>(userData);
    try {
        return transfer.engine->readHeader(transfer, QByteArrayView(data, qsizetype(size * count)));
    } catch (...) {
        transfer.failure = QStringLiteral("Out of memory");
        return 0;
    }
}

size_t CurlFetcher::Engine::readHeader(Transfer& transfer, QByteArrayView line)
{
    if (line.startsWith("HTTP/")) {
        transfer.responded = true;
        transfer.redirected = false;
        transfer.inHeaders = true;
        transfer.location.clear();
        transfer.conflictingLocations = false;
    } else if (transfer.inHeaders && line.size() > 9 && qstrnicmp(line.data(), "location:", 9) == 0) {
        // libcurl would follow the first; a second that differs makes the
        // answer ambiguous, and it is refused as browsers refuse it.
        const QByteArray location = line.sliced(9).trimmed().toByteArray();
        if (transfer.location.isNull())
            transfer.location = location.isNull() ? QByteArray("") : location;
        else if (location != transfer.location)
            transfer.conflictingLocations = true;
    } else if (transfer.inHeaders && line.trimmed().isEmpty()) {
        transfer.inHeaders = false;
        long status = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        transfer.discarding = status / 100 == 3;
        if (status / 100 == 2)
            reserveFor(transfer);
    }
    return size_t(line.size());
}

// Time spent paused, waiting for the page's turn, is not the server's. Both
// limits run over the whole chain of redirects.
int CurlFetcher::Engine::onProgress(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    Transfer& transfer = *static_cast<Transfer*>(userData);
    const Engine& engine = *transfer.engine;
    const qint64 now = engine.m_clock.elapsed();
    if (transfer.startedAt < 0)
        transfer.startedAt = now;
    if (transfer.paused)
        return 0;
    const qint64 running = now - transfer.startedAt - transfer.pausedFor;
    const qint64 limit = engine.m_limits.wholeTransferTimeout.count();
    if (running > limit) {
        transfer.failure = QStringLiteral("Operation timed out after %1 s").arg(double(limit) / 1000.0);
        return 1;
    }
    if (transfer.speedMarkAt < 0) {
        // The floor starts once the first request is on its way: connecting
        // has its own limit.
        curl_off_t ready = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_PRETRANSFER_TIME_T, &ready);
        if (ready > 0)
            transfer.speedMarkAt = running;
        return 0;
    }
    const qint64 period = std::chrono::milliseconds(engine.m_limits.lowSpeedTime).count();
    if (running - transfer.speedMarkAt < period)
        return 0;
    if (transfer.received - transfer.speedMarkBytes < engine.m_limits.lowSpeedBytesPerSecond * period / 1000) {
        transfer.failure = QStringLiteral("Operation too slow: less than %1 bytes a second over %2 s")
                               .arg(engine.m_limits.lowSpeedBytesPerSecond)
                               .arg(engine.m_limits.lowSpeedTime.count());
        return 1;
    }
    transfer.speedMarkAt = running;
    transfer.speedMarkBytes = transfer.received;
    return 0;
}

int CurlFetcher::Engine::onSocket(CURL*, curl_socket_t socket, int what, void* engineData, void*)
{
    Engine& engine = *static_cast<Engine*>(engineData);
    if (what == CURL_POLL_REMOVE) {
        engine.unwatch(socket);
        return 0;
    }
    Watch& watch = engine.m_watches[socket];
    engine.watch(watch.read, socket, QSocketNotifier::Read, what & CURL_POLL_IN, CURL_CSELECT_IN);
    engine.watch(watch.write, socket, QSocketNotifier::Write, what & CURL_POLL_OUT, CURL_CSELECT_OUT);
    return 0;
}

void CurlFetcher::Engine::watch(QSocketNotifier*& notifier, curl_socket_t socket, QSocketNotifier::Type type,
                                bool wanted, int event)
{
    if (!wanted) {
        if (notifier)
            notifier->setEnabled(false);
        return;
    }
    if (!notifier) {
        notifier = new QSocketNotifier(socket, type);
        QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                         [this, socket, event] { act(socket, event); });
    }
    notifier->setEnabled(true);
}

void CurlFetcher::Engine::unwatch(curl_socket_t socket)
{
    const auto found = m_watches.find(socket);
    if (found == m_watches.end())
        return;
    // The notifier may be the one whose signal is being handled.
    for (QSocketNotifier* notifier : {found->second.read, found->second.write}) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    m_watches.erase(found);
}

int CurlFetcher::Engine::onTimer(CURLM*, long milliseconds, void* engineData)
{
    Engine& engine = *static_cast<Engine*>(engineData);
    if (milliseconds < 0)
        engine.m_timer.stop();
    else
        engine.m_timer.start(int(std::min<long>(milliseconds, INT_MAX)));
    return 0;
}

void CurlFetcher::Engine::act(curl_socket_t socket, int events)
{
    int running = 0;
    curl_multi_socket_action(m_multi, socket, events, &running);
    collectFinished();
}

void CurlFetcher::Engine::collectFinished()
{
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        Transfer* transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        long status = 0;
        curl_easy_getinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &status);
        const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        if (message->data.result == CURLE_OK && redirect && !transfer->location.isNull())
            follow(*transfer);
        else
            finish(*transfer, message->data.result);
    }
}

// The next hop, on the same handle so its connections are kept, once the
// policy allows it; the page's clock and byte count run on.
void CurlFetcher::Engine::follow(Transfer& transfer)
{
    try {
        if (transfer.conflictingLocations)
            return refuse(transfer, QStringLiteral("Redirect refused: the answer names two different targets"));
        if (transfer.hops >= m_limits.maximumRedirects)
            return refuse(transfer, QStringLiteral("Maximum (%1) redirects followed").arg(m_limits.maximumRedirects));
        char* target = nullptr;
        curl_easy_getinfo(transfer.easy, CURLINFO_REDIRECT_URL, &target);
        char* from = nullptr;
        curl_easy_getinfo(transfer.easy, CURLINFO_EFFECTIVE_URL, &from);
        const RedirectHop hop = checkRedirect(from, target);
        if (!hop.refusal.isEmpty())
            return refuse(transfer, hop.refusal);
        if (transfer.redirectCheck) {
            const QString refusal = transfer.redirectCheck(hop.url);
            if (!refusal.isEmpty())
                return refuse(transfer, refusal);
        }
        QString host = hostKey(QUrl::fromEncoded(hop.url));
        curl_multi_remove_handle(m_multi, transfer.easy);
        ++transfer.hops;
        transfer.host = std::move(host);
        transfer.redirected = true; // the server asked next has not answered yet
        transfer.responded = false;
        transfer.discarding = false;
        curl_easy_setopt(transfer.easy, CURLOPT_URL, hop.url.constData());
        const CURLMcode added = curl_multi_add_handle(m_multi, transfer.easy);
        if (added != CURLM_OK)
            return refuse(transfer, QString::fromUtf8(curl_multi_strerror(added)));
    } catch (...) {
        return refuse(transfer, QStringLiteral("Out of memory"));
    }
    // Paused pages on the next server go on while it needs a connection.
    if (transfer.awaited)
        resumePaused();
}

void CurlFetcher::Engine::refuse(Transfer& transfer, const QString& reason)
{
    transfer.failure = reason;
    finish(transfer, CURLE_ABORTED_BY_CALLBACK);
}

void CurlFetcher::Engine::finish(Transfer& transfer, CURLcode result)
{
    transfer.finished = true;
    transfer.result = result;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &transfer.status);
    const char* contentType = nullptr;
    curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_TYPE, &contentType);
    transfer.contentType = QString::fromLatin1(contentType);
    const char* lastUrl = nullptr;
    curl_easy_getinfo(transfer.easy, CURLINFO_EFFECTIVE_URL, &lastUrl);
    transfer.lastUrl = QUrl::fromEncoded(QByteArray(lastUrl));
    curl_easy_getinfo(transfer.easy, CURLINFO_HTTP_CONNECTCODE, &transfer.tunnelStatus);
    detach(transfer);
    if (result != CURLE_OK) {
        if (!transfer.awaited)
            m_heldAhead -= transfer.body.size();
        transfer.body = QByteArray();
        resumePaused();
    }
    if (transfer.loop)
        transfer.loop->quit();
}

namespace {
class CurlPendingPage final : public PendingPage {
public:
    explicit CurlPendingPage(std::unique_ptr<Transfer> transfer) : m_transfer(std::move(transfer)) {}

    ~CurlPendingPage() override
    {
        if (m_transfer->engine)
            m_transfer->engine->drop(*m_transfer);
    }

    QByteArray take() override
    {
        Transfer& transfer = *m_transfer;
        if (transfer.engine)
            transfer.engine->await(transfer);
        const QString& url = transfer.typed;
        if (!transfer.failure.isEmpty())
            throw AppError(transfer.failure, url);
        if (!transfer.finished)
            throw AppError(QStringLiteral("The fetch was stopped"), url);
        if (transfer.result != CURLE_OK) {
            QString reason = QString::fromUtf8(transfer.error).trimmed();
            if (reason.isEmpty())
                reason = QString::fromUtf8(curl_easy_strerror(transfer.result));
            // Through a proxy, the proxy is all that is ever connected to.
            const bool connecting =
                transfer.result == CURLE_COULDNT_CONNECT || reason.startsWith(QLatin1String("Connection timed out"));
            const QString proxy =
                connecting || transfer.status == 407 ? systemProxyVariableFor(transfer.lastUrl) : QString();
            if (!proxy.isEmpty() && connecting)
                reason = QStringLiteral("The proxy in %1 could not be reached: ").arg(proxy) + reason;
            else if (!proxy.isEmpty())
                reason = QStringLiteral("The proxy in %1 wants a user name and password (HTTP 407): give them "
                                        "in the variable, as http://user:password@host:port")
                             .arg(proxy);
            if (transfer.tunnelStatus >= 300) // not the page's status, though libcurl words it so
                reason = QStringLiteral("The proxy refused a tunnel to the page's server: it answered HTTP %1")
                             .arg(transfer.tunnelStatus);
            throw AppError(reason, url);
        }
        if (transfer.status >= 300)
            throw AppError(QStringLiteral("The server answered HTTP %1 and sent no page").arg(transfer.status), url);
        return asciiCompatible(std::move(transfer.body), transfer.contentType);
    }

    QString finalUrl() const override { return m_transfer->lastUrl.toString(QUrl::FullyEncoded); }
    int httpStatus() const override { return int(m_transfer->status); }
    QByteArray contentType() const override { return m_transfer->contentType.toLatin1(); }

    Transfer& transfer() { return *m_transfer; }

private:
    std::unique_ptr<Transfer> m_transfer;
};
} // namespace

CurlFetcher::CurlFetcher() : CurlFetcher(Limits{}) {}

CurlFetcher::CurlFetcher(Limits limits) : m_engine(std::make_unique<Engine>(std::move(limits))) {}

CurlFetcher::~CurlFetcher() = default;

QByteArray CurlFetcher::userAgent()
{
    return QByteArrayLiteral("Vandrell/") + QByteArrayLiteral(VANDRELL_VERSION);
}

QUrl CurlFetcher::pageUrl(const QString& typed)
{
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty())
        throw AppError(QStringLiteral("The URL is empty"));
    // "mailto:x" or "file:/x" name a scheme; "localhost:8080/x" names a port.
    // libcurl's own guess would read "mailto:a@b" as a user name and host.
    static const QRegularExpression schemePrefix(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(?!\\d)"));
    const QRegularExpressionMatch prefix = schemePrefix.match(trimmed);
    QString text = trimmed;
    if (!prefix.hasMatch())
        text = QStringLiteral("http://") + trimmed;
    const QUrl url(text, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        throw AppError(QStringLiteral("Only http and https pages can be fetched, not \"") + prefix.captured(1) +
                           QStringLiteral(":\" addresses"),
                       typed);
    if (!url.isValid() || url.host().isEmpty())
        throw AppError(QStringLiteral("The URL is not valid"), typed);
    return url;
}

std::unique_ptr<PendingPage> CurlFetcher::start(const QString& typed)
{
    return start(typed, {});
}

std::unique_ptr<PendingPage> CurlFetcher::start(const QString& typed, RedirectCheck check)
{
    auto page = std::make_unique<CurlPendingPage>(m_engine->prepare(typed, pageUrl(typed)));
    page->transfer().redirectCheck = std::move(check);
    m_engine->add(page->transfer());
    return page;
}
