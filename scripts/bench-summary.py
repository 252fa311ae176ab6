#!/usr/bin/env python3
"""Prints the summary table of `make bench` from the benchmark programs' JSON results.

Usage: scripts/bench-summary.py <folder>   (one <program>.json per program, from
--benchmark_out=<folder>/<program>.json --benchmark_out_format=json)

Each case is one line of CASES: its label, the case and the base it is measured
against, both "<program>:<benchmark name without iterations/repeats>", and the
target (the most the case may cost per row against the base; None: report only).
A benchmark that sets items processed is taken per item (row), any other per
iteration. Figures are the medians of the repetitions; a case that did not run
prints as "-".
"""
import json
import os
import re
import statistics
import sys

ASA = "bench_asasql:"
EDIT = "bench_dataset_edit:"
SCAN = "bench_dataset_scan:"
LAST = "bench_dataset_last:"
M = "rows:1000000"

CASES = [
    ("TAsaSQL scan, every field, row counts on", ASA + "BM_AsaSqlScan/" + M + "/row_counts:1",
     ASA + "BM_SqliteScan/" + M, 1.40),
    ("TAsaSQL scan, every field, row counts off", ASA + "BM_AsaSqlScan/" + M + "/row_counts:0",
     ASA + "BM_SqliteScan/" + M, 1.35),
    ("TAsaSQL ORDER BY scan", ASA + "BM_AsaSqlOrderedScan/" + M + "/row_counts:1",
     ASA + "BM_SqliteOrderedScan/" + M, 1.50),
    ("TAsaSQL insert, prepared once, one transaction", ASA + "BM_AsaSqlInsert/" + M,
     ASA + "BM_SqliteInsert/" + M, 1.50),
    ("fetch_array, 100 rows a call", "bench_clientlib:BM_ClientLibFetchArray",
     "bench_clientlib:BM_RawSqliteStep", 1.10),
    ("dbExpress cursor scan, typed getters", "bench_dbxcursor:BM_DbxCursorScan",
     "bench_dbxcursor:BM_RawSqliteScan", 1.60),
    ("TAsaDataset scan, typed getters, row counts on",
     SCAN + "BM_DatasetScanTyped/" + M + "/row_counts:1", SCAN + "BM_SqliteScan/" + M, 2.0),
    ("TAsaDataset scan, typed getters, row counts off",
     SCAN + "BM_DatasetScanTyped/" + M + "/row_counts:0", SCAN + "BM_SqliteScan/" + M, 2.0),
    ("TAsaDataset scan, AsVariant, row counts on",
     ASA + "BM_AsaDatasetScan/" + M + "/row_counts:1", ASA + "BM_SqliteScan/" + M, 2.3),
    ("TAsaDataset scan, AsVariant, row counts off",
     ASA + "BM_AsaDatasetScan/" + M + "/row_counts:0", ASA + "BM_SqliteScan/" + M, 2.3),
    ("TAsaSQL backward scan / forward scan", ASA + "BM_AsaSqlBackwardScan/" + M + "/row_counts:1",
     ASA + "BM_AsaSqlScan/" + M + "/row_counts:1", None),
    ("dataset Locate after Last, per row / typed scan", EDIT + "BM_DatasetLocate/" + M + "/last:1/key:1",
     SCAN + "BM_DatasetScanTyped/" + M + "/row_counts:0", 2.0),
    ("dataset Last / SQLite stepping to the last row", LAST + "BM_DatasetLast/" + M + "/row_counts:0/edit:0",
     LAST + "BM_SqliteLast/" + M + "/row_counts:0/edit:0", 1.0),
]

# A change through a dataset costs at 1M rows at most twice what it costs at 10k.
for change, code in (("Edit", 0), ("Append", 1), ("Delete", 2)):
    for counts in (0, 1):
        args = f"/row_counts:{counts}/change:{code}"
        CASES.append((f"dataset {change} at 1M / at 10k, row counts {('off', 'on')[counts]}",
                      EDIT + "BM_DatasetChange/" + M + args,
                      EDIT + "BM_DatasetChange/rows:10000" + args, 2.0))

# Run settings that are not part of a case's name.
SETTINGS = re.compile(r"/(iterations|repeats|min_time|min_warmup_time|threads):[^/]*"
                      r"|/(real_time|manual_time|process_time)$")

NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def per_unit(run):
    """Nanoseconds of one row (item) of a run, or of one iteration when it counts no items."""
    scale = NS.get(run.get("time_unit", "ns"), 1.0)
    real = run["real_time"] * scale
    rate = run.get("items_per_second")
    if rate:
        items = round(rate * run["cpu_time"] * scale * 1e-9)
        if items >= 1:
            return real / items
    return real


def load(folder):
    """Per-row nanoseconds of every repetition, by "<program>:<case>"."""
    figures = {}
    for entry in sorted(os.listdir(folder)):
        if not entry.endswith(".json"):
            continue
        program = entry[:-len(".json")]
        try:
            with open(os.path.join(folder, entry), encoding="utf-8") as f:
                runs = json.load(f).get("benchmarks", [])
        except (OSError, ValueError) as e:
            print(f"{entry}: not read ({e})", file=sys.stderr)
            continue
        for run in runs:
            if run.get("run_type", "iteration") != "iteration" or run.get("error_occurred"):
                continue
            name = SETTINGS.sub("", run.get("run_name", run["name"]))
            figures.setdefault(program + ":" + name, []).append(per_unit(run))
    return {key: statistics.median(values) for key, values in figures.items()}


def figure(ns):
    if not ns:
        return "-"
    return f"{ns:.1f}" if ns < 10000 else f"{ns:,.0f}"


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    medians = load(sys.argv[1])
    rows = [("case", "ns/row", "base ns/row", "ratio", "target", "met")]
    for label, case, base, target in CASES:
        ns, base_ns = medians.get(case), medians.get(base)
        ratio = ns / base_ns if ns and base_ns else None
        rows.append((
            label,
            figure(ns),
            figure(base_ns),
            f"{ratio:.2f}" if ratio else "-",
            f"<= {target:.2f}" if target else "report",
            "-" if ratio is None or target is None else ("yes" if ratio <= target else "NO"),
        ))
    widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
    print("\nSummary: medians of the repetitions, ratio = case / base (dataset changes: ns per "
          "change)")
    for r in rows:
        print("  ".join([r[0].ljust(widths[0])] + [c.rjust(w) for c, w in zip(r[1:], widths[1:])]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
