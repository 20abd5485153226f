// zqp IN1.pdf IN2.pdf ... cat output OUT.pdf
//
// Appends every page of every input, in command-line order, to one new PDF.
// Each input's outline (bookmarks) is kept under an entry of its own that opens at its
// first page, named by the text of "IN.pdf.title" beside it (the print job leaves its
// document's file name there), else by the input's title, else by its file name. The
// merged file's document information is its own: its title is OUT's name, the
// producer Quarrow (no input's author or title leaks into it). OUT is written
// to a temporary file beside it and renamed into place only when complete, so
// a failure never leaves a half-written OUT and OUT may be one of the inputs.
//
// Exit codes: 0 merged, 1 an input or the output failed (one line on stderr),
// 2 bad usage.

#include "quarrow_version.h"

#include <qpdf/ClosedFileInputSource.hh>
#include <qpdf/Constants.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFOutlineObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

void usage()
{
    std::fputs("usage: zqp IN1.pdf [IN2.pdf ...] cat output OUT.pdf\n"
               "       zqp --version\n"
               "Appends all pages of the inputs, in order, into OUT.pdf.\n",
               stderr);
}

// One line, whatever the library's message looks like.
std::string oneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

void fail(const std::string& file, const std::string& reason)
{
    std::fprintf(stderr, "zqp: %s: %s\n", file.c_str(), oneLine(reason).c_str());
}

// An error raised while reading one input, carrying that input's name.
struct InputError : std::runtime_error {
    InputError(std::string file, const std::string& reason)
        : std::runtime_error(reason), fileName(std::move(file)) {}
    std::string fileName;
};

struct Input {
    std::string name;
    std::shared_ptr<ClosedFileInputSource> source;
    std::unique_ptr<QPDF> pdf;
};

