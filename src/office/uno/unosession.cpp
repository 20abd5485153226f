#include "office/uno/unosession.h"
#include "platform/folders.h"

#include "office/uno/officeleftovers.h"
#include "paths/filepath.h"

#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridgeFactory2.hpp>
#include <rtl/ref.hxx>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/connection/XConnection.hpp>
#include <com/sun/star/connection/XConnector.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/document/XTypeDetection.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/io/SequenceInputStream.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/task/ErrorCodeRequest.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionApprove.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/util/CloseVetoException.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/implbase1.hxx>
#include <rtl/bootstrap.hxx>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::office::uno {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const char* const kProgramDir = "/usr/lib/libreoffice/program";
// In a profile whose office was handed to the user (it may still be running).
const char* const kHandedOverMarker = "/quarrow-handed-over";

// The local UNO runtime of this program: one for all sessions.
Reference<css::uno::XComponentContext> localContext()
{
    static std::once_flag once;
    static Reference<css::uno::XComponentContext> context;
    static QString error;
    std::call_once(once, [] {
        try {
            rtl::Bootstrap::set(OUString("URE_BOOTSTRAP"),
                                toOUString(QStringLiteral("vnd.sun.star.pathname:%1/fundamentalrc")
                                               .arg(QLatin1String(kProgramDir))));
            context = cppu::defaultBootstrap_InitialComponentContext();
        } catch (const css::uno::Exception& e) {
            error = toQString(e.Message);
        }
    });
    if (!context.is())
        throw OfficeError(QStringLiteral("the UNO runtime could not be started: %1").arg(error));
    return context;
}

class BridgeListener : public cppu::WeakImplHelper1<css::lang::XEventListener> {
public:
    explicit BridgeListener(std::shared_ptr<std::atomic<bool>> dead) : m_dead(std::move(dead)) {}
    void SAL_CALL disposing(const css::lang::EventObject&) override { *m_dead = true; }

private:
    std::shared_ptr<std::atomic<bool>> m_dead;
};

// Two of the office's error codes (area svx, class read, numbers 17 and 16); the first
// measured on a password-encrypted .ppt.
constexpr sal_uInt32 kErrorPowerPointEncrypted = (8u << 13) | (11u << 8) | 17u;
constexpr sal_uInt32 kErrorUnsupportedEncryption = (8u << 13) | (11u << 8) | 16u;

// Answers every question of a load by failing it, and remembers why.
class FailingInteractionHandler : public cppu::WeakImplHelper1<css::task::XInteractionHandler> {
public:
    void SAL_CALL handle(const Reference<css::task::XInteractionRequest>& request) override
    {
        const Any what = request->getRequest();
        const QString type = toQString(what.getValueTypeName());
        const auto continuations = request->getContinuations();
        css::task::ErrorCodeRequest codeRequest;
        if (what >>= codeRequest) {
            // Warnings (high bit) do not stop Office from loading: approve them.
            if (static_cast<sal_uInt32>(codeRequest.ErrCode) & 0x80000000u) {
                for (const auto& c : continuations) {
                    Reference<css::task::XInteractionApprove> approve(c, UNO_QUERY);
                    if (approve.is()) {
                        approve->select();
                        return;
                    }
                }
            }
            // The office cannot decrypt a .ppt: it refuses one with a password (the
            // code of "password encrypted PowerPoint documents", or of an unsupported
            // encryption) rather than asking for it.
            const sal_uInt32 code = static_cast<sal_uInt32>(codeRequest.ErrCode) & 0x03ffffffu;
            note(code == kErrorPowerPointEncrypted || code == kErrorUnsupportedEncryption ? OfficeReason::PasswordProtected
                                                                                       : OfficeReason::Damaged);
        } else if (type.contains(QLatin1String("PasswordRequest"))) {
            note(OfficeReason::PasswordProtected);
        } else if (type.contains(QLatin1String("Lock"))) {
            note(OfficeReason::InUse);
        } else if (type.contains(QLatin1String("BrokenPackage")) || type.contains(QLatin1String("IOException"))) {
            note(OfficeReason::Damaged);
        } else if (type.contains(QLatin1String("FilterOptions"))) {
            note(OfficeReason::WrongKind);
        } else {
            note(OfficeReason::OfficeFailed);
        }
        for (const auto& c : continuations) {
            Reference<css::task::XInteractionAbort> abort(c, UNO_QUERY);
            if (abort.is()) {
                abort->select();
                return;
            }
        }
    }

    OfficeReason reason() const
    {
        std::lock_guard lock(m_mutex);
        return m_reason;
    }

private:
    void note(OfficeReason reason)
    {
        std::lock_guard lock(m_mutex);
        if (m_reason == OfficeReason::Other)
            m_reason = reason;
    }
    mutable std::mutex m_mutex;
    OfficeReason m_reason = OfficeReason::Other;
};

// A document's name and its target when it is a symbolic link: the office locks the
// target, a user's program may lock either.
// By the bytes of the name (paths/filepath.h), never through Qt's file classes.
QStringList namesOf(const QString& path)
{
    QStringList names{paths::absolutePath(path)};
    const QString canonical = paths::canonicalPath(path);
    if (!canonical.isEmpty() && canonical != names.first())
        names << canonical;
    return names;
}

QString folderOf(const QString& absolute)
{
    return absolute.left(std::max<qsizetype>(absolute.lastIndexOf(QLatin1Char('/')), 1));
}

QString fileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString lockFilePath(const QString& path)
{
    const QString absolute = paths::absolutePath(path);
    return folderOf(absolute) + QStringLiteral("/.~lock.") + fileNameOf(absolute) + QLatin1Char('#');
}

QString readOfficeVersion()
{
    QFile f(QStringLiteral("%1/../share/registry/main.xcd").arg(QLatin1String(kProgramDir)));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.readAll());
    static const QRegularExpression re(
        QStringLiteral("oor:name=\"ooSetupVersion\">\\s*<value>([^<]+)</value>"));
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Read once: main.xcd is large and every session seeds a profile.
QString officeVersion()
{
    static const QString version = readOfficeVersion();
    return version;
}

// The build id the office compares with the one its profile was set up with.
QByteArray readOfficeBuildId()
{
    QFile f(QStringLiteral("%1/versionrc").arg(QLatin1String(kProgramDir)));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (line.startsWith("buildid="))
            return line.mid(8);
    }
    return {};
}

QByteArray officeBuildId()
{
    static const QByteArray id = readOfficeBuildId();
    return id;
}

const char* serviceOf(DocKind kind)
{
    switch (kind) {
    case DocKind::Spreadsheet: return "com.sun.star.sheet.SpreadsheetDocument";
    case DocKind::Text: return "com.sun.star.text.TextDocument";
    case DocKind::Presentation: return "com.sun.star.presentation.PresentationDocument";
    }
    return "";
}

