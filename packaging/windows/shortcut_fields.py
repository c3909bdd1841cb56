#!/usr/bin/env python3
"""Prints what a Windows shortcut (.lnk) starts, one "name=value" line each: target, arguments,
working_dir, icon, description. The installer test reads its Start-menu entries with it, since
the shortcut is binary and only its own fields tell which program it runs with which options.

usage: shortcut_fields.py SHORTCUT.lnk
"""
import struct
import sys

HEADER_SIZE = 0x4C
HAS_ID_LIST = 0x01
HAS_LINK_INFO = 0x02
IS_UNICODE = 0x80
# The optional strings after the link info, in the order the file holds them.
STRING_FIELDS = [(0x04, "description"), (0x08, "relative_path"), (0x10, "working_dir"),
                 (0x20, "arguments"), (0x40, "icon")]
LOCAL_PATH_PRESENT = 0x01


class BadShortcut(Exception):
    pass


def zero_terminated(data, offset):
    end = data.find(b"\0", offset)
    if end < 0:
        raise BadShortcut("a path of the link info has no end")
    return data[offset:end].decode("latin-1")


def link_info_target(info):
    """The local path the shortcut points at (base path and suffix), empty when none."""
    if len(info) < 0x1C:
        raise BadShortcut("link info too short")
    flags, _, base_offset, _, suffix_offset = struct.unpack_from("<IIIII", info, 8)
    if not flags & LOCAL_PATH_PRESENT:
        return ""
    return zero_terminated(info, base_offset) + zero_terminated(info, suffix_offset)


def fields(data):
    if len(data) < HEADER_SIZE or struct.unpack_from("<I", data, 0)[0] != HEADER_SIZE:
        raise BadShortcut("no shortcut header")
    flags = struct.unpack_from("<I", data, 0x14)[0]
    offset = HEADER_SIZE
    if flags & HAS_ID_LIST:
        offset += 2 + struct.unpack_from("<H", data, offset)[0]
    result = {"target": ""}
    if flags & HAS_LINK_INFO:
        size = struct.unpack_from("<I", data, offset)[0]
        result["target"] = link_info_target(data[offset:offset + size])
        offset += size
    width = 2 if flags & IS_UNICODE else 1
    for bit, name in STRING_FIELDS:
        result.setdefault(name, "")
        if not flags & bit:
            continue
        count = struct.unpack_from("<H", data, offset)[0]
        raw = data[offset + 2:offset + 2 + count * width]
        if len(raw) != count * width:
            raise BadShortcut(f"{name} runs past the end of the file")
        # Some writers count a terminating NUL in the string; it is no part of the field.
        result[name] = raw.decode("utf-16-le" if width == 2 else "latin-1").rstrip("\0")
        offset += 2 + count * width
    return result


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    with open(sys.argv[1], "rb") as shortcut:
        data = shortcut.read()
    try:
        found = fields(data)
    except (BadShortcut, struct.error) as error:
        sys.exit(f"{sys.argv[1]}: not a readable shortcut: {error}")
    for name in ("target", "arguments", "working_dir", "icon", "description"):
        print(f"{name}={found[name]}")


if __name__ == "__main__":
    main()
