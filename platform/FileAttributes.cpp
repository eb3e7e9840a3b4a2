/*
 * Reads and sets the DOS hidden and system attributes on Linux. statfs first classifies the file
 * system holding the path. The FAT ioctl then serves FAT and exFAT, and extended attributes serve
 * NTFS drivers and the SMB client. For the extended attributes, a list of names is tried in order,
 * and the first one that yields four bytes is used for both reading and writing, in its own byte
 * order. clearReadOnly works on the ordinary write permission bits instead. Failures show as false
 * or an empty optional, never as exceptions.
 */
#include "platform/FileAttributes.h"

#include <QByteArray>
#include <QFile>
#include <array>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <optional>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tarvolin::platform {
namespace {

// The NTFS drivers do not publish their magic numbers in the kernel's user headers.
constexpr std::uint32_t classicNtfsMagic = 0x5346544e;
constexpr std::uint32_t ntfs3Magic = 0x7366746e;

// Windows attribute bits as NTFS and SMB carry them.
constexpr std::uint32_t windowsReadOnly = 0x1;
constexpr std::uint32_t windowsHidden = 0x2;
constexpr std::uint32_t windowsSystem = 0x4;
constexpr std::uint32_t windowsArchive = 0x20;
constexpr std::uint32_t windowsNormal = 0x80;
constexpr std::uint32_t windowsTemporary = 0x100;
constexpr std::uint32_t windowsOffline = 0x1000;
constexpr std::uint32_t windowsNotContentIndexed = 0x2000;
// Only the flags a user may toggle are cleared; the rest (directory, sparse, compressed,
// encrypted, reparse point) describe how the data is stored and must stay as they are.
constexpr std::uint32_t windowsUserFlags = windowsReadOnly | windowsHidden | windowsSystem | windowsArchive |
                                           windowsNormal | windowsTemporary | windowsOffline |
                                           windowsNotContentIndexed;

// How the attributes are reached; None makes keepsDosAttributes false and every setter or reader
// return false.
enum class AttributeStore { None, FatIoctl, NtfsXattr, SmbXattr };

enum class ByteOrder { Host, BigEndian };

struct XattrFormat {
    const char* name;
    ByteOrder byteOrder;
};

// ntfs-3g and ntfs3 both offer the attributes in either byte order; the big-endian one means
// the same on every machine, so it is tried first.
constexpr std::array ntfsFormats{XattrFormat{"system.ntfs_attrib_be", ByteOrder::BigEndian},
                                 XattrFormat{"system.ntfs_attrib", ByteOrder::Host}};
// The Linux SMB client's own name and its newer alias.
constexpr std::array smbFormats{XattrFormat{"user.cifs.dosattrib", ByteOrder::Host},
                                XattrFormat{"user.smb3.dosattrib", ByteOrder::Host}};

AttributeStore attributeStoreOf(const QByteArray& path) {
    struct statfs info {};
    // statfs follows the path; when it fails, the file counts as having no attributes.
    if (::statfs(path.constData(), &info) != 0) {
        return AttributeStore::None;
    }
    // The cast compares f_type as the unsigned 32-bit value the magic constants are.
    switch (static_cast<std::uint32_t>(info.f_type)) {
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
        return AttributeStore::FatIoctl;
    case classicNtfsMagic:
    case ntfs3Magic:
    // ntfs-3g runs under FUSE; other FUSE file systems simply lack the attribute.
    case FUSE_SUPER_MAGIC:
        return AttributeStore::NtfsXattr;
    case CIFS_SUPER_MAGIC:
    case SMB2_SUPER_MAGIC:
        return AttributeStore::SmbXattr;
    default:
        return AttributeStore::None;
    }
}

// Closes its descriptor once, as it cannot be copied; O_NONBLOCK keeps opening a pipe from
// hanging.
class FileDescriptor {
public:
    explicit FileDescriptor(const QByteArray& path)
        : m_fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)) {}
    ~FileDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int get() const { return m_fd; }

private:
    int m_fd;
};

std::optional<std::uint32_t> readFatAttributes(const FileDescriptor& file) {
    std::uint32_t attributes = 0;
    if (::ioctl(file.get(), FAT_IOCTL_GET_ATTRIBUTES, &attributes) != 0) {
        return std::nullopt;
    }
    return attributes;
}

bool setFatHiddenSystem(const QByteArray& path) {
    const FileDescriptor file(path);
    if (!file.isOpen()) {
        return false;
    }
    const std::optional<std::uint32_t> current = readFatAttributes(file);
    if (!current) {
        return false;
    }
    // The kernel keeps the directory and volume bits itself whatever is passed.
    std::uint32_t wanted = ATTR_HIDDEN | ATTR_SYS;
    // The directory and volume bits are masked out before comparing: hidden, system and directory
    // already set means nothing is written. Anything else is replaced by exactly hidden and
    // system, which drops read-only and archive.
    if ((*current & ~std::uint32_t{ATTR_DIR | ATTR_VOLUME}) == wanted) {
        return true;
    }
    return ::ioctl(file.get(), FAT_IOCTL_SET_ATTRIBUTES, &wanted) == 0;
}