QString kindName(DocKind kind)
{
    switch (kind) {
    case DocKind::Spreadsheet: return QStringLiteral("a spreadsheet");
    case DocKind::Text: return QStringLiteral("a text document");
    case DocKind::Presentation: return QStringLiteral("a presentation");
    }
    return {};
}

// The office guard of this program (see platform/folders.h); empty when it is missing.
std::string guardProgram()
{
    static const std::string path = QFile::encodeName(platform::officeGuardProgram()).toStdString();
    return path;
}

// The first line the guard writes: the office's process id.
pid_t readOfficePid(int fd)
{
    std::string text;
    const auto until = Clock::now() + 10s;
    while (text.find('\n') == std::string::npos && Clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 100);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char buf[32];
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buf, size_t(got));
    }
    if (text.find('\n') == std::string::npos)
        return -1;
    return pid_t(std::atoi(text.c_str()));
}

bool envSet(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v;
}

// This program's environment for the office, with its XML reader on one thread and,
// when there is one, its temporary folder inside its profile.
// By default the office reads XML on a second thread beside the one that builds the
// document: that makes one office read no faster (measured), while with several at work
// the extra threads only take processors from the others (a run on four offices is about
// a tenth faster without them).
// An office killed at the time limit, or with this program, leaves its temporary folder,
// which holds parts of the documents it read (a sheet's whole text): inside the profile
// it goes with the profile, or when the next office starts.
std::vector<std::string> officeEnvironment(const QString& tempDir)
{
    static constexpr std::string_view kOneThread = "SAX_DISABLE_THREADS=";
    static constexpr std::string_view kTemp = "TMPDIR=";
    const auto is = [](std::string_view entry, std::string_view name) { return entry.substr(0, name.size()) == name; };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!is(*e, kOneThread) && !(is(*e, kTemp) && !tempDir.isEmpty()))
            env.emplace_back(*e);
    env.emplace_back(std::string(kOneThread) + "1");
    if (!tempDir.isEmpty())
        env.emplace_back(std::string(kTemp) + QFile::encodeName(tempDir).toStdString());
    return env;
}

} // namespace

// ------------------------------------------------------------------ scope

UnoSession::Scope::Scope(UnoSession& s) : m_s(s)
{
    ++m_s.m_depth;
    std::lock_guard lock(m_s.m_watchMutex);
    m_s.m_fired = false;
    m_s.m_deadline = Clock::now() + m_s.m_options.callTimeLimit;
    // The watchdog only needs waking when it sleeps past the new deadline.
    if (!m_s.m_watchSleepsUntil || *m_s.m_deadline < *m_s.m_watchSleepsUntil)
        m_s.m_watchCv.notify_all();
}

UnoSession::Scope::~Scope()
{
    --m_s.m_depth;
    std::lock_guard lock(m_s.m_watchMutex);
    m_s.m_deadline.reset();
}

bool UnoSession::Scope::fired()
{
    std::lock_guard lock(m_s.m_watchMutex);
    return m_s.m_fired;
}

// ------------------------------------------------------------------ session

UnoSession::UnoSession(UnoOfficeOptions options) : m_options(std::move(options))
{
    if (m_options.headless)
        m_headless = *m_options.headless;
    else
        m_headless = (!envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY"))
                     || qgetenv("QT_QPA_PLATFORM") == "offscreen";
    // A profile handed to the user before may still belong to a running office:
    // such a folder is not used again.
    if (!m_options.profileDir.isEmpty()
        && QFileInfo::exists(m_options.profileDir + QLatin1String(kHandedOverMarker)))
        m_options.profileDir.clear();
    if (m_options.profileDir.isEmpty()) {
        useNewProfile();
    } else {
        m_profileDir = QDir(m_options.profileDir).absolutePath();
        QDir().mkpath(m_profileDir);
        writeSeed();
    }
    m_watchdog = std::thread([this] { watchdogLoop(); });
}

UnoSession::~UnoSession()
{
    shutdown();
    {
        std::lock_guard lock(m_watchMutex);
        m_stopWatchdog = true;
        m_watchCv.notify_all();
    }
    m_watchdog.join();
    if (m_ownProfile && !m_handedOver)
        QDir(m_profileDir).removeRecursively();
}

void UnoSession::useNewProfile()
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quarrow-office-XXXXXX"));
    dir.setAutoRemove(false);
    if (!dir.isValid())
        throw OfficeError(QStringLiteral("no temporary folder for the office profile"));
    m_profileDir = dir.path();
    m_ownProfile = true;
    writeSeed();
}

namespace {

QString registryItem(const char* path, const char* name, const QString& value)
{
    return QStringLiteral("<item oor:path=\"%1\"><prop oor:name=\"%2\" oor:op=\"fuse\">"
                          "<value>%3</value></prop></item>\n")
        .arg(QLatin1String(path), QLatin1String(name), value);
}

// The office never reaches out on behalf of a document: a linked picture, an OLE link,
// external data or a WEBSERVICE call in a user's file must not contact a server or
// announce that the file was opened. Without the content providers of the network
// schemes nothing in the office can fetch from one; blocking links of untrusted
// referers keeps it from opening local files named by a document opened by name.
const char* const kNoFetchMarker = "BlockUntrustedRefererLinks";
const char* const kNoHttpMarker = "\"Provider3\" oor:op=\"remove\"";

QString noFetchSettings()
{
    QString xml = registryItem("/org.openoffice.Office.Common/Security/Scripting", kNoFetchMarker,
                               QStringLiteral("true"));
    for (const char* provider : {"Provider3", "Provider4", "Provider4a", "Provider6", "Provider12",
                                 "Provider12a", "Provider12b", "Provider43"}) {
        xml += QStringLiteral("<item oor:path=\"/org.openoffice.ucb.Configuration/ContentProviders/Local/"
                              "SecondaryKeys/Office/ProviderData\"><node oor:name=\"%1\" "
                              "oor:op=\"remove\"/></item>\n")
                   .arg(QLatin1String(provider));
    }
    return xml;
}

// Spelling marks and the words to complete as one types are for a person at a screen; the
// office gathers both over every paragraph of a text document it has loaded, before it
// answers the next call: a third of a find in a document of 1,000 paragraphs. Neither
// reaches the stored file.
const char* const kQuietMarker = "CollectWords";

QString quietSettings()
{
    return registryItem("/org.openoffice.Office.Linguistic/SpellChecking", "IsSpellAuto", QStringLiteral("false"))
        + registryItem("/org.openoffice.Office.Writer/AutoFunction/Completion", "Enable", QStringLiteral("false"))
        + registryItem("/org.openoffice.Office.Writer/AutoFunction/Completion", kQuietMarker, QStringLiteral("false"));
}

} // namespace

