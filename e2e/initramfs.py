"""An initramfs as the kernel unpacks it: a newc cpio archive, gzip-compressed, written here so
that making one needs neither root (device nodes and owners are only header fields) nor the
cpio tool.

newc: each member is a 110-byte ASCII header ("070701" and thirteen 8-digit hexadecimal
fields), the name with its NUL, padded to 4 bytes, then the data, padded to 4 bytes; the
archive ends with the member "TRAILER!!!"."""
import gzip
import stat
from dataclasses import dataclass

MAGIC = b"070701"
TRAILER = "TRAILER!!!"
HEADER_SIZE = 110


@dataclass
class Member:
    """One file of the archive; data is a file's contents or a symbolic link's target."""
    name: str
    mode: int
    data: bytes = b""
    rdev: tuple = (0, 0)


def directory(name, permissions=0o755):
    return Member(name, stat.S_IFDIR | permissions)


def regular(name, data, permissions=0o644):
    return Member(name, stat.S_IFREG | permissions, data)


def symlink(name, target):
    return Member(name, stat.S_IFLNK | 0o777, target.encode())


def character_device(name, major, minor, permissions=0o600):
    return Member(name, stat.S_IFCHR | permissions, rdev=(major, minor))


def padding(length):
    return b"\0" * (-length % 4)


def encode_member(member, inode):
    name = member.name.encode() + b"\0"
    fields = (inode, member.mode, 0, 0, 2 if stat.S_ISDIR(member.mode) else 1, 0,
              len(member.data), 0, 0, member.rdev[0], member.rdev[1], len(name), 0)
    header = MAGIC + b"".join(b"%08X" % field for field in fields)
    return header + name + padding(HEADER_SIZE + len(name)) + member.data + padding(
        len(member.data))


def encode_archive(members):
    """The uncompressed archive of members, in order (a folder before what it holds), with
    the trailer."""
    parts = [encode_member(member, inode) for inode, member in enumerate(members, 1)]
    parts.append(encode_member(Member(TRAILER, 0), 0))
    return b"".join(parts)


def write_initramfs(path, members):
    """Writes the gzip-compressed archive; returns its size in bytes."""
    data = gzip.compress(encode_archive(members), compresslevel=6, mtime=0)
    with open(path, "wb") as handle:
        handle.write(data)
    return len(data)
