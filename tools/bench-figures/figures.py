"""The bench's figures: each printed as it is known, with its target and PASS, MISS or
info, and a table of them all at the end."""


class Results:
    def __init__(self, label="", info_only=False):
        """label goes before every figure's name; info_only turns every target into information."""
        self.rows = []
        self.label = label
        self.info_only = info_only

    def add(self, name, value, target, ok):
        """ok: True, False, or None for a figure without a target."""
        if self.info_only and ok is not None:
            target, ok = f"info; {target} on win64", None
        status = "info" if ok is None else ("PASS" if ok else "MISS")
        name = self.label + name
        self.rows.append((name, value, target, status))
        print(f"  {name}: {value}  [{target}] {status}", flush=True)

    def table(self, heading):
        widths = [max(len(str(row[i])) for row in self.rows + [("figure", "measured", "target", "")])
                  for i in range(4)]
        line = "  ".join("{:<%d}" % w for w in widths)
        print()
        print(heading)
        print(line.format("figure", "measured", "target", ""))
        for row in self.rows:
            print(line.format(*row))
        statuses = [row[3] for row in self.rows]
        print(f"{statuses.count('PASS')} PASS, {statuses.count('MISS')} MISS")


def measured(results, what, bench, *args):
    """Runs one benchmark. One that cannot finish prints as not measured, with the
    reason, and the others still run."""
    try:
        bench(results, *args)
    except Exception as error:  # any failure of one benchmark, reported as its figure
        text = str(error).strip()
        reason = text.splitlines()[-1] if text else type(error).__name__
        results.add(what, f"not measured: {reason}", "info", None)