void UnoSession::writeSeed() const
{
    // A profile without the office's build id makes the first start clear the
    // extension cache and end with "restart me" (exit status 81): a second start,
    // about as long as the first.
    const QString buildIdFile = m_profileDir + QStringLiteral("/user/extensions/buildid");
    const QByteArray buildId = officeBuildId();
    if (m_options.seedProfile && !buildId.isEmpty() && !QFileInfo::exists(buildIdFile)) {
        QDir().mkpath(m_profileDir + QStringLiteral("/user/extensions"));
        QFile f(buildIdFile);
        if (f.open(QIODevice::WriteOnly))
            f.write(buildId);
    }
    const QString file = m_profileDir + QStringLiteral("/user/registrymodifications.xcu");
    const QString end = QStringLiteral("</oor:items>");
    QFile existing(file);
    if (existing.open(QIODevice::ReadOnly)) {
        // A profile of an earlier run: the office keeps our settings in it, but one made
        // before they existed (or changed by hand) gets them again.
        QString xml = QString::fromUtf8(existing.readAll());
        existing.close();
        const qsizetype at = xml.lastIndexOf(end);
        if (at < 0)
            return;
        QString missing;
        if (!xml.contains(QLatin1String(kNoFetchMarker)) || !xml.contains(QLatin1String(kNoHttpMarker)))
            missing += noFetchSettings();
        if (!xml.contains(QLatin1String(kQuietMarker)))
            missing += quietSettings();
        if (missing.isEmpty())
            return;
        xml.insert(at, missing);
        QFile f(file);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(xml.toUtf8());
        return;
    }
    QDir().mkpath(m_profileDir + QStringLiteral("/user"));
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
        "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n");
    if (m_options.seedProfile) {
        const QString version = officeVersion();
        if (!version.isEmpty())
            xml += registryItem("/org.openoffice.Setup/Product", "ooSetupLastVersion", version);
        // Number matching follows the office locale: pin it, whatever the environment says.
        xml += registryItem("/org.openoffice.Setup/L10N", "ooSetupSystemLocale", QStringLiteral("en-US"));
        xml += registryItem("/org.openoffice.Setup/L10N", "ooLocale", QStringLiteral("en-US"));
        xml += registryItem("/org.openoffice.Office.Common/Misc", "FirstRun", QStringLiteral("false"));
        xml += registryItem("/org.openoffice.Office.Common/Misc", "ShowTipOfTheDay", QStringLiteral("false"));
        xml += registryItem("/org.openoffice.Office.Recovery/AutoSave", "Enabled", QStringLiteral("false"));
        xml += registryItem("/org.openoffice.Office.Common/Save/Document", "WarnAlienFormat",
                            QStringLiteral("false"));
        xml += registryItem("/org.openoffice.Office.Common/Save/Document", "CreateBackup",
                            QStringLiteral("false"));
    }
    xml += noFetchSettings();
    xml += quietSettings();
    xml += end + QLatin1Char('\n');
    QFile f(file);
    if (f.open(QIODevice::WriteOnly))
        f.write(xml.toUtf8());
}

void UnoSession::checkText(const QString& text)
{
    if (!text.isValidUtf16())
        throw OfficeError(QCoreApplication::translate("quarrow", "the text holds an unpaired surrogate and cannot be passed to the office"));
}

qint64 UnoSession::processId() const
{
    std::lock_guard lock(m_processMutex);
    return (m_running && m_exited && !*m_exited) ? m_pid : 0;
}

bool UnoSession::processGone() const
{
    return !m_running || (m_exited && *m_exited) || (m_bridgeDead && *m_bridgeDead);
}

void UnoSession::recycle()
{
    if (m_handedOver)
        leaveHandedOverOffice();
    else
        shutdown();
}

void UnoSession::ensureStarted()
{
    call(QStringLiteral("start the office"), [] {});
}

void UnoSession::ensureRunning()
{
    // An office killed after the last call may not be noticed by the bridge yet.
    if (m_running && !processGone() && !processDead(m_pid))
        return;
    // The user's office ended: the next one must not start on its profile.
    if (m_handedOver)
        leaveHandedOverOffice();
    else if (m_running)
        dropDeadProcess();
    startProcess();
}