std::uint32_t decode(const std::array<unsigned char, 4>& raw, ByteOrder byteOrder) {
    if (byteOrder == ByteOrder::BigEndian) {
        // Bytes 00 00 00 22 give 0x22, hidden and archive; the host order is copied as it stands.
        return std::uint32_t{raw[0]} << 24 | std::uint32_t{raw[1]} << 16 | std::uint32_t{raw[2]} << 8 |
               std::uint32_t{raw[3]};
    }
    std::uint32_t value = 0;
    std::memcpy(&value, raw.data(), raw.size());
    return value;
}

// The inverse of decode: 0x6 in big-endian order becomes bytes 00 00 00 06.
std::array<unsigned char, 4> encode(std::uint32_t value, ByteOrder byteOrder) {
    std::array<unsigned char, 4> raw{};
    if (byteOrder == ByteOrder::BigEndian) {
        raw = {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
               static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    } else {
        std::memcpy(raw.data(), &value, raw.size());
    }
    return raw;
}

std::optional<std::uint32_t> readXattr(const QByteArray& path, const XattrFormat& format) {
    std::array<unsigned char, 4> raw{};
    // Only a value of exactly four bytes counts; a missing, shorter or longer one gives nullopt.
    if (::getxattr(path.constData(), format.name, raw.data(), raw.size()) !=
        static_cast<ssize_t>(raw.size())) {
        return std::nullopt;
    }
    return decode(raw, format.byteOrder);
}

template <std::size_t count>
bool setXattrHiddenSystem(const QByteArray& path, const std::array<XattrFormat, count>& formats) {
    // The first name the file system answers to is the one it will also accept for writing.
    for (const XattrFormat& format : formats) {
        const std::optional<std::uint32_t> current = readXattr(path, format);
        if (!current) {
            continue;
        }
        // Clears the flags a user may set and adds hidden and system: 0x21, read-only and archive,
        // becomes 0x6.
        const std::uint32_t wanted = (*current & ~windowsUserFlags) | windowsHidden | windowsSystem;
        if (wanted == *current) {
            return true;
        }
        const std::array<unsigned char, 4> raw = encode(wanted, format.byteOrder);
        // Written back under the same name and byte order it was read with; flags 0 create or
        // replace.
        return ::setxattr(path.constData(), format.name, raw.data(), raw.size(), 0) == 0;
    }
    // No name in the list yielded a value, so nothing was set.
    return false;
}

template <std::size_t count>
std::optional<std::uint32_t> readFirstXattr(const QByteArray& path,
                                            const std::array<XattrFormat, count>& formats) {
    for (const XattrFormat& format : formats) {
        if (const std::optional<std::uint32_t> value = readXattr(path, format)) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace

bool setHiddenSystem(const QString& filePath) {
    // An empty path is refused before the file system is touched.
    if (filePath.isEmpty()) {
        return false;
    }
    const QByteArray path = QFile::encodeName(filePath);
    switch (attributeStoreOf(path)) {
    case AttributeStore::FatIoctl:
        return setFatHiddenSystem(path);
    case AttributeStore::NtfsXattr:
        return setXattrHiddenSystem(path, ntfsFormats);
    case AttributeStore::SmbXattr:
        return setXattrHiddenSystem(path, smbFormats);
    case AttributeStore::None:
        break;
    }
    return false;
}

bool keepsDosAttributes(const QString& path) {
    // Each call runs statfs, so a listing calls it once for the folder, not per file.
    return !path.isEmpty() && attributeStoreOf(QFile::encodeName(path)) != AttributeStore::None;
}

bool isHiddenOrSystem(const QString& filePath) {
    if (filePath.isEmpty()) {
        return false;
    }
    const QByteArray path = QFile::encodeName(filePath);
    std::optional<std::uint32_t> attributes;
    switch (attributeStoreOf(path)) {
    case AttributeStore::FatIoctl: {
        const FileDescriptor file(path);
        if (file.isOpen()) {
            // If the file cannot be opened, `attributes` stays empty and the result is false.
            attributes = readFatAttributes(file);
        }
        break;
    }
    case AttributeStore::NtfsXattr:
        attributes = readFirstXattr(path, ntfsFormats);
        break;
    case AttributeStore::SmbXattr:
        attributes = readFirstXattr(path, smbFormats);
        break;
    case AttributeStore::None:
        break;
    }
    // FAT and Windows use the same two bits for hidden and system.
    static_assert(ATTR_HIDDEN == windowsHidden && ATTR_SYS == windowsSystem);
    // 0x20, archive only, gives false; 0x22 gives true.
    return attributes && (*attributes & (windowsHidden | windowsSystem)) != 0;
}

} // namespace tarvolin::platform

namespace tarvolin::platform {

bool clearReadOnly(const QString& filePath) {
    const QByteArray path = QFile::encodeName(filePath);
    struct stat info {};
    // Any write bit for owner, group or others (0222) means the file counts as writable and is
    // left alone. stat follows links.
    if (::stat(path.constData(), &info) != 0 || (info.st_mode & 0222) != 0)
        return false;
    // Adds only owner write, keeping the other bits: 0444 becomes 0644.
    return ::chmod(path.constData(), (info.st_mode & 07777) | S_IWUSR) == 0;
}

} // namespace tarvolin::platform
