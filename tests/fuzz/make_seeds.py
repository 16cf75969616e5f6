#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets: one small input per kind of call, in the
format each target decodes (see fuzz_extender2.cpp, fuzz_query.cpp, fuzz_sort_oracle.cpp
and fuzz_contracts.cpp). The corpus in the repository is these seeds merged with what long
runs found (tools/fuzz.sh --merge); running this script again rewrites only the seeds."""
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

# ---- fuzz_sort_oracle: flags, direction, fault, alphabet, slices, dims, pattern ----

def k_long(pick):        # SpecialLong: a pick below 30 is one of the table's values
    return bytes([1, pick])

def k_float(pick):       # SpecialFloat: 0 +0, 1 -0, 2 NaN, 4 inf, 5 -inf, 6 0.5 ...
    return bytes([2, pick])

def k_text(t):
    return bytes([3, len(t)]) + t

def k_numeric(blanks, sign, digits):  # sign: None, '+', '-'
    form = blanks | (0x04 if sign else 0) | (0x08 if sign == '-' else 0)
    return bytes([4, form, len(digits), digits[0] if digits else 0]) + bytes(digits[1:])

def k_word(picks, spaces=None):       # bytes by their place in InterestingByte's table
    if spaces is None:
        return bytes([5, len(picks)]) + bytes(picks)
    return bytes([6, len(picks)]) + bytes(picks) + bytes([spaces])

K_NONE = bytes([0, 0])

def sort_case(keys, slices, pattern=6, p=0, seed=1, nocase=False, direction=(0, None),
              fault=(0, 0), shape=0, later=(), order=False):
    """direction: (mode, byte); slices: below 192, or ('near', blocks of 16, offset)."""
    mode, dbyte = direction
    flags = (1 if nocase else 0) | mode << 1 | fault[0] << 3 | shape << 5
    out = bytes([flags])
    if mode == 2:
        out += bytes([dbyte])
    if mode == 3:
        out += long32(dbyte)
    if fault[0]:
        out += bytes([fault[1]])
    out += bytes([len(keys) - 1]) + b''.join(keys) + bytes([1 if order else 0])
    if isinstance(slices, tuple):
        out += bytes([192, slices[1] - 1, slices[2] + 3])
    else:
        out += bytes([slices])
    out += bytes(later)
    return out + bytes([pattern]) + struct.pack('<H', p) + struct.pack('<I', seed)

WORDS = [k_word([9, 10]), k_word([10, 9]), k_word([11, 12, 13]), k_word([14, 15]), k_word([18, 19]),
         k_word([20, 21]), k_word([26, 27]), k_word([28, 29]), k_word([30, 31]), k_word([34])]
LONGS = [k_long(i) for i in range(15)]
FLOATS = [k_float(i) for i in (0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)]
NUMERIC = [k_numeric(1, '+', [7]), k_numeric(0, '-', [1, 2]), k_numeric(0, None, [4, 2, 9, 4, 9, 6, 7, 2, 9, 7]),
           k_numeric(2, None, []), k_numeric(0, '-', [])]

SORT_ORACLE = {
    'words_nc_2048': sort_case(WORDS, ('near', 128, 0), nocase=True),
    'words_runs_1021': sort_case(WORDS, ('near', 64, -3), pattern=1, p=40, order=True),
    'longs_reversed_1027': sort_case(LONGS, ('near', 64, 3), pattern=4, order=True),
    'longs_organ_pipe_511_desc': sort_case(LONGS, ('near', 32, -1), pattern=5, order=True, direction=(2, 1)),
    'floats_sorted_2045_desc': sort_case(FLOATS, ('near', 128, -3), pattern=3, order=True, direction=(3, -7)),
    'mix_scan_320': sort_case(LONGS[:6] + NUMERIC + WORDS[:3], ('near', 20, 0)),
    'nan_odd_key_319': sort_case(FLOATS[:8] + [k_float(2)], ('near', 20, -1), pattern=7, p=150),
    'trailing_odd_key_321': sort_case([k_word([1, 9]), k_word([2, 9]), k_word([9, 10]), k_word([9], 2)],
                                      ('near', 20, 1), pattern=7, p=77),
    'interleaved_cores_1024': sort_case(WORDS[:4] + [k_word([9, 10], 1), k_word([10, 9], 3)], ('near', 64, 0),
                                        pattern=2, p=4, nocase=True),
    'none_and_longs_767': sort_case([K_NONE] + LONGS[:5], ('near', 48, -1), pattern=0x86, p=3, seed=9),
    'rows_of_three_258': sort_case(WORDS[:5] + LONGS[:3], ('near', 16, 2), shape=4, later=[2]),
    'five_dims': sort_case(NUMERIC + LONGS[:4], 40, shape=6, later=[1, 0, 1, 1]),
    'no_dims': sort_case(LONGS[:3], 9, shape=7),
    'key_by_key': sort_case(LONGS[:4] + WORDS[:4] + FLOATS[:2] + NUMERIC[:2], 12, pattern=0),
    'fetch_fault': sort_case(WORDS, 100, fault=(1, 37)),
    'allocation_fault': sort_case(LONGS, 50, fault=(2, 0)),
    'lost_text': sort_case(WORDS, 90, fault=(3, 20)),
}

# ---- fuzz_contracts: function and fault, then the arguments ----

def c_array(cdims, sizes, elements, flags=0):
    sizes = (list(sizes) + [0] * 5)[:5]
    return bytes([cdims]) + bytes(sizes) + bytes([flags]) + b''.join(elements)

def c_none(bits=0):
    return bytes([0, bits])

def c_long(pick):
    return bytes([1, pick])

def c_float(pick, both=False):
    return bytes([2, 1 if both else 0, pick])

def c_text(t):
    return bytes([3, len(t)]) + t

def c_text_bits(which, t):   # 0: 0x03, 1: -1, 2: 0x22, 3: 0x23, 4: 0x102
    return bytes([4, which, len(t)]) + t

C_LOST = bytes([5])

def contract(fn, body, fault=0, k=0, delimiter=False):
    head = bytes([(fn - 13) | fault << 2 | (0x10 if delimiter else 0)])
    return head + (bytes([k]) if fault else b'') + body

C_MIXED = [c_text(b'pear'), c_long(3), c_float(6), c_none(0x40), c_text_bits(0, b'12'), c_text(b''),
           c_float(2, True), c_text_bits(1, b'all')]
C_GRID = [c_text(b'a'), c_long(10), c_float(7), c_text(b'b'), c_long(9), c_none(), c_text(b'c'), c_long(4),
          c_float(4)]

def resize(array, initial, sizes):
    count = len(sizes) if initial is not None else 7
    out = array + bytes([count])
    if initial is not None:
        out += initial
    return out + b''.join(bytes([v]) if isinstance(v, int) else v for v in sizes)

I_LONG = bytes([0, 5])
I_TYPED_LONG = bytes([0x80, 5, 0x40])
I_FLOAT = bytes([1, 6])
I_TEXT = bytes([2, 3]) + b'new'
I_ARRAY = bytes([3, 0, 7])
ANY = lambda v: bytes([0xF0, 3]) + struct.pack('<i', v)

CONTRACTS = {
    'duplicate_mixed': contract(13, c_array(1, [8], C_MIXED, flags=0x5A)),
    'duplicate_grid': contract(13, c_array(2, [3, 3], C_GRID)),
    'duplicate_no_dims': contract(13, c_array(0, [3], C_MIXED[:3])),
    'duplicate_lost': contract(13, c_array(1, [3], [c_text(b'x'), C_LOST, c_text(b'y')])),
    'duplicate_fetch_fault': contract(13, c_array(1, [8], C_MIXED), fault=1, k=1),
    'duplicate_store_fault': contract(13, c_array(1, [8], C_MIXED), fault=2, k=1),
    'resize_grow': contract(14, resize(c_array(1, [8], C_MIXED), I_TEXT, [12])),
    'resize_grid': contract(14, resize(c_array(2, [3, 3], C_GRID), I_FLOAT, [2, 5])),
    'resize_to_3d': contract(14, resize(c_array(2, [3, 3], C_GRID), I_TYPED_LONG, [4, 2, 2])),
    'resize_array_initial': contract(14, resize(c_array(1, [3], C_GRID[:3]), I_ARRAY, [5, 0, 7])),
    'resize_wrap': contract(14, resize(c_array(1, [3], C_GRID[:3]), I_LONG, [ANY(65537), ANY(-1)])),
    'resize_too_big': contract(14, resize(c_array(1, [3], C_GRID[:3]), I_LONG, [ANY(65535), ANY(1639)])),
    'resize_past_memory': contract(14, resize(c_array(1, [3], C_GRID[:3]), I_LONG, [ANY(300), ANY(300)])),
    'resize_no_initial': contract(14, resize(c_array(1, [3], C_GRID[:3]), None, [])),
    'resize_store_fault': contract(14, resize(c_array(1, [8], C_MIXED), I_TEXT, [12]), fault=2, k=4),
    'resize_allocation_fault': contract(14, resize(c_array(1, [8], C_MIXED), I_TEXT, [12]), fault=3, k=1),
    'bytes': contract(15, bytes([6]) + b'h\xe9llo!'),
    'bytes_empty': contract(15, bytes([0])),
    'bytes_4000': contract(15, bytes([250]) + struct.pack('<H', 4000) + b'xyz'),
    'bytes_past_65535': contract(15, bytes([254, 1])),
    'bytes_store_fault': contract(15, bytes([3]) + b'abc', fault=2, k=2),
    'list_mixed': contract(16, c_array(1, [8], C_MIXED) + bytes([2]) + b', ', delimiter=True),
    'list_tabs': contract(16, c_array(1, [8], C_MIXED)),
    'list_empty_delimiter': contract(16, c_array(1, [8], C_MIXED) + bytes([0]), delimiter=True),
    'list_rows': contract(16, c_array(2, [3, 3], C_GRID) + bytes([1]) + b';', delimiter=True),
    'list_later_size_0': contract(16, c_array(2, [3, 0], [])),
    'list_floats': contract(16, c_array(1, [9], [c_float(i) for i in range(9)])),
    'list_fetch_fault': contract(16, c_array(1, [8], C_MIXED), fault=1, k=2),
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
    write('sort_oracle', SORT_ORACLE)
    write('contracts', CONTRACTS)
