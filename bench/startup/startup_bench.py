#!/usr/bin/python3
"""Start-up time and memory of the client against the engine's reference browser (MiniBrowser).

    sudo /usr/bin/python3 bench/startup/startup_bench.py [--runs 7] [--cold] [--json FILE]

Both programs open the same page of the local fake service, inside the end-to-end tests' private
namespace (entered automatically). Per run:
  - start-up: from exec to the page's load event (the page reports Date.now() at load);
  - memory: the summed RSS and PSS of the program's whole process tree (web and network processes
    included) from /proc/*/smaps_rollup, a moment after the load.
Runs alternate between the programs; each program gets one uncounted warm-up run, and by default
all its runs share one user home (warm caches); --cold gives every run a fresh home.
The goal is a client within 10 % of the reference browser: ratio <= 1.10.
"""

import argparse
import json
import os
import pathlib
import signal
import statistics
import sys
import tempfile
import time

REPO = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests" / "e2e"))

from harness import client as client_mod  # noqa: E402
from harness import hostnames, netns, pages  # noqa: E402
from harness.fake_service import FakeService  # noqa: E402
from harness.xsession import XSession  # noqa: E402

GOAL = 1.10
PAGE = pages.html_page(
    title="Start-up benchmark",
    body="<h1>MorvoPDF</h1><p>" + "Lorem ipsum dolor sit amet. " * 40 + '</p><img src="/icon/logo.png">',
)


def process_tree(root_pid):
    """The pids of root_pid, its descendants and the members of its session."""
    parents, sessions = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = pathlib.Path(f"/proc/{entry}/stat").read_text()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        parents[int(entry)] = int(fields[1])
        sessions[int(entry)] = int(fields[3])
    tree = {root_pid} | {pid for pid, sid in sessions.items() if sid == root_pid}
    grew = True
    while grew:
        grew = False
        for pid, parent in parents.items():
            if parent in tree and pid not in tree:
                tree.add(pid)
                grew = True
    return tree


def memory_kib(pids):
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


def one_run(name, argv, service, x, home, logs, settle):
    service.reset()
    service.set_root(PAGE)
    log = logs / f"{name}-{time.monotonic_ns()}.log"
    started = time.time()
    process = client_mod.AppProcess(argv, home, x, log)
    try:
        report = service.wait_for_report("load", timeout=120)
        startup_ms = report.page_time_ms - started * 1000.0
        time.sleep(settle)
        rss, pss, by_name = memory_kib(process_tree(process.pid))
        return {"startup_ms": startup_ms, "rss_kib": rss, "pss_kib": pss, "pss_by_process_kib": by_name}
    finally:
        process.stop()


def summarise(results):
    return {
        key: statistics.median(r[key] for r in results)
        for key in ("startup_ms", "rss_kib", "pss_kib")
    }


def bench(args):
    state = pathlib.Path(os.environ[netns.STATE])
    service = FakeService(state / "server.pem", state / "server.key").start()
    workdir = pathlib.Path(tempfile.mkdtemp(prefix="morvo-startup-bench-"))
    x = XSession(workdir / "artifacts").start()
    client = client_mod.client_binary()
    if not os.access(client, os.X_OK):
        raise SystemExit(f"no client at {client}: build it with scripts/build.sh (or set MORVO_DESKTOP_BIN)")
    programs = {
        "morvo-desktop": [str(client)],
        "MiniBrowser": [str(client_mod.MINIBROWSER), hostnames.SERVICE_ORIGIN + "/"],
    }
    homes, results = {}, {name: [] for name in programs}

    def home_for(name, run):
        if args.cold or name not in homes:
            home = client_mod.UserHome(workdir / f"{name}-{run}", x.env()).start_bus()
            homes.setdefault(name, []).append(home)
        return homes[name][-1]

    try:
        for run in range(args.runs + 1):
            for name, argv in programs.items():
                measured = one_run(name, argv, service, x, home_for(name, run), workdir / "logs", args.settle)
                if run == 0:
                    print(f"warm-up {name}: {measured['startup_ms']:.0f} ms", file=sys.stderr)
                    continue
                results[name].append(measured)
                print(
                    f"run {run} {name}: {measured['startup_ms']:.0f} ms, RSS {measured['rss_kib'] / 1024:.1f} MiB,"
                    f" PSS {measured['pss_kib'] / 1024:.1f} MiB ("
                    + ", ".join(f"{n} {k / 1024:.1f}" for n, k in measured["pss_by_process_kib"].items()) + ")",
                    file=sys.stderr,
                )
    finally:
        for made in homes.values():
            for home in made:
                home.stop()
        x.stop()
        service.stop()

    medians = {name: summarise(r) for name, r in results.items()}
    client_m, reference_m = medians["morvo-desktop"], medians["MiniBrowser"]
    ratios = {key: client_m[key] / reference_m[key] for key in client_m}
    print(f"\nmedians of {args.runs} runs ({'cold' if args.cold else 'warm'} user home)")
    print(f"{'':16}{'start-up to load':>18}{'RSS':>12}{'PSS':>12}")
    for name, m in medians.items():
        print(f"{name:16}{m['startup_ms']:>15.0f} ms{m['rss_kib'] / 1024:>8.1f} MiB{m['pss_kib'] / 1024:>8.1f} MiB")
    print(f"{'ratio':16}{ratios['startup_ms']:>18.2f}{ratios['rss_kib']:>12.2f}{ratios['pss_kib']:>12.2f}")
    verdict = all(r <= GOAL for r in ratios.values())
    print(f"goal: every ratio <= {GOAL:.2f}: {'met' if verdict else 'NOT met'}")
    if args.json:
        pathlib.Path(args.json).write_text(json.dumps({"runs": results, "medians": medians, "ratios": ratios}, indent=2))
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=7, help="measured runs per program (default 7)")
    parser.add_argument("--cold", action="store_true", help="a fresh user home for every run")
    parser.add_argument("--settle", type=float, default=2.0, help="seconds between load and the memory reading")
    parser.add_argument("--json", help="also write every run's figures to this file")
    args = parser.parse_args()
    if not netns.inside():
        return netns.run([sys.executable, str(pathlib.Path(__file__).resolve()), *sys.argv[1:]])
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    return bench(args)


if __name__ == "__main__":
    sys.exit(main())
