#!/usr/bin/env python3
"""Writes the seed corpus of the two fuzz targets: one small input per kind of call, in the
format the targets decode (see fuzz_extender2.cpp and fuzz_query.cpp)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

def long8(v):            # AnyLong, one signed byte
    return bytes([0, v & 0xFF])

def long32(v):           # AnyLong, four bytes
    return bytes([3]) + struct.pack('<i', v)

def text_rec(t):         # record kind 2
    return bytes([2, len(t)]) + t

def size_rec(v):         # record kind 4, a 16-bit size
    return bytes([4]) + struct.pack('<H', v & 0xFFFF)

def array_rec(cdims, sizes, elements, flags=0):
    sizes = (list(sizes) + [0] * 5)[:5]
    return bytes([3, cdims]) + bytes(s % 8 for s in sizes) + bytes([flags]) + b''.join(elements)

def e_text(t, both=False):
    return bytes([3 | (0x40 if both else 0), len(t)]) + t

def e_long(v):
    return bytes([1]) + long8(v)

def e_float(quarter):
    return bytes([2, quarter & 0xFF])

E_NONE = bytes([0]) + long8(7)
E_LOST = bytes([4, 0])   # a string element whose handle the store doesn't know

def call(fn, records, fault=0, k=0):
    head = bytes([fn - 10, fault]) + (bytes([k]) if fault & 3 else b'')
    return head + bytes([len(records)]) + b''.join(records)

MIXED = [e_text(b'pear'), e_long(5), e_float(10), E_NONE, e_text(b'Apple', True), e_text(b'10'),
         e_long(-3)]
GRID = [e_text(b'c'), e_long(3), e_long(1), e_text(b'a'), e_float(8), e_text(b'b')]

EXTENDER2 = {
    'version0': call(10, [bytes([0]) + long8(0)]),
    'version_bad': call(10, [bytes([0]) + long32(-1)]),
    'sort_mixed': call(11, [array_rec(1, [7], MIXED)]),
    'sort_desc': call(11, [array_rec(1, [7], MIXED), bytes([0]) + long8(1)]),
    'sortnc_rows': call(12, [array_rec(2, [3, 2], GRID)]),
    'sort_fetch_fault': call(11, [array_rec(1, [7], MIXED)], fault=1, k=2),
    'duplicate': call(13, [array_rec(2, [3, 2], GRID, flags=5)]),
    'duplicate_lost': call(13, [array_rec(1, [3], [e_text(b'x'), E_LOST, e_text(b'y')])]),
    'duplicate_store_fault': call(13, [array_rec(1, [7], MIXED)], fault=2, k=1),
    'resize_grow': call(14, [array_rec(1, [7], MIXED), text_rec(b'new'), size_rec(9)]),
    'resize_2d': call(14, [array_rec(2, [3, 2], GRID), bytes([0]) + long8(4), size_rec(2), size_rec(5)]),
    'resize_overflow': call(14, [array_rec(1, [2], [e_long(1), e_long(2)]), text_rec(b'z'),
                                 size_rec(0xFFFF), size_rec(0xFFFF), size_rec(2)]),
    'resize_alloc_fault': call(14, [array_rec(1, [2], [e_long(1), e_long(2)]), text_rec(b'z'),
                                    size_rec(4)], fault=3, k=0),
    'bytes': call(15, [text_rec(b'h\xe9llo')]),
    'bytes_long': call(15, [bytes([2, 254, 40])]),
    'bytes_empty': call(15, [text_rec(b'')]),
    'list': call(16, [array_rec(1, [7], MIXED), text_rec(b', ')]),
    'list_rows': call(16, [array_rec(2, [3, 2], GRID)]),
    'list_no_dims': call(16, [array_rec(0, [3], [e_long(1), e_long(2), e_long(3)])]),
    'missing': call(13, []),
    'bad_kind': call(15, [bytes([0]) + long8(65)]),
    'enumerate': bytes([226, 1, 1, 3]),
    'enumerate_end': bytes([226, 1, 1, 7]),
    'unknown': bytes([240]) + struct.pack('<H', 17) + bytes([0, 1, 0, 0, 0]),
}

def query(code_sel, mode, room=0, count=0, values=b''):
    return bytes([code_sel, mode]) + (bytes([room]) if mode & 1 else b'') + bytes([count]) + values

QUERY = {
    'name': query(0, 1, 32, 32),
    'name_short': query(0, 1, 7, 7),
    'name_null': query(0, 0, 0, 20),
    'versions': query(1, 1, 8, 2, bytes([1, 0, 1, 0])),
    'versions_null': query(1, 4) + struct.pack('<i', 3),
    'other': bytes([200]) + struct.pack('<i', 3) + bytes([0, 0]),
}

def write(folder, seeds):
    path = os.path.join(HERE, 'corpus', folder)
    os.makedirs(path, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(path, name), 'wb') as f:
            f.write(data)

if __name__ == '__main__':
    write('extender2', EXTENDER2)
    write('query', QUERY)
