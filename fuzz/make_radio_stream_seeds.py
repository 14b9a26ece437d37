#!/usr/bin/env python3
"""Writes the radio stream target's seeds whose headers claim far more than their bytes: each
made a demuxer allocate what it claims (1.8 GB for the 144-byte WAV) when read as a stream.
The Matroska files whose blocks claim more than they hold made every file reader allocate the
claim too: they are written to the file targets' seeds as well. (Two seeds came from outside
and are kept as they came: ebml_magic_then_ftyp_440mb.mp4, which this writes too, and
mkv_cluster_in_a_codec_id_block_256mb.mkv.)

    python3 fuzz/make_radio_stream_seeds.py [fuzz/seeds]
"""
import os
import struct
import sys


def le32(v): return struct.pack('<I', v)
def be32(v): return struct.pack('>I', v)
def chunk(i, size, body): return i + le32(size) + body
def syncsafe(v): return bytes([(v >> 21) & 0x7F, (v >> 14) & 0x7F, (v >> 7) & 0x7F, v & 0x7F])


def seeds():
    fmt = chunk(b'fmt ', 16, struct.pack('<HHIIHH', 1, 1, 8000, 16000, 2, 16))
    info = chunk(b'LIST', 0x7FFFFFF0, b'INFO' + chunk(b'INAM', 0x70000000, b'A title, 16 byte'))
    data = chunk(b'data', 64, bytes(64))
    body = b'WAVE' + fmt + info + data
    yield 'list_info_1800mb.wav', b'RIFF' + le32(len(body)) + body
    yield 'list_info_1800mb.avi', b'RIFF' + le32(0x34) + b'AVI ' + chunk(b'LIST', 4, b'hdrl') + info
    # A chunk the demuxer reads through before the claim.
    yield 'junk_then_list_info.wav', b'RIFF' + le32(0xFFFFFFFF) + b'WAVE' + fmt + chunk(b'JUNK', 4000, bytes(4000)) + info
    yield 'aiff_name_1800mb.aiff', b'FORM' + be32(0xFFFFFFFF) + b'AIFF' + b'NAME' + be32(0x70000000) + b'a name, sixteen.'
    # The size cut by the end of the stream: the demuxer reads zeros for the rest of it.
    yield 'aiff_name_size_cut_by_the_end.aiff', b'FORM' + be32(0xFFFFFFFF) + b'AIFFNAMEA'
    picture = b'APIC' + be32(0x0FFFFF00) + b'\0\0' + b'\0image/png\0\x03\0' + b'\x89PNG....'
    yield 'id3_tag_256mb_picture.mp3', b'ID3\x03\x00\x00' + syncsafe(0x0FFFFFFF) + picture
    title = b'TIT2' + be32(0x0FFFFF00) + b'\0\0' + b'\x00A title'
    yield 'id3_tag_256mb_unsynced_title.mp3', b'ID3\x03\x00\x80' + syncsafe(0x0FFFFFFF) + title
    streaminfo = b'\0' + (34).to_bytes(3, 'big') + struct.pack('>HH', 4096, 4096) + bytes(6) + \
        bytes([0x0B, 0xB8, 0x00, 0xF0]) + bytes(20)
    yield 'flac_picture_16mb.flac', b'fLaC' + streaminfo + b'\x86' + (0xFFFFFF).to_bytes(3, 'big') + be32(3) + \
        be32(9) + b'image/png' + be32(0) + bytes(16) + be32(0x7FFFFFFF)
    yield 'flac_comment_16mb.flac', b'fLaC' + streaminfo + b'\x84' + (0xFFFFFF).to_bytes(3, 'big') + le32(0x7FFFFFFF)
    ebml = bytes.fromhex('1A45DFA38F428288') + b'matroska' + bytes.fromhex('4287810442858102')
    unknown = bytes.fromhex('01FFFFFFFFFFFFFF')
    segment = bytes.fromhex('18538067') + unknown
    track = bytes.fromhex('1654AE6B') + unknown + bytes.fromhex('AE') + unknown + bytes.fromhex('D78101838102') + \
        bytes.fromhex('8686') + b'A_FLAC'
    yield 'mkv_codec_private_256mb.mkv', ebml + segment + track + bytes.fromhex('63A2010000000FFFFFF0') + b'private'
    # A segment ID the demuxer does not know: it reads on to the next top-level element.
    yield 'mkv_lost_segment_then_codec_private_256mb.mkv', ebml + bytes.fromhex('18845380') + b'\x67' + \
        unknown + track + bytes.fromhex('63A2010000000FFFFFF0') + b'private'
    # A block of frames in the first cluster, after a header that claims nothing.
    audio = bytes.fromhex('B584') + struct.pack('>f', 8000.0) + bytes.fromhex('9F8101') + bytes.fromhex('626481') + b'\x10'
    entry = bytes.fromhex('D78101838102') + bytes([0x86, 0x80 | 13]) + b'A_PCM/INT/LIT' + bytes([0xE1, 0x80 | len(audio)]) + audio
    tracks = bytes.fromhex('1654AE6B') + bytes([0x80 | (len(entry) + 2)]) + bytes([0xAE, 0x80 | len(entry)]) + entry
    cluster = bytes.fromhex('1F43B675') + unknown + bytes.fromhex('E78100') + bytes.fromhex('A3010000000FFFFFF0') + \
        bytes.fromhex('81000080') + bytes(64)
    yield 'mkv_block_256mb.mkv', ebml + segment + tracks + cluster
    # An element that runs past its track's end: the demuxer reads on to the cluster behind it.
    past = bytes.fromhex('1654AE6BA6AEA4D78101838102868D') + b'A_PCM/IN' + bytes.fromhex('810162648110') + \
        bytes.fromhex('1F43B675') + unknown + bytes.fromhex('E78100A3010000000FFFFFF081') + bytes(23)
    yield 'mkv_past_its_track_then_block_256mb.mkv', ebml + segment + past
    # An element outside the segment that is neither: the demuxer reads on to a top-level one.
    yield 'mkv_stray_before_the_segment_then_block_256mb.mkv', ebml[:-4] + bytes.fromhex('AF') + ebml[-4:] + \
        segment + past
    tags = bytes.fromhex('1254C367') + unknown + bytes.fromhex('7373') + unknown + bytes.fromhex('67C8') + unknown
    yield 'mkv_tag_string_16mb.mkv', ebml + segment + tags + bytes.fromhex('44870100000000FFFFF0') + b'a tag string'
    boxes = be32(0x7FFFFFF0) + b'moov' + be32(0x7FFFFF00) + b'trak' + be32(0x3FFFFFF0) + b'glbl' + bytes(16)
    yield 'mp4_glbl_1gb.mp4', be32(20) + b'ftypisom' + be32(0) + b'isom' + boxes
    # The demuxer's probe knows the file by any box of its kinds, the first one need not be.
    yield 'mp4_unknown_first_box_then_glbl_1gb.mp4', be32(20) + b'ftpoisom' + be32(0) + b'isom' + boxes
    # Bytes the probe takes for MP4 whatever their magic says: the first four read as the size of
    # an "ftyp" box, whose brands the demuxer allocates.
    ftyp = bytes.fromhex('1A45DFA3') + b'ftyp' + bytes.fromhex('00AE56F0')
    yield 'ebml_magic_then_ftyp_440mb.mp4', ftyp
    yield 'id3_then_ebml_magic_then_ftyp_440mb.mp4', b'ID3\x04\x00\x00' + syncsafe(32) + \
        b'TIT2' + syncsafe(8) + b'\0\0' + b'\x03A title' + bytes(32 - 18) + ftyp + bytes(16)
    yield 'riff_size_reads_as_ftyp.wav', b'RIFF' + b'ftyp' + b'WAVE' + fmt + data
    yield from block_seeds()


