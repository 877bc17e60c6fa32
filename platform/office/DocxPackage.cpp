/*
 * Turns the bytes of a .docx archive into a list of named parts held in memory, and such a list
 * back into archive bytes. Reading unpacks the parts completely, so the package no longer depends
 * on the input, and parts are then looked up or replaced by name. Both directions are all or
 * nothing: the first failure sets the optional error text and gives no package or an empty array.
 * Most of the care goes into libzip's ownership rules, where a source belongs to the archive only
 * once the call that takes it has succeeded.
 */
#include "platform/office/DocxPackage.h"

#include "core/base/XmlReading.h"

#include <zip.h>

#include <memory>

namespace {

// Closes an archive without writing. It serves the read-only archive and also a new one abandoned
// on an early return.
struct TZipDiscard
{
    void operator()(zip_t *z) const { zip_discard(z); }
};

struct TZipFileClose
{
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

void SetZipError(QString *error, const QString &text)
{
    // Callers may pass a null pointer when they do not need the reason.
    if (error)
        *error = text;
}

} // namespace

// Exact, case-sensitive match; the first part of that name wins, and null means there is none. The
// pointer goes into Parts, so adding a part can invalidate it.
const QByteArray *TZipPackage::Part(const QString &name) const
{
    for (const auto &part : Parts)
        if (part.first == name)
            return &part.second;
    return nullptr;
}

QByteArray *TZipPackage::Part(const QString &name)
{
    for (auto &part : Parts)
        if (part.first == name)
            return &part.second;
    return nullptr;
}

void TZipPackage::SetPart(const QString &name, const QByteArray &bytes)
{
    // A replaced part keeps its place in the list and a new one goes to the end, which is also the
    // order in which WriteZipPackage adds them.
    if (QByteArray *existing = Part(name))
        *existing = bytes;
    else
        Parts.emplace_back(name, bytes);
}

// Tests for the header of a first entry, so an archive without entries, which starts differently,
// gives false.
bool LooksLikeZip(const QByteArray &bytes)
{
    return bytes.startsWith(QByteArrayLiteral("PK\x03\x04"));
}

bool LooksLikeOleCompound(const QByteArray &bytes)
{
    return bytes.startsWith(QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));
}

std::optional<TZipPackage> ReadZipPackage(const QByteArray &zip, QString *error)
{
    const QString notZip = QStringLiteral("Le fichier n'est pas un document Word (.docx) lisible.");
    if (!LooksLikeZip(zip)) {
        SetZipError(error, notZip);
        return std::nullopt;
    }
    zip_error_t zerr;
    zip_error_init(&zerr);
    // The 0 tells libzip not to free the buffer. It reads from zip's own bytes, which must stay in
    // place until the archive is closed.
    zip_source_t *source = zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &zerr);
    if (!source) {
        zip_error_fini(&zerr);
        SetZipError(error, notZip);
        return std::nullopt;
    }
    std::unique_ptr<zip_t, TZipDiscard> archive(zip_open_from_source(source, ZIP_RDONLY, &zerr));
    zip_error_fini(&zerr);
    if (!archive) {
        // A failed open leaves the source with the caller; after a successful one the archive owns
        // it and this call would free it twice.
        zip_source_free(source);
        SetZipError(error, notZip);
        return std::nullopt;
    }
    TZipPackage package;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    package.Parts.reserve(size_t(count > 0 ? count : 0));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            SetZipError(error, notZip);
            return std::nullopt;
        }
        const QString name = QString::fromUtf8(st.name);
        if (name.endsWith(QLatin1Char('/')))
            continue; // a folder entry carries nothing
        std::unique_ptr<zip_file_t, TZipFileClose> file(zip_fopen_index(archive.get(), zip_uint64_t(i), 0));
        if (!file) {
            SetZipError(error, QStringLiteral("Le document est endommagé : la partie \"%1\" est illisible.").arg(name));
            return std::nullopt;
        }
        QByteArray bytes;
        if (st.valid & ZIP_STAT_SIZE)
            bytes.reserve(qsizetype(st.size));
        char buffer[65536];
        // Reads up to 65536 bytes at a time until zip_fread returns 0. Going on to that 0 matters,
        // since libzip compares the checksum at the end of the data and reports a mismatch as a
        // negative count.
        for (;;) {
            const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
            if (n < 0) {
                SetZipError(error,
                            QStringLiteral("Le document est endommagé : la partie \"%1\" est illisible.").arg(name));
                return std::nullopt;
            }
            if (n == 0)
                break;
            // A part never grows past the size its entry declares: the
            // declared sizes are what a reader can bound beforehand.
            if ((st.valid & ZIP_STAT_SIZE) && zip_uint64_t(bytes.size()) + zip_uint64_t(n) > st.size) {
                SetZipError(error,
                            QStringLiteral("Le document est endommagé : la partie \"%1\" est illisible.").arg(name));
                return std::nullopt;
            }
            bytes.append(buffer, qsizetype(n));
        }
        package.Parts.emplace_back(name, std::move(bytes));
    }
    return package;
}

