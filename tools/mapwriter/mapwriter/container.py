"""The world-map header container: a headerless run of [uint8 id][uint32 length][payload]."""
from .bits import u8, u32


def section(section_id, payload):
    if not 0 <= section_id <= 255:
        raise ValueError("section id out of range")
    return u8(section_id) + u32(len(payload)) + bytes(payload)


def header_file(sections):
    """sections: (id, payload) pairs in file order."""
    return b"".join(section(i, p) for i, p in sections)


def parse(data):
    """The (id, payload) records of a header file; raises on a truncated record."""
    out, pos = [], 0
    while pos < len(data):
        if len(data) - pos < 5:
            raise ValueError("truncated record header")
        sid = data[pos]
        length = int.from_bytes(data[pos + 1:pos + 5], "little")
        pos += 5
        if length > len(data) - pos:
            raise ValueError("payload runs past the end")
        out.append((sid, data[pos:pos + length]))
        pos += length
    return out
