"""Resident memory of a set of processes: RSS, PSS and the pages no process outside the set maps.

Unique pages come from /proc/PID/pagemap (the frame number of every resident page; needs root)
and /proc/kpagecount (how many mappings each frame has system-wide): a frame belongs to the set
alone when all its mappings are inside the set. Each frame counts once however often the set maps
it. Pagemap's "file-page or shared-anon" bit splits them into anonymous pages and file-backed (or
shared memory) pages. Only mappings with resident pages are read, so the engines' large address
space reservations cost nothing.
"""

import collections
import os
import pathlib

PAGE = os.sysconf("SC_PAGE_SIZE")
_PRESENT = 1 << 63
_FILE_OR_SHARED = 1 << 61
_PFN_MASK = (1 << 55) - 1
_CHUNK_PAGES = 4096


def _resident_ranges(pid):
    """(start, end) of each mapping of pid with resident pages, from smaps."""
    ranges, current = [], None
    for line in pathlib.Path(f"/proc/{pid}/smaps").read_text().splitlines():
        head = line.split(None, 1)[0]
        if "-" in head and not head.endswith(":"):
            start, _, end = head.partition("-")
            current = (int(start, 16), int(end, 16))
        elif head == "Rss:" and current and int(line.split()[1]) > 0:
            ranges.append(current)
    return ranges


def _frames(pid):
    """Frame number -> (mappings in pid, file-or-shared) for every resident page of pid."""
    frames = collections.Counter()
    kinds = {}
    zero = bytes(8 * _CHUNK_PAGES)
    with open(f"/proc/{pid}/pagemap", "rb", buffering=0) as pagemap:
        for start, end in _resident_ranges(pid):
            page = start // PAGE
            last = end // PAGE
            while page < last:
                count = min(_CHUNK_PAGES, last - page)
                pagemap.seek(page * 8)
                data = pagemap.read(count * 8)
                page += count
                if data == zero[: len(data)]:
                    continue
                for entry in memoryview(data).cast("Q"):
                    if entry & _PRESENT:
                        pfn = entry & _PFN_MASK
                        frames[pfn] += 1
                        kinds[pfn] = bool(entry & _FILE_OR_SHARED)
    return frames, kinds


def _mapcounts(pfns):
    """System-wide mapping count of each frame, from /proc/kpagecount."""
    counts = {}
    with open("/proc/kpagecount", "rb", buffering=0) as kpagecount:
        for pfn in sorted(pfns):
            kpagecount.seek(pfn * 8)
            counts[pfn] = int.from_bytes(kpagecount.read(8), "little")
    return counts


def rss_pss_kib(pids):
    """Summed Rss and Pss (KiB) of pids, and the Pss of each process by command name."""
    rss = pss = 0
    by_name = {}
    for pid in sorted(pids):
        try:
            rollup = pathlib.Path(f"/proc/{pid}/smaps_rollup").read_text()
            name = pathlib.Path(f"/proc/{pid}/comm").read_text().strip()
        except OSError:
            continue
        fields = {}
        for line in rollup.splitlines():
            key, _, value = line.partition(":")
            if key in ("Rss", "Pss"):
                fields[key] = int(value.split()[0])
        rss += fields.get("Rss", 0)
        pss += fields.get("Pss", 0)
        by_name[name] = by_name.get(name, 0) + fields.get("Pss", 0)
    return rss, pss, by_name


def unique_kib(pids):
    """KiB of frames mapped only by pids: {"anon": ..., "file": ..., "total": ...}."""
    frames = collections.Counter()
    kinds = {}
    for pid in pids:
        try:
            counted, kind = _frames(pid)
        except OSError:
            continue  # ended meanwhile
        frames.update(counted)
        kinds.update(kind)
    if frames and all(pfn == 0 for pfn in frames):
        raise SystemExit("pagemap shows no frame numbers: unique memory needs root (CAP_SYS_ADMIN)")
    mapcounts = _mapcounts(frames)
    unique = {"anon": 0, "file": 0}
    for pfn, inside in frames.items():
        if mapcounts[pfn] <= inside:
            unique["file" if kinds[pfn] else "anon"] += PAGE // 1024
    unique["total"] = unique["anon"] + unique["file"]
    return unique