QByteArray WriteZipPackage(const TZipPackage &package, QString *error)
{
    const QString failed = QStringLiteral("Impossible de composer le document Word.");
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &zerr);
    if (!target) {
        zip_error_fini(&zerr);
        SetZipError(error, failed);
        return {};
    }
    // Kept alive past zip_close, which would otherwise free the written bytes.
    zip_source_keep(target);
    // Gives back the extra reference. Being declared before archive, it is destroyed after it, so
    // the target outlives the archive on every return below.
    std::unique_ptr<zip_source_t, void (*)(zip_source_t *)> targetGuard(target, zip_source_free);
    std::unique_ptr<zip_t, TZipDiscard> archive(zip_open_from_source(target, ZIP_TRUNCATE, &zerr));
    zip_error_fini(&zerr);
    if (!archive) {
        SetZipError(error, failed);
        return {};
    }
    for (const auto &[name, bytes] : package.Parts) {
        // The archive reads the bytes at zip_close; the package outlives it.
        zip_source_t *data = zip_source_buffer(archive.get(), bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!data) {
            SetZipError(error, failed);
            return {};
        }
        // On success the archive takes over data; on failure it is still ours and is freed below.
        // A name already added makes the call fail, so a package with duplicate names cannot be
        // written.
        const zip_int64_t index = zip_file_add(archive.get(), name.toUtf8().constData(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(data);
            SetZipError(error, failed);
            return {};
        }
        zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
    }
    // The parts are compressed and written here, not when they were added. If this fails the
    // archive still exists, and its guard discards it.
    if (zip_close(archive.get()) != 0) {
        SetZipError(error, failed);
        return {};
    }
    archive.release(); // closed: nothing left to discard
    QByteArray out;
    if (zip_source_open(target) != 0) {
        SetZipError(error, failed);
        return {};
    }
    // The size is known only by going to the end; the position must then return to the start, or
    // the read would find nothing.
    zip_source_seek(target, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(target);
    zip_source_seek(target, 0, SEEK_SET);
    if (size > 0) {
        out.resize(qsizetype(size));
        const zip_int64_t read = zip_source_read(target, out.data(), zip_uint64_t(size));
        if (read != size)
            out.clear();
    }
    zip_source_close(target);
    // Covers both an empty result and a short read, which cleared out above, so an empty array
    // always comes with an error text.
    if (out.isEmpty())
        SetZipError(error, failed);
    return out;
}

// Gives the name of the first .xml or .rels part, in any letter case, that declares a DTD, or an
// empty string when none does. Other parts, such as images, are not examined.
QString TZipPackage::XmlPartWithDtd() const
{
    for (const auto &[name, bytes] : Parts)
        if ((name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) ||
             name.endsWith(QLatin1String(".rels"), Qt::CaseInsensitive)) &&
            XmlDeclareDtd(bytes))
            return name;
    return {};
}