void UnoSession::startProcess()
{
    // Print copies of documents a stopped office never closed, and the temporary files
    // of a killed office: no office uses them now.
    if (const QString copies = printCopiesDir(); !copies.isEmpty())
        QDir(copies).removeRecursively();
    QString tempDir = officeTempDir();
    if (!tempDir.isEmpty()) {
        QDir(tempDir).removeRecursively();
        if (!QDir().mkpath(tempDir))
            tempDir.clear(); // the system's, as before
    }
    const auto deadline = Clock::now() + m_options.callTimeLimit;
    for (int attempt = 0;; ++attempt) {
        const QString pipe = QStringLiteral("quarrow-%1-%2-%3")
                                 .arg(::getpid())
                                 .arg(reinterpret_cast<quintptr>(this), 0, 16)
                                 .arg(QRandomGenerator::global()->generate(), 0, 16);
        m_pipeName = pipe.toStdString();
        std::vector<std::string> args = {
            std::string(kProgramDir) + "/soffice.bin",
            m_headless ? "--headless" : "--invisible",
            "--nologo", "--norestore", "--nodefault", "--nolockcheck", "--nocrashreport",
            "-env:UserInstallation=" + QUrl::fromLocalFile(m_profileDir)
                                           .toString(QUrl::FullyEncoded).toStdString(),
            "--accept=pipe,name=" + pipe.toStdString() + ";urp;StarOffice.ComponentContext"};

        auto exited = std::make_shared<std::atomic<bool>>(false);
        auto status = std::make_shared<std::atomic<int>>(0);

        // Through the guard when it is there (see officeguard.cpp); without it the
        // office gets the death signal itself and cannot outlive this program.
        const std::string guard = guardProgram();
        int control[2] = {-1, -1};
        int report[2] = {-1, -1};
        if (!guard.empty()) {
            if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, control) != 0
                || ::pipe2(report, O_CLOEXEC) != 0) {
                for (int fd : {control[0], control[1], report[0], report[1]})
                    if (fd >= 0)
                        ::close(fd);
                throw OfficeError(QCoreApplication::translate("quarrow", "the office could not be started (no pipe)"));
            }
            // A temporary profile is the guard's to remove when this program cannot
            // (it crashed, or the office outlives it).
            if (m_ownProfile)
                args.insert(args.begin(), {"--profile", QFile::encodeName(m_profileDir).toStdString()});
            args.insert(args.begin(), guard);
        }
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const std::vector<std::string> env = officeEnvironment(tempDir);
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);

        std::promise<pid_t> started;
        auto startedFuture = started.get_future();
        // Without the guard the death signal follows the thread that forks: this thread
        // lives as long as the office's parent (it waits for it).
        std::thread launcher([argv, envp, guarded = !guard.empty(), control, report, exited, status,
                              p = std::move(started)]() mutable {
            const pid_t parent = ::getpid();
            const pid_t pid = ::fork();
            if (pid == 0) {
                // Only async-signal-safe calls from here on: this is a copy of a
                // threaded process.
                if (guarded) {
                    ::dup2(control[0], 0);
                    ::dup2(report[1], 1);
                    const int devnull = ::open("/dev/null", O_RDWR);
                    if (devnull >= 0)
                        ::dup2(devnull, 2);
                } else {
                    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
                    if (::getppid() != parent)
                        ::_exit(127);
                    ::setpgid(0, 0);
                    const int devnull = ::open("/dev/null", O_RDWR);
                    if (devnull >= 0) {
                        ::dup2(devnull, 0);
                        ::dup2(devnull, 1);
                        ::dup2(devnull, 2);
                    }
                }
                // Nothing else of ours may live on in a process that can outlive us
                // (another office's control socket least of all).
                ::close_range(3, ~0U, 0);
                ::execve(argv[0], argv.data(), envp.data());
                ::_exit(127);
            }
            p.set_value(pid);
            if (pid < 0) {
                *exited = true;
                return;
            }
            int st = 0;
            while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
            }
            *status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            *exited = true;
        });
        pid_t pid = startedFuture.get();
        if (!guard.empty()) {
            ::close(control[0]);
            ::close(report[1]);
            // The guard reports the office's id at once; nothing means it failed.
            const pid_t office = pid > 0 ? readOfficePid(report[0]) : -1;
            ::close(report[0]);
            if (office <= 0 && pid > 0)
                ::kill(pid, SIGKILL); // the launcher thread reaps it
            pid = office > 0 ? office : -1;
        }
        {
            std::lock_guard lock(m_processMutex);
            m_pid = pid;
            m_control = guard.empty() ? -1 : control[1];
            m_exited = exited;
            m_exitStatus = status;
            m_launcher = std::move(launcher);
            m_running = true;
        }
        if (pid < 0) {
            dropDeadProcess();
            throw OfficeError(QCoreApplication::translate("quarrow", "the office could not be started"));
        }
        ++m_startCount;
        ++m_generation;
        // The guard removes what this office leaves beside documents if we cannot.
        sendControl(("profile " + profileUrl().toUtf8() + '\n').constData());
        m_bridgeDead = std::make_shared<std::atomic<bool>>(false);
        try {
            m_context = nullptr;
            m_desktop = nullptr;
            // connect, polling until the pipe exists
            Reference<css::uno::XComponentContext> local = localContext();
            Reference<css::connection::XConnector> connector =
                css::connection::Connector::create(local);
            Reference<css::connection::XConnection> connection;
            while (!connection.is()) {
                try {
                    connection = connector->connect(toOUString(QStringLiteral("pipe,name=") + pipe));
                } catch (const css::connection::NoConnectException&) {
                    if (*exited)
                        break;
                    if (Clock::now() > deadline)
                        throw OfficeError(QCoreApplication::translate("quarrow", "the office did not answer at start"));
                    std::this_thread::sleep_for(5ms);
                }
            }
            if (!connection.is()) {
                const int code = *status;
                dropDeadProcess();
                // 81: the office asks to be restarted after setting up its profile.
                if (code == 81 && attempt < 2)
                    continue;
                throw OfficeError(
                    QStringLiteral("the office ended at start (exit status %1)").arg(code));
            }
            Reference<css::bridge::XBridgeFactory2> factory =
                css::bridge::BridgeFactory::create(local);
            m_bridge = factory->createBridge(OUString(), OUString("urp"), connection, nullptr);
            m_bridgeListener = new BridgeListener(m_bridgeDead);
            Reference<css::lang::XComponent>(m_bridge, UNO_QUERY_THROW)
                ->addEventListener(m_bridgeListener);
            m_context.set(m_bridge->getInstance(OUString("StarOffice.ComponentContext")),
                          UNO_QUERY_THROW);
            m_desktop = css::frame::Desktop::create(m_context);
            // Its sockets, to be removed if it is killed (by the guard if we are).
            m_officePipes = leftovers::officePipes(pid);
            for (const std::string& path : m_officePipes)
                sendControl(("pipe " + path + '\n').c_str());
            return;
        } catch (const css::uno::Exception& e) {
            killProcess();
            dropDeadProcess();
            throw OfficeError(QCoreApplication::translate("quarrow", "the office could not be reached: %1")
                                  .arg(toQString(e.Message)));
        } catch (const OfficeError&) {
            killProcess();
            dropDeadProcess();
            throw;
        }
    }
}

// A save the office was in the middle of leaves its temporary file: removed with it.
void UnoSession::killProcess()
{
    std::lock_guard lock(m_processMutex);
    if (m_running && m_pid > 0 && m_exited && !*m_exited)
        leftovers::killAndRemoveTemps(m_pid);
}

// Forgets a process that ended or has to end: kills what is left, reaps it and
// removes the lock files it left beside the documents it held.
void UnoSession::dropDeadProcess()
{
    killProcess();
    pid_t pid = 0;
    {
        std::lock_guard lock(m_processMutex);
        pid = m_pid;
    }
    std::thread launcher = takeLauncher();
    // The office is dead or dying: its guard may go too, leaving the profile to us.
    sendControl("hold\n");
    closeControl();
    if (launcher.joinable())
        launcher.join();
    forgetConnection();
    const std::string ours = profileUrl().toStdString();
    for (const QString& path : std::as_const(m_openPaths)) {
        leftovers::removeOwnLock(paths::encodePath(path).toStdString(), ours);
        leftovers::removeSaveTempsOf(pid, paths::encodePath(path).toStdString());
    }
    m_openPaths.clear();
    leftovers::removeOfficePipes(m_officePipes, m_pipeName);
    m_officePipes.clear();
    if (const QString tempDir = officeTempDir(); !tempDir.isEmpty())
        QDir(tempDir).removeRecursively();
}

void UnoSession::shutdown()
{
    if (!m_running)
        return;
    if (m_handedOver && !processGone()) {
        detachProcess();
        return;
    }
    if (m_handedOver)
        forgetHandedOverLocks();
    if (!processGone()) {
        const auto limit = m_options.callTimeLimit;
        m_options.callTimeLimit = std::min<std::chrono::milliseconds>(limit, 10s);
        try {
            call(QStringLiteral("end the office"), [this] { m_desktop->terminate(); });
        } catch (const OfficeError&) {
        }
        m_options.callTimeLimit = limit;
        const auto until = Clock::now() + 3s;
        while (m_exited && !*m_exited && Clock::now() < until)
            std::this_thread::sleep_for(5ms);
    }
    dropDeadProcess();
}

// The user works with a document of this office now: leave it running. Its guard was
// told to keep it; without a guard (missing program) the death signal, armed by the
// launcher thread that keeps waiting, still ends it with this program. Its lock files
// are its own: they stay.
void UnoSession::detachProcess()
{
    closeControl();
    std::thread launcher = takeLauncher();
    if (launcher.joinable())
        launcher.detach();
    forgetConnection();
    m_openPaths.clear();
    // Its sockets are its own now (its guard still removes them if it is killed).
    m_pipeName.clear();
    m_officePipes.clear();
    ++m_generation; // its documents are no longer ours
}

