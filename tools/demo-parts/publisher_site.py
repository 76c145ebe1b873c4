"""The publisher's site as the demo serves it: its files, its configuration's entries, and
the kit's own make-site that writes and checks it."""

import importlib.machinery
import importlib.util
import subprocess

from common import CHECK, SITE, DemoError, say


def ini_entries(data, section):
    """The entries of one section of a GBK INI text, names in lower case."""
    entries, current = {}, None
    for line in data.decode("gbk", "replace").splitlines():
        line = line.strip()
        if not line or line.startswith(";"):
            continue
        if line.startswith("["):
            current = line[1:line.rfind("]")].strip().lower()
        elif current == section and "=" in line:
            name, value = line.split("=", 1)
            entries.setdefault(name.strip().lower(), value.strip())
    return entries


def served_files(root):
    """(URL path, file) of every file a static web server would hand out; folders are
    also reached by their index.html."""
    for path in sorted(root.rglob("*")):
        rel = path.relative_to(root)
        if not path.is_file() or rel.parts[0] in ("art", "__pycache__") or path.suffix in (".in", ".md", ".py", ".ini") \
                or rel.name in ("make-site", "sign-config", "release", "tag", "preview", "serve", ".gitignore"):
            continue
        url = "/" + rel.as_posix()
        yield url, path
        if rel.name == "index.html":
            yield url[:-len("index.html")], path


def describe_request(entry, routes):
    status = 200 if entry["path"] in routes else 404
    return f"GET http://{entry['host']}{entry['target'] if entry['target'].startswith('/') else entry['path']}" \
           f"  ->  {status}{'' if status == 200 else ' (not on the site)'}"


def make_site(server, installer):
    """Writes the site for `server` with site/make-site, the signed `installer` in it;
    returns what make-site returns (the files written, the check's reports)."""
    loader = importlib.machinery.SourceFileLoader("make_site", str(SITE / "make-site"))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader("make_site", loader))
    loader.exec_module(module)
    try:
        return module.make_site(server, installer, check=CHECK)
    except module.SiteError as error:
        say(str(error))
        raise DemoError("The publisher kit in site/ does not pass the configuration check; its report is above.")


def picture_size(address, server, routes):
    """(width, height) of a picture on the site named by its address, or None."""
    path = address[len(server):] if address.startswith(server + "/") else ""
    if path not in routes:
        return None
    result = subprocess.run(["identify", "-format", "%w %h", str(SITE / path[1:])],
                            capture_output=True, text=True, timeout=60)
    size = tuple(int(n) for n in result.stdout.split()) if result.returncode == 0 else ()
    return size if len(size) == 2 else None