def block_seeds():
    """Matroska files whose blocks claim 256 MB, far more than the file (or a stream) holds."""
    ebml = bytes.fromhex('1A45DFA38F428288') + b'matroska' + bytes.fromhex('4287810442858102')
    unknown = bytes.fromhex('01FFFFFFFFFFFFFF')
    segment = bytes.fromhex('18538067') + unknown
    audio = bytes.fromhex('B584') + struct.pack('>f', 8000.0) + bytes.fromhex('9F8101') + bytes.fromhex('626481') + b'\x10'
    entry = bytes.fromhex('D78101838102') + bytes([0x86, 0x80 | 13]) + b'A_PCM/INT/LIT' + bytes([0xE1, 0x80 | len(audio)]) + audio
    tracks = bytes.fromhex('1654AE6B') + bytes([0x80 | (len(entry) + 2)]) + bytes([0xAE, 0x80 | len(entry)]) + entry
    claim = bytes.fromhex('010000000FFFFFF0')
    frames = bytes.fromhex('81000080') + bytes(64)

    def size8(v): return bytes([0x01]) + v.to_bytes(7, 'big')
    timecode = bytes.fromhex('E78100')
    yield 'mkv_known_cluster_block_256mb.mkv', ebml + segment + tracks + bytes.fromhex('1F43B675') + \
        size8(0x10000100) + timecode + b'\xA3' + claim + frames
    yield 'mkv_block_group_block_256mb.mkv', ebml + segment + tracks + bytes.fromhex('1F43B675') + unknown + \
        timecode + b'\xA0' + unknown + b'\xA1' + claim + frames
    yield 'mkv_known_block_group_block_256mb.mkv', ebml + segment + tracks + bytes.fromhex('1F43B675') + \
        size8(0x10000100) + timecode + b'\xA0' + size8(0x0FFFFFFA) + b'\xA1' + claim + frames
    # EBML lacing: two frames, the first of 32 bytes.
    yield 'mkv_ebml_laced_block_256mb.mkv', ebml + segment + tracks + bytes.fromhex('1F43B675') + unknown + \
        timecode + b'\xA3' + claim + bytes.fromhex('8100000601A0') + bytes(64)
    # A known segment, a cluster of known size and a block behind an element skipped inside it.
    body = tracks + bytes.fromhex('1F43B675') + size8(0x10000200) + timecode + bytes.fromhex('EC8400000000') + \
        b'\xA3' + claim + frames
    yield 'mkv_known_segment_block_256mb.mkv', ebml + bytes.fromhex('18538067') + size8(0x10000400) + body


def write(folder, made):
    for name, data in made:
        with open(os.path.join(folder, name), 'wb') as out:
            out.write(data)


if __name__ == '__main__':
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), 'seeds')
    write(os.path.join(root, 'radio_stream_fuzz'), seeds())
    for target in ('deck_file_decode_fuzz', 'video_decode_fuzz', 'media_probe_fuzz'):
        write(os.path.join(root, target), block_seeds())