// Opens one input. The source closes its file between reads, so hundreds of
// inputs stay alive until the writer has copied their stream data without
// holding hundreds of descriptors.
Input openInput(const std::string& name)
{
    // ClosedFileInputSource reports a missing file only on first read, with a
    // less direct message; check up front so the reason is plain.
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0)
        throw InputError(name, std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        throw InputError(name, "is a folder, not a PDF file");
    if (::access(name.c_str(), R_OK) != 0)
        throw InputError(name, std::strerror(errno));

    Input in;
    in.name = name;
    in.source = std::make_shared<ClosedFileInputSource>(name.c_str());
    in.pdf = std::make_unique<QPDF>();
    in.pdf->setSuppressWarnings(true);
    in.source->stayOpen(true);
    try {
        in.pdf->processInputSource(in.source);
        // Walk the page tree now so a broken one fails here, naming this file.
        QPDFPageDocumentHelper(*in.pdf).getAllPages();
    } catch (const QPDFExc& e) {
        in.source->stayOpen(false);
        if (e.getErrorCode() == qpdf_e_password)
            throw InputError(name, "encrypted; a password is required to read it");
        throw InputError(name, e.getMessageDetail().empty() ? e.what() : e.getMessageDetail());
    } catch (const std::exception& e) {
        in.source->stayOpen(false);
        throw InputError(name, e.what());
    }
    in.source->stayOpen(false);
    return in;
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string baseOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The temporary file's path for the signal handler: an interrupted merge (SIGINT,
// SIGTERM, SIGHUP) leaves no half-written file behind. Plain storage, since only
// async-signal-safe calls may touch it there.
char g_tempPath[4096] = {};

extern "C" void removeTempAndDie(int sig)
{
    if (g_tempPath[0] != '\0')
        ::unlink(g_tempPath);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void guardTemp(const std::string& path)
{
    if (path.size() >= sizeof g_tempPath)
        return;
    std::memcpy(g_tempPath, path.c_str(), path.size() + 1);
    struct sigaction action {};
    action.sa_handler = removeTempAndDie;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

void releaseTemp()
{
    g_tempPath[0] = '\0';
}

// A temporary file in OUT's folder: the final rename then never crosses a file system.
class TempOutput {
public:
    explicit TempOutput(const std::string& out)
    {
        std::string pattern = folderOf(out) + "/." + baseOf(out) + ".zqp-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        // A signal between creating the file and recording its name would leave it behind.
        sigset_t interrupting, previous;
        sigemptyset(&interrupting);
        for (int sig : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&interrupting, sig);
        ::sigprocmask(SIG_BLOCK, &interrupting, &previous);
        const int fd = ::mkstemp(buf.data());
        const int created = errno;
        if (fd >= 0)
            guardTemp(buf.data());
        ::sigprocmask(SIG_SETMASK, &previous, nullptr);
        if (fd < 0)
            throw InputError(out, std::string("cannot create a file in its folder: ") + std::strerror(created));
        m_path = buf.data();
        // mkstemp makes the file private; the merged PDF gets the usual mode.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
        m_file = ::fdopen(fd, "wb");
        if (!m_file) {
            ::close(fd);
            ::unlink(m_path.c_str());
            throw InputError(out, std::strerror(errno));
        }
    }
    ~TempOutput()
    {
        if (m_file)
            std::fclose(m_file);
        if (!m_committed)
            ::unlink(m_path.c_str());
        releaseTemp();
    }
    TempOutput(const TempOutput&) = delete;
    TempOutput& operator=(const TempOutput&) = delete;

    FILE* file() const { return m_file; }
    const std::string& path() const { return m_path; }

    void commit(const std::string& out)
    {
        if (std::fflush(m_file) != 0 || ::fsync(::fileno(m_file)) != 0)
            throw InputError(out, std::string("cannot write: ") + std::strerror(errno));
        const int rc = std::fclose(m_file);
        m_file = nullptr;
        if (rc != 0)
            throw InputError(out, std::string("cannot write: ") + std::strerror(errno));
        if (std::rename(m_path.c_str(), out.c_str()) != 0)
            throw InputError(out, std::string("cannot replace: ") + std::strerror(errno));
        m_committed = true;
        releaseTemp();
    }

private:
    std::string m_path;
    FILE* m_file = nullptr;
    bool m_committed = false;
};

std::string withoutPdfSuffix(std::string name)
{
    if (name.size() > 4) {
        std::string tail = name.substr(name.size() - 4);
        for (char& c : tail)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (tail == ".pdf")
            name.resize(name.size() - 4);
    }
    return name;
}

// The name the print job left for an input ("IN.pdf.title": its document's file name),
// or an empty text.
std::string namedTitle(const std::string& input)
{
    FILE* file = std::fopen((input + ".title").c_str(), "rb");
    if (!file)
        return {};
    char buffer[1024];
    const size_t got = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    std::string title(buffer, got);
    const auto end = title.find_first_of("\r\n");
    if (end != std::string::npos)
        title.resize(end);
    return title;
}

// "D:20261218120751Z", the date form of PDF document information.
std::string pdfDateNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc {};
    ::gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "D:%Y%m%d%H%M%SZ", &utc);
    return text;
}

// Builds outline items in `merged`, chained as siblings under `parent`. Their
// destinations are moved from the input's pages to the merged copies of them; an
// item whose page is not among them keeps its title and loses its destination.
// Returns the first and last item and how many items there are in all.
struct Chain {
    QPDFObjectHandle first;
    QPDFObjectHandle last;
    int count = 0;
};

constexpr int kOutlineDepth = 32; // deeper trees are cut, as a guard against loops

Chain copyOutlines(QPDF& merged, std::vector<QPDFOutlineObjectHelper> items, QPDFObjectHandle parent,
                   const std::map<QPDFObjGen, QPDFObjectHandle>& pages, int depth)
{
    Chain chain;
    if (depth > kOutlineDepth)
        return chain;
    QPDFObjectHandle previous;
    for (auto& item : items) {
        QPDFObjectHandle copy = merged.makeIndirectObject(QPDFObjectHandle::newDictionary());
        copy.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(item.getTitle()));
        copy.replaceKey("/Parent", parent);
        QPDFObjectHandle dest = item.getDest();
        if (dest.isArray() && dest.getArrayNItems() > 0) {
            const auto page = pages.find(dest.getArrayItem(0).getObjGen());
            if (page != pages.end()) {
                std::vector<QPDFObjectHandle> parts{page->second};
                for (int i = 1; i < dest.getArrayNItems(); ++i) {
                    QPDFObjectHandle part = dest.getArrayItem(i);
                    if (part.isIndirect()) // a foreign reference cannot be kept; view defaults
                        part = QPDFObjectHandle::newNull();
                    parts.push_back(part);
                }
                copy.replaceKey("/Dest", QPDFObjectHandle::newArray(parts));
            }
        }
        const Chain kids = copyOutlines(merged, item.getKids(), copy, pages, depth + 1);
        if (kids.count > 0) {
            copy.replaceKey("/First", kids.first);
            copy.replaceKey("/Last", kids.last);
            copy.replaceKey("/Count", QPDFObjectHandle::newInteger(-kids.count)); // shown closed
        }
        if (previous.isInitialized()) {
            previous.replaceKey("/Next", copy);
            copy.replaceKey("/Prev", previous);
        } else {
            chain.first = copy;
        }
        previous = copy;
        chain.last = copy;
        chain.count += 1;
    }
    return chain;
}

