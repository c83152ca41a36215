#pragma once

// HTTP and HTTPS servers on 127.0.0.1 for tests (cpp-httplib), and the certificates
// they serve, made at test time with OpenSSL: a certificate authority and a server
// certificate it signs. Link the test with PkgConfig::HTTPLIB and OpenSSL::Crypto.

#include <httplib.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace testsupport {

/// PEM files of one certificate authority and one server certificate it signed.
struct TestCertificates
{
    QString caFile;    ///< the authority's certificate: what a client trusts
    QString certFile;  ///< the server's certificate
    QString keyFile;   ///< the server's private key
};

namespace detail {

struct X509Free { void operator()(X509 *x) const { X509_free(x); } };
struct PkeyFree { void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); } };
using X509Ptr = std::unique_ptr<X509, X509Free>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

inline void addExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension || !X509_add_ext(cert, extension, -1))
        throw std::runtime_error("test certificate: cannot add an extension");
    X509_EXTENSION_free(extension);
}

inline X509Ptr makeCertificate(EVP_PKEY *key, const char *commonName, X509 *issuer, EVP_PKEY *issuerKey,
                               long serial, bool authority, const char *altNames)
{
    X509Ptr cert(X509_new());
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>(commonName), -1, -1, 0);
    X509 *signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    addExtension(cert.get(), signer, NID_basic_constraints, authority ? "critical,CA:TRUE" : "critical,CA:FALSE");
    addExtension(cert.get(), signer, NID_key_usage,
                 authority ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature,keyEncipherment");
    addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    if (!authority) {
        addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        addExtension(cert.get(), signer, NID_subject_alt_name, altNames);
    }
    if (!X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()))
        throw std::runtime_error("test certificate: cannot sign");
    return cert;
}

template <class Write>
inline void writePem(const QString &path, Write write)
{
    BIO *bio = BIO_new_file(QFile::encodeName(path).constData(), "w");
    if (!bio || !write(bio)) {
        BIO_free(bio);
        throw std::runtime_error("test certificate: cannot write " + path.toStdString());
    }
    BIO_free(bio);
}

} // namespace detail

/// Makes a new authority and a server certificate for altNames ("IP:127.0.0.1,
/// DNS:localhost" unless given) in folder, the files named after prefix. Each call
/// makes a different authority, so the files of one call do not trust another's.
inline TestCertificates MakeCertificates(const QString &folder, const QString &prefix = QStringLiteral("test"),
                                         const char *altNames = "IP:127.0.0.1,DNS:localhost")
{
    using namespace detail;
    static long serial = 1;
    PkeyPtr caKey(EVP_EC_gen("P-256"));
    PkeyPtr serverKey(EVP_EC_gen("P-256"));
    if (!caKey || !serverKey)
        throw std::runtime_error("test certificate: cannot make keys");
    X509Ptr ca = makeCertificate(caKey.get(), "Nuvato Test Authority", nullptr, nullptr, serial++, true, nullptr);
    X509Ptr server = makeCertificate(serverKey.get(), "127.0.0.1", ca.get(), caKey.get(), serial++, false, altNames);

    TestCertificates files;
    files.caFile = QDir(folder).filePath(prefix + QStringLiteral("-ca.pem"));
    files.certFile = QDir(folder).filePath(prefix + QStringLiteral("-server.pem"));
    files.keyFile = QDir(folder).filePath(prefix + QStringLiteral("-server.key"));
    writePem(files.caFile, [&](BIO *bio) { return PEM_write_bio_X509(bio, ca.get()); });
    writePem(files.certFile, [&](BIO *bio) { return PEM_write_bio_X509(bio, server.get()); });
    writePem(files.keyFile, [&](BIO *bio) {
        return PEM_write_bio_PrivateKey(bio, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    return files;
}

/// A cpp-httplib server (HTTP, or HTTPS when made with certificates) listening on
/// 127.0.0.1 in a thread of its own. Set the routes on server() before Start. Stop,
/// or the destructor, ends it; Start may then run it again on the same port, so that a
/// test can take a server away and bring it back.
class TestHttpServer
{
public:
    TestHttpServer() : m_server(std::make_unique<httplib::Server>()) { Configure(); }
    explicit TestHttpServer(const TestCertificates &certificates)
        : m_server(std::make_unique<httplib::SSLServer>(certificates.certFile.toLocal8Bit().constData(),
                                                        certificates.keyFile.toLocal8Bit().constData()))
    {
        Configure();
    }
    /// An HTTPS server whose TLS context the caller sets up (protocol versions, ciphers).
    explicit TestHttpServer(const std::function<bool(SSL_CTX &)> &setupContext)
        : m_server(std::make_unique<httplib::SSLServer>(setupContext)), m_tls(true)
    {
        Configure();
    }
    TestHttpServer(const TestHttpServer &) = delete;
    TestHttpServer &operator=(const TestHttpServer &) = delete;
    ~TestHttpServer() { Stop(); }

    httplib::Server &server() { return *m_server; }

    /// Listens on a free port (the first time) or on the port it had; throws when it
    /// cannot. Connections are accepted as soon as this returns.
    void Start()
    {
        if (m_port == 0) {
            m_port = m_server->bind_to_any_port("127.0.0.1");
            if (m_port <= 0)
                throw std::runtime_error("test server: cannot bind");
        } else {
            // The port was ours a moment ago; bind again until the system lets go of it.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!m_server->bind_to_port("127.0.0.1", m_port)) {
                if (std::chrono::steady_clock::now() > deadline)
                    throw std::runtime_error("test server: cannot bind again");
                std::this_thread::yield();
            }
        }
        m_listeningStopped = false;
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
    }

    /// Stops accepting connections at once (new ones are refused); the requests in
    /// progress go on. Does not wait.
    void StopListening()
    {
        if (!m_thread.joinable() || m_listeningStopped)
            return;
        // stop() is lost when it comes before the listening loop has started.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!m_server->is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        m_server->stop();
        m_listeningStopped = true;
    }

    /// Stops listening and waits for the requests in progress to end.
    void Stop()
    {
        StopListening();
        if (m_thread.joinable())
            m_thread.join();
    }

    int port() const { return m_port; }
    bool isTls() const { return m_tls; }
    /// "http://127.0.0.1:<port>" + path (https for a TLS server).
    QString Url(const QString &path = QStringLiteral("/")) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(m_tls ? QStringLiteral("https") : QStringLiteral("http")).arg(m_port).arg(path);
    }

private:
    void Configure()
    {
        m_tls = m_tls || dynamic_cast<httplib::SSLServer *>(m_server.get()) != nullptr;
        if (!m_server->is_valid())
            throw std::runtime_error("test server: invalid set-up (certificates?)");
        // An idle kept-alive connection would hold Stop for the default 5 s.
        m_server->set_keep_alive_timeout(1);
    }

    std::unique_ptr<httplib::Server> m_server;
    bool m_tls = false;
    int m_port = 0;
    bool m_listeningStopped = false;
    std::thread m_thread;
};

} // namespace testsupport