// The process is no longer this session's: the launcher thread that waits for it is
// handed to the caller (to join or let go).
std::thread UnoSession::takeLauncher()
{
    std::lock_guard lock(m_processMutex);
    std::thread launcher = std::move(m_launcher);
    m_running = false;
    m_pid = 0;
    return launcher;
}

void UnoSession::forgetConnection()
{
    if (m_bridge.is()) {
        try {
            Reference<css::lang::XComponent>(m_bridge, UNO_QUERY_THROW)->dispose();
        } catch (...) {
        }
    }
    m_desktop = nullptr;
    m_context = nullptr;
    m_detection = nullptr;
    m_filters = nullptr;
    m_filterServices.clear();
    m_calcSearch.reset();
    m_writerSearch.reset();
    m_calcCandidateSearch.reset();
    m_bridge = nullptr;
    m_bridgeListener = nullptr;
}

void UnoSession::leaveHandedOverOffice()
{
    if (!m_handedOver)
        return;
    if (m_running) {
        if (!processGone()) {
            // What we still hold open there (hidden documents) is closed, so that no
            // lock file of ours stays beside a file and nothing hidden keeps the
            // user's office alive after its last window.
            try {
                call(QStringLiteral("leave the user's office"), [&] {
                    const auto all = m_desktop->getComponents()->createEnumeration();
                    while (all->hasMoreElements()) {
                        Reference<css::frame::XModel> model(all->nextElement(), UNO_QUERY);
                        if (!model.is())
                            continue;
                        const QString file = paths::pathFromFileUrl(toQString(model->getURL()));
                        if (!m_handedOverPaths.contains(file)
                            && !m_handedOverPaths.contains(paths::canonicalPath(file)))
                            closeDocument(Reference<css::lang::XComponent>(model, UNO_QUERY));
                    }
                });
            } catch (const OfficeError&) {
            }
        }
        if (m_exited && *m_exited) {
            // Gone already: its lock files are stale and its profile is ours again.
            forgetHandedOverLocks();
            dropDeadProcess();
            if (m_ownProfile)
                QDir(m_profileDir).removeRecursively();
        } else if (m_running) {
            detachProcess();
        }
    }
    // That office's profile is in use or, once it ends, its guard's to remove.
    m_handedOver = false;
    m_handedOverPaths.clear();
    useNewProfile();
}

// A handed-over file may be open elsewhere once the user's office has ended: its lock
// file is not ours to remove.
void UnoSession::forgetHandedOverLocks()
{
    for (const QString& path : std::as_const(m_handedOverPaths))
        m_openPaths.remove(path);
}

void UnoSession::markHandedOver(const QString& path)
{
    if (!path.isEmpty()) {
        m_handedOverPaths.insert(paths::absolutePath(path));
        m_handedOverPaths.insert(paths::canonicalPath(path));
    }
    m_handedOver = true;
    sendControl("keep\n");
    if (!m_ownProfile) {
        // A later office must not start on the profile of one the user still has.
        QFile marker(m_profileDir + QLatin1String(kHandedOverMarker));
        if (marker.open(QIODevice::WriteOnly))
            marker.write("handed over to the user\n");
    }
}

