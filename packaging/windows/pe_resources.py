#!/usr/bin/env python3
"""Checks the resources of Windows programs and libraries (PE files, 32- or 64-bit) as Explorer
reads them, without Windows: the version resource and, where asked, the icon.

usage: pe_resources.py VERSION [--icon] FILE...

For each file it prints one line: the file, its fixed file and product versions, its
FileVersion, ProductVersion, ProductName and FileDescription strings, and its icon sizes. The exit
status is 1 when any file has no version resource, a version other than VERSION (x.y.z, the
fixed versions as x.y.z.0), no product name or file description, or, with --icon, no icon.
"""

import struct
import sys

RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16
RESOURCE_DIRECTORY_INDEX = 2
FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD


class NotAWindowsFile(Exception):
    pass


class PeFile:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise NotAWindowsFile("no MZ header")
        pe = self.u32(0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise NotAWindowsFile("no PE signature")
        section_count = self.u16(pe + 6)
        optional_size = self.u16(pe + 20)
        optional = pe + 24
        magic = self.u16(optional)
        if magic == 0x10B:
            directories = optional + 96
        elif magic == 0x20B:
            directories = optional + 112
        else:
            raise NotAWindowsFile(f"unknown optional header 0x{magic:x}")
        self.resource_rva = self.u32(directories + 8 * RESOURCE_DIRECTORY_INDEX)
        self.sections = []
        for index in range(section_count):
            at = optional + optional_size + 40 * index
            virtual_size, rva, raw_size, raw_offset = struct.unpack_from("<IIII", data, at + 8)
            self.sections.append((rva, max(virtual_size, raw_size), raw_offset))

    def u16(self, offset):
        return struct.unpack_from("<H", self.data, offset)[0]

    def u32(self, offset):
        return struct.unpack_from("<I", self.data, offset)[0]

    def offset_of(self, rva):
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise NotAWindowsFile(f"address 0x{rva:x} lies in no section")

    def resources(self):
        """{type: [(name or id, data bytes), ...]} from the resource tree's three levels (type,
        name, language)."""
        if self.resource_rva == 0:
            return {}
        root = self.offset_of(self.resource_rva)
        found = {}
        for type_id, type_dir in self.entries(root, root):
            for name_id, name_dir in self.entries(root, type_dir):
                for _, leaf in self.entries(root, name_dir):
                    rva, size = struct.unpack_from("<II", self.data, leaf)
                    start = self.offset_of(rva)
                    found.setdefault(type_id, []).append((name_id, self.data[start:start + size]))
        return found

    def entries(self, root, directory):
        named, numbered = struct.unpack_from("<HH", self.data, directory + 12)
        for index in range(named + numbered):
            name, target = struct.unpack_from("<II", self.data, directory + 16 + 8 * index)
            key = name if not name & 0x80000000 else f"name@{name & 0x7FFFFFFF:x}"
            yield key, root + (target & 0x7FFFFFFF)


def version_info(block):
    """The fixed versions and the strings of a VS_VERSIONINFO block."""
    length, value_length, _, key, fixed = read_key(block, 0)
    if key != "VS_VERSION_INFO":
        raise NotAWindowsFile("the version resource has another key")
    values = struct.unpack_from("<13I", block, fixed)
    if value_length < 52 or values[0] != FIXED_FILE_INFO_SIGNATURE:
        raise NotAWindowsFile("the version resource lacks its fixed part")
    file_version = four_numbers(values[2], values[3])
    product_version = four_numbers(values[4], values[5])
    strings = {}
    collect_strings(block[:length], align4(fixed + value_length), strings)
    return file_version, product_version, strings


def four_numbers(most, least):
    return f"{most >> 16}.{most & 0xFFFF}.{least >> 16}.{least & 0xFFFF}"


def align4(offset):
    return (offset + 3) & ~3


def read_key(block, at):
    """A block's header and key: (length, value length, type, key, offset after the key)."""
    length, value_length, kind = struct.unpack_from("<HHH", block, at)
    end = at + 6
    while block[end:end + 2] != b"\0\0":
        end += 2
    return length, value_length, kind, block[at + 6:end].decode("utf-16-le"), align4(end + 2)


def collect_strings(block, at, strings):
    """The String entries under StringFileInfo's tables, walked as nested blocks."""
    while at + 6 <= len(block):
        length, value_length, kind, key, value_at = read_key(block, at)
        if length == 0:
            break
        end = at + length
        if key == "StringFileInfo" or (len(key) == 8 and key.isalnum() and value_length == 0):
            collect_strings(block[:end], value_at, strings)
        elif kind == 1 and value_length > 0:
            text = block[value_at:value_at + 2 * value_length].decode("utf-16-le")
            strings[key] = text.rstrip("\0")
        at = align4(end)


def icon_sizes(resources):
    """The sizes that the program's first icon group offers (the one Explorer shows)."""
    groups = resources.get(RT_GROUP_ICON, [])
    if not groups:
        return []
    group = sorted(groups, key=lambda entry: str(entry[0]))[0][1]
    count = struct.unpack_from("<H", group, 4)[0]
    icons = {name for name, _ in resources.get(RT_ICON, [])}
    sizes = []
    for index in range(count):
        width, _, _, _, _, _, _, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * index)
        if icon_id in icons:
            sizes.append(width or 256)
    return sorted(sizes)


def check(path, version, want_icon):
    """One file's line and its faults."""
    with open(path, "rb") as file:
        pe = PeFile(file.read())
    resources = pe.resources()
    faults = []
    blocks = resources.get(RT_VERSION, [])
    sizes = icon_sizes(resources)
    if not blocks:
        return f"{path}: no version resource", ["no version resource"]
    file_version, product_version, strings = version_info(blocks[0][1])
    fixed_expected = version + ".0"
    for what, found, expected in (
            ("fixed file version", file_version, fixed_expected),
            ("fixed product version", product_version, fixed_expected),
            ("FileVersion", strings.get("FileVersion"), version),
            ("ProductVersion", strings.get("ProductVersion"), version)):
        if found != expected:
            faults.append(f"{what} {found}, not {expected}")
    for key in ("ProductName", "FileDescription", "CompanyName", "LegalCopyright"):
        if not strings.get(key):
            faults.append(f"no {key}")
    if want_icon and not sizes:
        faults.append("no icon")
    line = (f"{path}: version {file_version} (product {product_version}), "
            f"FileVersion {strings.get('FileVersion')}, "
            f"ProductName {strings.get('ProductName')!r}, "
            f"FileDescription {strings.get('FileDescription')!r}, "
            f"icon sizes {','.join(map(str, sizes)) or 'none'}")
    return line, faults


def main(arguments):
    want_icon = "--icon" in arguments
    arguments = [a for a in arguments if a != "--icon"]
    if len(arguments) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    version, paths = arguments[0], arguments[1:]
    failed = False
    for path in paths:
        try:
            line, faults = check(path, version, want_icon)
        except (OSError, NotAWindowsFile, struct.error, ValueError) as error:
            line, faults = f"{path}: unreadable ({error})", ["unreadable"]
        print(line)
        for fault in faults:
            print(f"  {path}: {fault}")
        failed = failed or bool(faults)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