int merge(const std::vector<std::string>& inputs, const std::string& out)
{
    std::vector<Input> opened;
    opened.reserve(inputs.size());
    for (const auto& name : inputs)
        opened.push_back(openInput(name));

    QPDF merged;
    merged.emptyPDF();
    merged.setSuppressWarnings(true);
    QPDFPageDocumentHelper target(merged);

    PDFVersion version(1, 3, 0);
    QPDFObjectHandle outlines = merged.makeIndirectObject(QPDFObjectHandle::newDictionary());
    outlines.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
    QPDFObjectHandle previousEntry;
    int entries = 0;
    for (auto& in : opened) {
        try {
            std::map<QPDFObjGen, QPDFObjectHandle> pages;
            QPDFObjectHandle firstPage;
            for (auto& page : QPDFPageDocumentHelper(*in.pdf).getAllPages()) {
                const QPDFObjGen original = page.getObjectHandle().getObjGen();
                target.addPage(page, false);
                QPDFObjectHandle copied = merged.getAllPages().back();
                pages[original] = copied;
                if (!firstPage.isInitialized())
                    firstPage = copied;
            }
            version.updateIfGreater(in.pdf->getVersionAsPDFVersion());
            if (!firstPage.isInitialized())
                continue;

            std::string title = namedTitle(in.name);
            QPDFObjectHandle info = in.pdf->getTrailer().getKey("/Info");
            if (title.empty() && info.isDictionary() && info.getKey("/Title").isString())
                title = info.getKey("/Title").getUTF8Value();
            if (title.find_first_not_of(" \t") == std::string::npos)
                title = withoutPdfSuffix(baseOf(in.name));
            QPDFObjectHandle entry = merged.makeIndirectObject(QPDFObjectHandle::newDictionary());
            entry.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(title));
            entry.replaceKey("/Parent", outlines);
            entry.replaceKey("/Dest", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                                          firstPage, QPDFObjectHandle::newName("/Fit")}));
            QPDFOutlineDocumentHelper own(*in.pdf);
            const Chain kids = copyOutlines(merged, own.getTopLevelOutlines(), entry, pages, 0);
            if (kids.count > 0) {
                entry.replaceKey("/First", kids.first);
                entry.replaceKey("/Last", kids.last);
                entry.replaceKey("/Count", QPDFObjectHandle::newInteger(-kids.count));
            }
            if (previousEntry.isInitialized()) {
                previousEntry.replaceKey("/Next", entry);
                entry.replaceKey("/Prev", previousEntry);
            } else {
                outlines.replaceKey("/First", entry);
            }
            outlines.replaceKey("/Last", entry);
            previousEntry = entry;
            ++entries;
        } catch (const std::exception& e) {
            throw InputError(in.name, e.what());
        }
    }
    if (entries > 0) {
        outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(entries));
        merged.getRoot().replaceKey("/Outlines", outlines);
        merged.getRoot().replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
    }

    QPDFObjectHandle info = merged.makeIndirectObject(QPDFObjectHandle::newDictionary());
    info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(withoutPdfSuffix(baseOf(out))));
    info.replaceKey("/Producer", QPDFObjectHandle::newUnicodeString(std::string("Quarrow ") + QUARROW_VERSION));
    info.replaceKey("/CreationDate", QPDFObjectHandle::newString(pdfDateNow()));
    info.replaceKey("/ModDate", QPDFObjectHandle::newString(pdfDateNow()));
    merged.getTrailer().replaceKey("/Info", info);

    TempOutput temp(out);
    try {
        QPDFWriter writer(merged);
        writer.setOutputFile(temp.path().c_str(), temp.file(), false);
        writer.setMinimumPDFVersion(version);
        writer.write();
    } catch (const QPDFExc& e) {
        // Stream data of the inputs is read only now; name the input it came from.
        const std::string& source = e.getFilename();
        for (const auto& in : opened)
            if (in.source->getName() == source)
                throw InputError(in.name, e.getMessageDetail());
        throw InputError(out, e.what());
    } catch (const std::exception& e) {
        throw InputError(out, e.what());
    }
    temp.commit(out);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--version") {
        std::printf("zqp %s\n", QUARROW_VERSION);
        return 0;
    }
    // Inputs first, then the two words and the output: the tail is fixed, so an
    // input that happens to be called "cat" is still an input.
    if (args.size() < 4 || args[args.size() - 3] != "cat" || args[args.size() - 2] != "output"
        || args.back().empty()) {
        usage();
        return kUsage;
    }
    const std::string out = args.back();
    const std::vector<std::string> inputs(args.begin(), args.end() - 3);

    try {
        return merge(inputs, out);
    } catch (const InputError& e) {
        fail(e.fileName, e.what());
    } catch (const std::exception& e) {
        fail(out, e.what());
    }
    return kFailed;
}