void UnoSession::sendControl(const char* message)
{
    std::lock_guard lock(m_processMutex);
    if (m_control < 0)
        return;
    // A socket, not a pipe: a guard that is gone must not kill us with SIGPIPE.
    ssize_t sent;
    do {
        sent = ::send(m_control, message, std::strlen(message), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
}

void UnoSession::closeControl()
{
    std::lock_guard lock(m_processMutex);
    if (m_control >= 0) {
        ::close(m_control);
        m_control = -1;
    }
}

void UnoSession::waitHang()
{
    if (m_hang <= 0ms)
        return;
    const auto until = Clock::now() + m_hang;
    m_hang = 0ms;
    std::unique_lock lock(m_watchMutex);
    m_watchCv.wait_until(lock, until, [this] { return m_fired; });
}

// What the user is told: a time limit or memory limit the watchdog enforced, an office
// that died, the kind the call found, or our own message naming the step.
OfficeError UnoSession::failure(const QString& what, const OfficeError& error)
{
    std::optional<OfficeReason> fired;
    {
        std::lock_guard lock(m_watchMutex);
        if (m_fired)
            fired = m_firedReason;
    }
    const QString detail = what + QStringLiteral(": ") + (error.detail().isEmpty() ? error.reason() : error.detail());
    if (fired)
        return OfficeError(*fired, detail);
    if (m_running) {
        const QString said = error.detail();
        // Give the bridge a moment to notice a process that just died.
        for (int i = 0; i < 20 && !processGone() && ::kill(m_pid, 0) == 0; ++i) {
            if (m_exited && *m_exited)
                break;
            if (!said.contains(QLatin1String("isposed")) && !said.contains(QLatin1String("bridge")))
                break;
            std::this_thread::sleep_for(5ms);
        }
        // A call that failed because the office died may end before the bridge or
        // the launcher has noticed: a dead process (a zombie until reaped) says it.
        if (processGone() || processDead(m_pid))
            return OfficeError(OfficeReason::OfficeStopped, detail);
    }
    if (error.kind() != OfficeReason::Other)
        return OfficeError(error.kind(), detail);
    return OfficeError(QStringLiteral("%1: %2").arg(what, error.reason()));
}

// Gone, or ended and not yet reaped.
bool UnoSession::processDead(qint64 pid)
{
    if (pid <= 0)
        return false;
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return true;
    const QByteArray stat = f.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0 || close + 2 >= stat.size())
        return false;
    const char state = stat.at(close + 2);
    return state == 'Z' || state == 'X';
}

// Resident memory of a process in bytes, 0 when unknown.
qint64 UnoSession::residentBytes(qint64 pid)
{
    if (pid <= 0)
        return 0;
    QFile f(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    if (fields.size() < 2)
        return 0;
    return fields.at(1).toLongLong() * qint64(::sysconf(_SC_PAGESIZE));
}

// Ends a call past its time limit, or one during which the office grows past its
// memory ceiling (a zip bomb, an entity bomb): both kill the office.
void UnoSession::watchdogLoop()
{
    std::unique_lock lock(m_watchMutex);
    while (!m_stopWatchdog) {
        if (!m_deadline) {
            m_watchSleepsUntil.reset();
            m_watchCv.wait(lock);
            continue;
        }
        const auto deadline = *m_deadline;
        const qint64 ceiling = m_options.memoryCeilingBytes;
        const auto wake = ceiling > 0 ? std::min(deadline, Clock::now() + 100ms) : deadline;
        m_watchSleepsUntil = wake;
        m_watchCv.wait_until(lock, wake);
        if (!m_deadline)
            continue;
        std::optional<OfficeReason> reason;
        if (Clock::now() >= *m_deadline) {
            reason = OfficeReason::TimeLimit;
        } else if (ceiling > 0) {
            lock.unlock();
            const qint64 used = residentBytes(processId());
            lock.lock();
            if (used > ceiling && m_deadline)
                reason = OfficeReason::MemoryLimit;
        }
        if (!reason)
            continue;
        m_fired = true;
        m_firedReason = *reason;
        m_deadline.reset();
        lock.unlock();
        killProcess();
        if (m_bridgeDead)
            *m_bridgeDead = true;
        lock.lock();
        m_watchCv.notify_all();
    }
}

// ------------------------------------------------------------------ documents

void UnoSession::registerOpen(const QString& path)
{
    for (const QString& name : namesOf(path)) {
        m_openPaths.insert(name);
        sendControl(("lock " + paths::encodePath(name) + '\n').constData());
    }
}

void UnoSession::unregisterOpen(const QString& path)
{
    for (const QString& name : namesOf(path)) {
        m_openPaths.remove(name);
        sendControl(("unlock " + paths::encodePath(name) + '\n').constData());
    }
}

void UnoSession::registerStaged(const QString& path)
{
    sendControl(("staged " + paths::encodePath(path) + '\n').constData());
}

void UnoSession::unregisterStaged(const QString& path)
{
    sendControl(("unstaged " + paths::encodePath(path) + '\n').constData());
}

Sequence<css::beans::PropertyValue> UnoSession::loadArguments(const OUString& filter,
                                                             const Reference<css::task::XInteractionHandler>& handler) const
{
    return props({prop("Hidden", Any(true)), prop("MacroExecutionMode", Any(sal_Int16(0))),
                  prop("UpdateDocMode", Any(sal_Int16(0))), prop("InteractionHandler", Any(handler)),
                  prop("FilterName", Any(filter))});
}

// The whole file, opened without blocking (a pipe swapped in under the name would hang
// a plain open) and checked to be a regular file once open.
Sequence<sal_Int8> UnoSession::readDocumentBytes(const QString& path)
{
    const int fd = ::open(paths::encodePath(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw OfficeError(errno == EACCES ? OfficeReason::NoReadPermission : OfficeReason::NoSuchFile);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw OfficeError(OfficeReason::NotAFile);
    }
    if (st.st_size > (qint64(1) << 30)) {
        ::close(fd);
        throw OfficeError(OfficeReason::MemoryLimit, QStringLiteral("larger than 1 GB"));
    }
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw OfficeError(OfficeReason::NoReadPermission);
    }
    const QByteArray bytes = f.readAll();
    if (bytes.isEmpty())
        throw OfficeError(OfficeReason::EmptyFile);
    return Sequence<sal_Int8>(reinterpret_cast<const sal_Int8*>(bytes.constData()), sal_Int32(bytes.size()));
}

namespace {

// Office's owner file beside a document it has open: Excel writes "~$" + the whole
// name, Word drops the first one or two characters of a longer name.
bool hasOfficeOwnerFile(const QString& path)
{
    const QString absolute = paths::absolutePath(path);
    const QString name = fileNameOf(absolute);
    const QString folder = folderOf(absolute);
    for (int cut = 0; cut <= 2 && cut < name.size(); ++cut)
        if (paths::pathExists(folder + QStringLiteral("/~$") + name.mid(cut)))
            return true;
    return false;
}

// An encrypted OOXML file is a compound file holding an "EncryptedPackage" stream.
bool isEncryptedOoxml(const QString& path)
{
    const int fd = ::open(paths::encodePath(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    if (f.read(8) != QByteArray::fromHex("d0cf11e0a1b11ae1"))
        return false;
    const QByteArray needle = QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
    QByteArray tail;
    while (!f.atEnd()) {
        const QByteArray chunk = tail + f.read(1 << 20);
        if (chunk.contains(needle))
            return true;
        tail = chunk.right(needle.size());
    }
    return false;
}

// The size recorded for a stream (or storage) of a compound file, by its name; nullopt
// when the file is no compound file or holds nothing of that name. The directory's
// entries lie on 128-byte boundaries of the file: a name, its length, ... its size.
std::optional<quint32> compoundEntrySize(const QString& path, const QString& name)
{
    const int fd = ::open(paths::encodePath(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    if (f.read(8) != QByteArray::fromHex("d0cf11e0a1b11ae1") || !f.seek(0))
        return std::nullopt;
    QByteArray wanted;
    for (const QChar c : name)
        wanted.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    wanted.append(2, '\0');
    while (!f.atEnd()) {
        const QByteArray chunk = f.read(1 << 20);
        for (qsizetype at = 0; at + 128 <= chunk.size(); at += 128) {
            const char* entry = chunk.constData() + at;
            if (qFromLittleEndian<quint16>(entry + 64) == wanted.size() && chunk.mid(at, wanted.size()) == wanted)
                return qFromLittleEndian<quint32>(entry + 120);
        }
    }
    return std::nullopt;
}

// PowerPoint 4 keeps its slides in a "PP40" stream; PowerPoint 95's "Current User"
// stream is a bare length and a few bytes, shorter than the 28-byte record PowerPoint
// 97 and later write there. The office reads neither.
bool isOldPowerPoint(const QString& path)
{
    if (compoundEntrySize(path, QStringLiteral("PP40")))
        return true;
    const std::optional<quint32> currentUser = compoundEntrySize(path, QStringLiteral("Current User"));
    return currentUser && *currentUser < 28;
}

// The office writes ".~lock.NAME#" beside a document it edits (beside a link's target
// as well): a name that leaves no room for it within the folder's longest name cannot
// be edited, whatever the office then says of it.
void checkLockNameFits(const QStringList& names)
{
    for (const QString& name : names) {
        const QByteArray folder = paths::encodePath(folderOf(name));
        long longest = ::pathconf(folder.constData(), _PC_NAME_MAX);
        if (longest <= 0)
            longest = NAME_MAX;
        if (paths::encodePath(fileNameOf(lockFilePath(name))).size() > longest)
            throw OfficeError(OfficeReason::NameTooLong);
    }
}

} // namespace

// Why a store failed, told by the file system rather than by the office's own words.
OfficeReason writeFailureReason(const QString& path)
{
    // By the bytes of the name (paths/filepath.h).
    const QString absolute = paths::absolutePath(path);
    const QByteArray folder = paths::encodePath(absolute.left(std::max<qsizetype>(absolute.lastIndexOf(QLatin1Char('/')), 1)));
    const std::optional<paths::FileStatus> fi = paths::fileStatus(absolute);
    struct statvfs fs {};
    // The office writes the whole document anew beside it before the rename.
    if (::statvfs(folder.constData(), &fs) == 0
        && qint64(fs.f_bavail) * qint64(fs.f_frsize) < std::max<qint64>(fi ? fi->size : 0, 1) + (1 << 20))
        return OfficeReason::DiskFull;
    if (::access(folder.constData(), W_OK) != 0 || (fi && !fi->writable))
        return OfficeReason::NoWritePermission;
    if (fs.f_flag & ST_RDONLY)
        return OfficeReason::NoWritePermission;
    return OfficeReason::OfficeFailed;
}

QString UnoSession::profileUrl() const
{
    return QUrl::fromLocalFile(m_profileDir).toString(QUrl::FullyEncoded);
}

// A live lock of another program, or another office of ours, beside the document.
void UnoSession::checkNotInUse(const QString& path)
{
    const std::string ours = profileUrl().toStdString();
    for (const QString& name : namesOf(path)) {
        const QString lock = lockFilePath(name);
        if (paths::pathExists(lock)) {
            const std::string owner = leftovers::lockProfile(paths::encodePath(lock).toStdString());
            // Our own office's lock of a load it did not finish: ours to take back.
            if (m_openPaths.contains(name)
                || !leftovers::removeOwnLock(paths::encodePath(name).toStdString(), ours))
                throw OfficeError(OfficeReason::InUse, QString::fromStdString(owner));
        }
        if (hasOfficeOwnerFile(name))
            throw OfficeError(OfficeReason::InUse, QStringLiteral("owner file of Microsoft Office"));
    }
}

bool UnoSession::heldByOther(const QString& path) const
{
    std::string ours = profileUrl().toStdString();
    while (!ours.empty() && ours.back() == '/')
        ours.pop_back();
    for (const QString& name : namesOf(path)) {
        const QString lock = lockFilePath(name);
        if (paths::pathExists(lock)) {
            std::string owner = leftovers::lockProfile(paths::encodePath(lock).toStdString());
            while (!owner.empty() && owner.back() == '/')
                owner.pop_back();
            if (owner != ours)
                return true;
        }
        if (hasOfficeOwnerFile(name))
            return true;
        // A lock on the file itself, as a program that shares files over the network takes.
        const int fd = ::open(paths::encodePath(name).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            struct flock probe {};
            probe.l_type = F_WRLCK;
            probe.l_whence = SEEK_SET;
            const bool locked = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK && probe.l_pid != processId();
            ::close(fd);
            if (locked)
                return true;
        }
    }
    return false;
}

// The office's import filters of some old formats have no export: a store "succeeds"
// in nothing or fails without a word. Calc still writes Excel 5.0/95 workbooks through
// its filters of that name (measured: a changed Excel 95 workbook saved and read back),
// though they are not marked as exporting.
bool UnoSession::savesInFormat(const OUString& filter)
{
    const QString key = toQString(filter);
    if (key.startsWith(QLatin1String("MS Excel 95")) || key.startsWith(QLatin1String("MS Excel 5.0/95")))
        return true;
    return exportsInFormat(filter);
}

bool UnoSession::exportsInFormat(const OUString& filter)
{
    if (filter.isEmpty() || !m_filters.is() || !m_filters->hasByName(filter))
        return true;
    const QString key = toQString(filter);
    const auto cached = m_filterExports.constFind(key);
    if (cached != m_filterExports.constEnd())
        return *cached;
    Sequence<css::beans::PropertyValue> filterProps;
    m_filters->getByName(filter) >>= filterProps;
    sal_Int32 flags = 0;
    for (const auto& p : std::as_const(filterProps))
        if (p.Name == "Flags")
            p.Value >>= flags;
    // css::document::FilterFlags EXPORT
    const bool exports = (flags & 0x00000002) != 0;
    m_filterExports.insert(key, exports);
    return exports;
}

Reference<css::lang::XComponent> UnoSession::load(const QString& path, DocKind kind, OpenIntent intent)
{
    // Paths may name bytes that are not UTF-8 (paths/filepath.h): the file system
    // sees them through paths::encodePath, never through Qt's file classes.
    const QString absolute = paths::absolutePath(path);
    // What the office shows as the document's name must be valid text.
    const QString title = paths::displayPath(fileNameOf(absolute));
    const QByteArray rawPath = paths::encodePath(absolute);
    struct stat st {};
    if (::stat(rawPath.constData(), &st) != 0) {
        if (errno == EACCES)
            throw OfficeError(OfficeReason::NoReadPermission);
        throw OfficeError(OfficeReason::NoSuchFile);
    }
    if (!S_ISREG(st.st_mode))
        throw OfficeError(OfficeReason::NotAFile);
    if (st.st_size == 0)
        throw OfficeError(OfficeReason::EmptyFile);
    if (::access(rawPath.constData(), R_OK) != 0)
        throw OfficeError(OfficeReason::NoReadPermission);
    const bool readOnly = opensReadOnly(intent);
    if (!readOnly) {
        checkLockNameFits(namesOf(path));
        checkNotInUse(path);
    }

    const OUString url = fileUrl(path);
    rtl::Reference<FailingInteractionHandler> handler = new FailingInteractionHandler;
    Reference<css::task::XInteractionHandler> handlerRef(handler.get());

    Reference<css::lang::XMultiComponentFactory> smgr = m_context->getServiceManager();
    if (!m_detection.is()) {
        m_detection.set(smgr->createInstanceWithContext(OUString("com.sun.star.document.TypeDetection"), m_context),
                        UNO_QUERY_THROW);
        m_filters.set(smgr->createInstanceWithContext(OUString("com.sun.star.document.FilterFactory"), m_context),
                      UNO_QUERY_THROW);
    }
    const Reference<css::document::XTypeDetection> detection(m_detection, UNO_QUERY_THROW);
    Sequence<css::beans::PropertyValue> descriptor =
        props({prop("URL", Any(url)), prop("InteractionHandler", Any(handlerRef)),
               prop("ReadOnly", Any(true))});
    const OUString type = detection->queryTypeByDescriptor(descriptor, true);
    auto refused = [&](OfficeReason otherwise, const QString& detail) {
        if (isEncryptedOoxml(absolute))
            return OfficeError(OfficeReason::PasswordProtected);
        if (kind == DocKind::Presentation && isOldPowerPoint(absolute))
            return OfficeError(OfficeReason::OldFormatUnread, detail);
        OfficeReason why = handler->reason();
        // No other program's lock was there before the load, so the office could not
        // write its own: the folder or the disk says why (a full disk, a read-only folder).
        if (why == OfficeReason::InUse && !readOnly) {
            const OfficeReason written = writeFailureReason(absolute);
            if (written != OfficeReason::OfficeFailed)
                why = written;
        }
        return OfficeError(why != OfficeReason::Other ? why : otherwise, detail);
    };
    if (type.isEmpty())
        throw refused(OfficeReason::WrongKind, QStringLiteral("no type detected"));
    OUString filter;
    for (const auto& p : std::as_const(descriptor))
        if (p.Name == "FilterName")
            p.Value >>= filter;
    if (filter.isEmpty()) {
        Sequence<css::beans::PropertyValue> typeProps;
        Reference<css::container::XNameAccess>(detection, UNO_QUERY_THROW)->getByName(type) >>= typeProps;
        for (const auto& p : std::as_const(typeProps))
            if (p.Name == "PreferredFilter")
                p.Value >>= filter;
    }
    if (filter.isEmpty())
        throw refused(OfficeReason::WrongKind, QStringLiteral("no import filter for %1").arg(toQString(type)));
    const OUString service = documentServiceOf(filter);
    const QString filterName = toQString(filter);
    // Anything at all reads as plain text: that is never the document asked for.
    if (type == "generic_Text" || filterName.startsWith(QLatin1String("Text"))
        || service != OUString::createFromAscii(serviceOf(kind))) {
        throw refused(OfficeReason::WrongKind,
                      QStringLiteral("%1 expected, detected %2").arg(kindName(kind), toQString(type)));
    }

    // An edit load writes a lock file beside the document (beside the target of a
    // link): known before the load starts, so that a load that never returns leaves
    // nothing behind either.
    if (!readOnly)
        registerOpen(path);
    Reference<css::frame::XComponentLoader> loader(m_desktop, UNO_QUERY_THROW);
    Reference<css::lang::XComponent> doc;
    if (readOnly) {
        // From the bytes as they stand on disk, so the office reads no changed or swapped
        // file and writes nothing beside it, and the document cannot be stored.
        auto args = loadArguments(filter, handlerRef);
        const sal_Int32 n = args.getLength();
        const Sequence<sal_Int8> bytes = readDocumentBytes(absolute);
        // A print job is named after the document, as with a file loaded by name.
        args.realloc(n + 1);
        args[n] = prop("DocumentTitle", Any(toOUString(title)));
        // A document with a name is an untrusted referer, so the office does not open
        // the local files its pictures link to (a nameless stream counts as trusted).
        // Others are read under the file's own name, read-only: no lock file is
        // checked or written. A workbook to print must be writable, as a read-only one
        // ignores the sheets a print job hides: it is read from our own copy, whose
        // lock file is ours as well.
        OUString from = url;
        const bool printWorkbook = kind == DocKind::Spreadsheet && intent == OpenIntent::Print;
        const QString copy = printWorkbook ? writePrintCopy(bytes, title) : QString();
        if (!copy.isEmpty()) {
            from = fileUrl(copy);
        } else {
            args.realloc(n + 2);
            args[n + 1] = prop("InputStream", Any(css::io::SequenceInputStream::createStreamFromSequence(m_context, bytes)));
            if (!printWorkbook) {
                args.realloc(n + 3);
                args[n + 2] = prop("ReadOnly", Any(true));
            } else {
                // No room for the copy (a full disk): the print still happens, from
                // a nameless stream, which does read what its pictures link to.
                from = OUString("private:stream");
            }
        }
        doc = loader->loadComponentFromURL(from, OUString("_blank"), 0, args);
        Reference<css::frame::XTitle> titled(doc, UNO_QUERY);
        if (titled.is())
            titled->setTitle(toOUString(title));
    } else {
        doc = loader->loadComponentFromURL(url, OUString("_blank"), 0, loadArguments(filter, handlerRef));
    }
    if (!doc.is()) {
        if (!readOnly)
            unregisterOpen(path);
        throw refused(OfficeReason::Damaged, QStringLiteral("the office returned no document"));
    }
    return doc;
}

// A filter's document service never changes while the office runs: asked once.
OUString UnoSession::documentServiceOf(const OUString& filter)
{
    const QString key = toQString(filter);
    const auto cached = m_filterServices.constFind(key);
    if (cached != m_filterServices.constEnd())
        return toOUString(*cached);
    Sequence<css::beans::PropertyValue> filterProps;
    m_filters->getByName(filter) >>= filterProps;
    OUString service;
    for (const auto& p : std::as_const(filterProps))
        if (p.Name == "DocumentService")
            p.Value >>= service;
    m_filterServices.insert(key, toQString(service));
    return service;
}

Reference<css::lang::XComponent> UnoSession::createNew(DocKind kind)
{
    const char* factory = kind == DocKind::Spreadsheet ? "private:factory/scalc"
                          : kind == DocKind::Text      ? "private:factory/swriter"
                                                       : "private:factory/simpress";
    Reference<css::frame::XComponentLoader> loader(m_desktop, UNO_QUERY_THROW);
    Reference<css::lang::XComponent> doc = loader->loadComponentFromURL(
        OUString::createFromAscii(factory), OUString("_blank"), 0,
        props({prop("Hidden", Any(true))}));
    if (!doc.is())
        throw OfficeError(QStringLiteral("the office could not create a document"));
    return doc;
}

// A copy of its own for every load, so that two workbooks of one name never meet.
QString UnoSession::writePrintCopy(const Sequence<sal_Int8>& bytes, const QString& title)
{
    if (printCopiesDir().isEmpty())
        return {};
    const QString folder = printCopiesDir() + QLatin1Char('/') + QString::number(++m_printCopies);
    if (!QDir().mkpath(folder))
        return {};
    const QString name = title.isEmpty() || title.contains(QLatin1Char('/')) ? QStringLiteral("document") : title;
    QFile f(folder + QLatin1Char('/') + name);
    if (!f.open(QIODevice::WriteOnly)
        || f.write(reinterpret_cast<const char*>(bytes.getConstArray()), bytes.getLength()) != bytes.getLength()
        || !f.flush()) {
        f.close();
        QDir(folder).removeRecursively();
        return {};
    }
    return f.fileName();
}

// Empty before the office has a profile: nothing is copied or removed then.
QString UnoSession::printCopiesDir() const
{
    return m_profileDir.isEmpty() ? QString() : m_profileDir + QStringLiteral("/print");
}

// The office's temporary folder (TMPDIR); empty without a profile, as above.
QString UnoSession::officeTempDir() const
{
    return m_profileDir.isEmpty() ? QString() : m_profileDir + QStringLiteral("/tmp");
}

void UnoSession::closeDocument(const Reference<css::lang::XComponent>& doc)
{
    if (!doc.is())
        return;
    // A print copy goes with its document (with the profile, should the office end first).
    QString copyFolder;
    try {
        if (const Reference<css::frame::XModel> model(doc, UNO_QUERY); model.is()) {
            const QFileInfo file(paths::pathFromFileUrl(toQString(model->getURL())));
            if (!printCopiesDir().isEmpty() && file.absolutePath().startsWith(printCopiesDir() + QLatin1Char('/')))
                copyFolder = file.absolutePath();
        }
    } catch (const css::uno::RuntimeException&) {
    }
    const auto removeCopy = qScopeGuard([&] {
        if (!copyFolder.isEmpty())
            QDir(copyFolder).removeRecursively();
    });
    Reference<css::util::XCloseable> closeable(doc, UNO_QUERY);
    try {
        if (closeable.is()) {
            closeable->close(true);
            return;
        }
    } catch (const css::util::CloseVetoException&) {
    }
    doc->dispose();
}

} // namespace quarrow::office::uno
