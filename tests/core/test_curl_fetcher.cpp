// The page fetch's memory budget for pages that arrive before their turn,
// over HTTP/1.1 and through an HTTP/2-capable front end, and the system's
// proxy, against the local page server.

#include "PageServer.h"
#include "ResidentMemory.h"
#include "TestRegistry.h"
#include "core/AppError.h"
#include "core/fetch/CurlFetcher.h"
#include "core/web/PageUrl.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <vector>

namespace {
constexpr qint64 mebibyte = 1024 * 1024;
// AddressSanitizer holds freed memory in quarantine, and TLS frees a buffer
// for every record: there resident memory says nothing about the budget.
#ifdef __SANITIZE_ADDRESS__
constexpr bool underAddressSanitizer = true;
#else
constexpr bool underAddressSanitizer = false;
#endif
} // namespace

class TestCurlFetcher : public QObject {
    Q_OBJECT
private:
    PageServer m_pages{PageServer::Options{2, true, {}, 0, true}};

private slots:
    void initTestCase() { QVERIFY(m_pages.ready()); }

    // Pages ahead pause at the budget and lose nothing. The awaited page
    // goes on, also when it waits for a connection that paused pages hold.
    // A pause never counts as a slow transfer, nor towards the page's time.
    void pagesAheadPauseAtTheBudget_data()
    {
        QTest::addColumn<bool>("queuedBehind");
        QTest::addColumn<bool>("redirected");
        QTest::addColumn<bool>("h2FrontEnd"); // pages ahead over https from a server offering HTTP/2
        // Pages started after the paused ones and before the awaited page,
        // also waiting for a connection.
        QTest::addColumn<int>("waitingAhead");
        QTest::newRow("awaited page on another host") << false << false << false << 0;
        QTest::newRow("awaited page on another host, h2 front end") << false << false << true << 0;
        QTest::newRow("awaited page queued behind paused ones") << true << false << false << 0;
        QTest::newRow("awaited page queued behind paused and waiting ones") << true << false << false << 2;
        QTest::newRow("awaited page redirected to their host") << true << true << false << 0;
    }
    void pagesAheadPauseAtTheBudget()
    {
        QFETCH(bool, queuedBehind);
        QFETCH(bool, redirected);
        QFETCH(bool, h2FrontEnd);
        QFETCH(int, waitingAhead);
        CurlFetcher::Limits limits;
        limits.aheadBudgetBytes = 8 * mebibyte;
        limits.certificateAuthorities = m_pages.certificate();
        if (queuedBehind) {
            // Paused for longer than either, and still neither too slow nor late.
            limits.connectTimeout = std::chrono::seconds(1);
            limits.lowSpeedTime = std::chrono::seconds(1);
            limits.wholeTransferTimeout = std::chrono::seconds(2);
        }
        CurlFetcher fetcher(limits);
        const double before = residentMegabytes();
        double peak = before;
        QTimer sampler;
        sampler.callOnTimeout([&] { peak = std::max(peak, residentMegabytes()); });
        sampler.start(5);

        std::unique_ptr<PendingPage> first;
        std::vector<std::unique_ptr<PendingPage>> big;
        QString awaited = queuedBehind ? m_pages.url(QStringLiteral("/num/5551234567"))
                                       : m_pages.url(QStringLiteral("/num/5551234567?delay=1000"), 2);
        if (redirected)
            awaited = m_pages.url(QStringLiteral("/to/") + QString::fromLatin1(QUrl::toPercentEncoding(awaited)), 2);
        if (!queuedBehind)
            first = fetcher.start(awaited);
        for (int i = 0; i < (queuedBehind ? 4 : 6); ++i) {
            const QString path = QStringLiteral("/big?mib=16&n=%1").arg(i);
            big.push_back(fetcher.start(h2FrontEnd ? m_pages.frontUrl(path) : m_pages.url(path)));
        }
        if (queuedBehind) {
            // Four pages on the host fill the budget and pause, holding
            // every connection the host allows.
            QTest::qWait(2500);
            for (int i = 0; i < waitingAhead; ++i)
                big.push_back(fetcher.start(m_pages.url(QStringLiteral("/big?mib=16&n=w%1").arg(i))));
            first = fetcher.start(awaited);
        }
        // Should the awaited page stall behind paused pages, it waits for
        // good: dropping them then frees it, and the test fails instead of hanging.
        bool stalled = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        watchdog.callOnTimeout([&] {
            stalled = true;
            big.clear();
        });
        watchdog.start(10'000);
        QVERIFY(first->take().contains("5551234567"));
        QVERIFY(!stalled);
        if (!queuedBehind && !(h2FrontEnd && underAddressSanitizer))
            QVERIFY2(peak - before < 40, qPrintable(QString::number(peak - before)));
        for (std::unique_ptr<PendingPage>& page : big) {
            const QByteArray body = page->take();
            QCOMPARE(body.size(), 16 * mebibyte);
            // The server sends one 64 KiB block over and over: nothing lost, nothing twice.
            for (qsizetype at = 65536; at < body.size(); at += 65536)
                QVERIFY(QByteArrayView(body).sliced(at, 65536) == QByteArrayView(body).first(65536));
        }
        if (h2FrontEnd) {
            // Offered HTTP/2, the fetch chose HTTP/1.1, where pausing bounds memory.
            const QStringList protocols = m_pages.frontProtocols();
            qInfo("negotiated with the front end: %s", qPrintable(protocols.join(u' ')));
            QCOMPARE(protocols, QStringList(6, QStringLiteral("http/1.1")));
        }
    }

    // Bytes the caller still holds elsewhere (pages it is reading) count
    // against the budget: a page behind the oldest then waits for it.
    void bytesHeldElsewhereCountAgainstTheBudget_data()
    {
        QTest::addColumn<qint64>("heldElsewhere");
        QTest::addColumn<bool>("laterWaits");
        QTest::newRow("nothing held: the later page comes first") << qint64(0) << false;
        QTest::newRow("the budget held: it waits for the oldest") << qint64(8 * mebibyte) << true;
    }
    void bytesHeldElsewhereCountAgainstTheBudget()
    {
        QFETCH(qint64, heldElsewhere);
        QFETCH(bool, laterWaits);
        CurlFetcher::Limits limits;
        limits.aheadBudgetBytes = 8 * mebibyte;
        CurlFetcher fetcher(limits);
        std::unique_ptr<PendingPage> slow, later;
        QByteArray firstDone;
        // Pages taken as they finish, whichever first.
        fetcher.setOnFinished([&] {
            if (firstDone.isEmpty())
                firstDone = slow->finished() ? "slow" : "later";
        });
        fetcher.setHeldElsewhere(heldElsewhere);
        slow = fetcher.start(m_pages.url(QStringLiteral("/num/5551234567?delay=1000")));
        later = fetcher.start(m_pages.url(QStringLiteral("/big?mib=1&n=held")));
        QTRY_VERIFY_WITH_TIMEOUT(slow->finished() && later->finished(), 10'000);
        QCOMPARE(firstDone, laterWaits ? QByteArray("slow") : QByteArray("later"));
        QCOMPARE(later->take().size(), mebibyte);
        QVERIFY(slow->take().contains("5551234567"));
    }

    // The system's proxy, as libcurl reads it from the environment: a name
    // nobody resolves is fetched through it, https through CONNECT, and a
    // host in no_proxy directly; a failure that is the proxy's names it.
    void systemProxyIsUsed_data()
    {
        QTest::addColumn<QString>("url");
        // The request target the server saw, or how the failure's report starts.
        QTest::addColumn<QString>("seenAs");
        QTest::addColumn<QString>("proxy"); // empty for the page server
        const QString byName = QStringLiteral("http://pages.invalid:%1/num/5551234567").arg(m_pages.port());
        const QUrl tls(m_pages.tlsUrl(QStringLiteral("/num/5551234568")));
        const QString byNameTls = QStringLiteral("https://pages.invalid:%1/num/5551234568").arg(tls.port());
        QTest::newRow("unresolvable name, through the proxy") << byName << byName << QString();
        QTest::newRow("https through CONNECT")
            << byNameTls << QStringLiteral("pages.invalid:%1").arg(tls.port()) << QString();
        QTest::newRow("host in no_proxy, directly")
            << m_pages.url(QStringLiteral("/num/5551234569"), 2) << QStringLiteral("/num/5551234569") << QString();
        QTest::newRow("proxy not listening")
            << byNameTls << QStringLiteral("The proxy in https_proxy could not be reached")
            << QStringLiteral("http://127.0.0.1:1");
        QTest::newRow("proxy never completes the handshake")
            << byName << QStringLiteral("The proxy in http_proxy could not be reached") << m_pages.stuckUrl();
        QTest::newRow("proxy takes the connection, never answers")
            << QStringLiteral("http://pages.invalid:%1/hang").arg(m_pages.port())
            << QStringLiteral("The proxy in http_proxy took the connection but gave no answer") << QString();
        QTest::newRow("proxy wants a password")
            << QStringLiteral("http://pages.invalid:%1/status/407").arg(m_pages.port())
            << QStringLiteral("The proxy in http_proxy wants a user name and password") << QString();
    }
    void systemProxyIsUsed()
    {
        QFETCH(QString, url);
        QFETCH(QString, seenAs);
        QFETCH(QString, proxy);
        const auto restore = qScopeGuard([] {
            for (const char* name : {"http_proxy", "https_proxy", "no_proxy"})
                qunsetenv(name);
        });
        for (const char* name : {"http_proxy", "https_proxy"})
            qputenv(name, (proxy.isEmpty() ? m_pages.url(QString()) : proxy).toLatin1());
        qputenv("no_proxy", "127.0.0.2");
        CurlFetcher::Limits limits;
        limits.certificateAuthorities = m_pages.certificate();
        limits.connectTimeout = std::chrono::seconds(1);
        limits.lowSpeedTime = std::chrono::seconds(1);
        QString outcome; // the page, or the failure's report
        try {
            outcome = QString::fromLatin1(CurlFetcher(limits).OpenURL(url));
        } catch (const AppError& error) {
            outcome = error.description();
        }
        if (seenAs.startsWith(QLatin1String("The proxy"))) {
            QVERIFY2(outcome.startsWith(seenAs) && outcome.endsWith(QStringLiteral(": ") + url), qPrintable(outcome));
            return;
        }
        QVERIFY2(outcome.contains(QLatin1String("<p>Call 555123456")), qPrintable(outcome));
        QCOMPARE(m_pages.requestsFor(seenAs), 1);
    }

    // Pages may outlive their fetcher, finished or not; the sanitizer build
    // sees any use of the fetcher after it is gone.
    void pagesOutliveTheirFetcher()
    {
        std::unique_ptr<PendingPage> finished;
        std::unique_ptr<PendingPage> running;
        std::unique_ptr<PendingPage> collected;
        {
            CurlFetcher fetcher;
            collected = fetcher.start(m_pages.url(QStringLiteral("/num/5551234567")));
            QVERIFY(collected->take().contains("5551234567"));
            finished = fetcher.start(m_pages.url(QStringLiteral("/num/5551234568")));
            running = fetcher.start(m_pages.url(QStringLiteral("/hang")));
            QTest::qWait(300); // the first has arrived by now, the other never will
        }
        QVERIFY_THROWS_EXCEPTION(AppError, running->take());
        finished.reset();
        running.reset();
        collected.reset();
    }

    // Every form of a typed URL, or its refusal (an empty request).
    void pageUrls_data()
    {
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("canonical");
        QTest::addColumn<QByteArray>("connectionKey");
        QTest::addColumn<QString>("display");
        const auto row = [](const char* name, const char* typed, const char* request, const char* canonical = "",
                            const char* key = "", const char* display = "") {
            QTest::newRow(name) << QByteArray(typed) << QByteArray(request) << QByteArray(canonical) << QByteArray(key)
                                << QString::fromUtf8(*display ? display : request);
        };
        row("http", "http://www.example.com/a", "http://www.example.com/a", "http://www.example.com/a",
            "www.example.com:80");
        row("https, upper case", "HTTPS://Example.COM", "https://example.com/", "https://example.com/",
            "example.com:443");
        row("bare host", "www.example.com/contact/", "http://www.example.com/contact/",
            "http://www.example.com/contact/", "www.example.com:80");
        row("host and port", "localhost:8080/x", "http://localhost:8080/x", "http://localhost:8080/x",
            "localhost:8080");
        row("default port written", "http://a.test:80/x", "http://a.test:80/x", "http://a.test/x", "a.test:80");
        row("escapes and dot segments", "http://a.test/%7euser/%2e%2e/b%2fc?q=%41%2f",
            "http://a.test/%7Euser/%2E%2E/b%2Fc?q=%41%2F", "http://a.test/b%2Fc?q=A%2F", "a.test:80");
        row("password and fragment", "https://alice:S3cret@a.test:8443/p#top", "https://alice:S3cret@a.test:8443/p",
            "https://a.test:8443/p", "a.test:8443", "https://alice:***@a.test:8443/p");
        row("space, UTF-8 and a byte that is none", "http://a.test/a b?x=\xc3\xa9&y=\xff",
            "http://a.test/a%20b?x=%C3%A9&y=%FF", "http://a.test/a%20b?x=%C3%A9&y=%FF", "a.test:80");
        row("international host",
            "http://b\xc3\xbc"
            "cher.de/",
            "http://xn--bcher-kva.de/", "http://xn--bcher-kva.de/", "xn--bcher-kva.de:80");
        row("IPv6", "http://[::1]:8080/", "http://[::1]:8080/", "http://[::1]:8080/", "[::1]:8080");
        row("blanks around", "  example.com ", "http://example.com/", "http://example.com/", "example.com:80");
        for (const char* refused :
             {"ftp://example.com/f", "file:///etc/passwd", "mailto:someone@example.com", "data:text/html,555-1234", "",
              "http:///path", "http://", "https:x", "http://bob:S3cret@[::1/x"})
            row(refused, refused, "");
    }
    void pageUrls()
    {
        QFETCH(QByteArray, typed);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, canonical);
        QFETCH(QByteArray, connectionKey);
        QFETCH(QString, display);
        try {
            const PageUrl url = PageUrl::fromTyped(typed);
            QVERIFY2(!request.isEmpty(), url.request().constData());
            QCOMPARE(url.request(), request);
            QCOMPARE(url.canonical(), canonical);
            QCOMPARE(url.connectionKey(), connectionKey);
            QCOMPARE(url.display(), display);
            QVERIFY(url.canonical().startsWith(QByteArray(url.origin() + '/')));
            QCOMPARE(url.origin() + url.robotsPath(), canonical);
        } catch (const AppError& error) {
            QVERIFY2(request.isEmpty(), qPrintable(error.description()));
            QVERIFY(!error.description().contains(QLatin1String("S3cret")));
        }
    }
};

VANDRELL_TEST(TestCurlFetcher)
#include "test_curl_fetcher.moc"
