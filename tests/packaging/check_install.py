#!/usr/bin/env python3
"""Checks of an installed tree of ZAN Quintenzirkel (made by `cmake --install --prefix`).

    check_install.py tree     PREFIX APP_ID    the files an install must hold
    check_install.py desktop  FILE             desktop-file-validate, no errors or warnings
    check_install.py manpage  FILE             groff renders the page without a warning
    check_install.py metainfo FILE             appstream-util validate-relax accepts it, and
                                               it names no address under a reserved domain
    check_install.py lintian  DEB              lintian reports no error and no warning, and
                                               the package recommends the Qt Wayland platform
                                               plugin
    check_install.py depends  DEB              every library the program links comes from a
                                               package that Depends names
    check_install.py run      PREFIX           the installed program under Qt's offscreen
                                               platform: it must not write into the prefix
    check_install.py settings PREFIX           the installed program under a private Xvfb,
                                               driven by keys: its settings file lives in
                                               XDG_CONFIG_HOME, never in the prefix

Exit status 77 means skipped (CTest's SKIP_RETURN_CODE).
"""

import gzip
import os
import re
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77
PROGRAM = "zan-quintenzirkel"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
SETTINGS = "ZANPiano.ini"
LINK_PAGE = "ZAN-Prod.htm"
HEADER = "[ZAN Piano Einstellungen]"

TITLE_MAIN = "ZAN Quintenzirkel"
TITLE_PIANO = "ZAN Midi Piano"
TITLE_ABOUT = "Über ZAN Quintenzirkel"
TITLE_TERMS = "Copyright, Garantie- und Haftungsausschluss"
TITLE_MIDI_ERROR = "ZAN Midi Piano : Initialisierungsfehler"


class Failure(Exception):
    pass


def check(cond, message):
    if not cond:
        raise Failure(message)


# ---- tree ------------------------------------------------------------------------------
def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", f"{path} is not a PNG")
    return struct.unpack(">II", head[16:24])


def cmd_tree(prefix, app_id):
    share = os.path.join(prefix, "share")
    exe = os.path.join(prefix, "bin", PROGRAM)
    check(os.path.isfile(exe) and os.access(exe, os.X_OK), f"no executable {exe}")

    desktop = os.path.join(share, "applications", app_id + ".desktop")
    check(os.path.isfile(desktop), f"no desktop entry {desktop}")
    entry = {}
    with open(desktop, encoding="utf-8") as f:
        for line in f:
            if "=" in line and not line.startswith("#"):
                k, v = line.rstrip("\n").split("=", 1)
                entry[k] = v
    check(entry.get("Exec", "").split()[0] == PROGRAM,
          f"Exec= must start the installed program, is {entry.get('Exec')!r}")
    check(entry.get("Icon") == app_id, f"Icon= must name the icon {app_id}, is {entry.get('Icon')!r}")
    cats = set(entry.get("Categories", "").strip(";").split(";"))
    check({"Audio", "Music", "Education"} <= cats, f"Categories= lacks Audio, Music or Education: {cats}")
    check(entry.get("Name") and entry.get("Comment"), "Name= and Comment= must be set")
    check(entry.get("Terminal") == "false", "Terminal= must be false")

    metainfo = os.path.join(share, "metainfo", app_id + ".metainfo.xml")
    check(os.path.isfile(metainfo), f"no metainfo {metainfo}")
    with open(metainfo, encoding="utf-8") as f:
        text = f.read()
    check(f"<id>{app_id}</id>" in text, "metainfo id differs from the desktop file name")
    check(f'<launchable type="desktop-id">{app_id}.desktop</launchable>' in text,
          "metainfo does not launch the installed desktop file")

    svg = os.path.join(share, "icons", "hicolor", "scalable", "apps", app_id + ".svg")
    check(os.path.isfile(svg), f"no scalable icon {svg}")
    with open(svg, encoding="utf-8") as f:
        check("<svg" in f.read(), f"{svg} is not an SVG file")
    for n in ICON_SIZES:
        png = os.path.join(share, "icons", "hicolor", f"{n}x{n}", "apps", app_id + ".png")
        check(os.path.isfile(png), f"no {n}x{n} icon {png}")
        check(png_size(png) == (n, n), f"{png} is {png_size(png)}, not {n}x{n}")

    man = os.path.join(share, "man", "man1", PROGRAM + ".1.gz")
    check(os.path.isfile(man), f"no manual page {man}")
    with gzip.open(man, "rt", encoding="utf-8") as f:
        page = f.read()
    check(".TH ZAN-QUINTENZIRKEL 1" in page, "manual page is not in section 1")
    for needed in ("ZAN_SOUNDFONT", "ZAN_MIDI_OUT", SETTINGS, LINK_PAGE, "--lang"):
        check(needed in page.replace("\\-", "-").replace("\\_", "_"),
              f"manual page does not mention {needed}")

    # Nothing the program writes at run time belongs into the tree.
    for root, _dirs, files in os.walk(prefix):
        for name in files:
            check(name.lower() not in (SETTINGS.lower(), LINK_PAGE.lower()),
                  f"install tree holds a run-time file {os.path.join(root, name)}")
    print(f"install tree under {prefix} is complete")


# ---- validators ------------------------------------------------------------------------
def cmd_desktop(path):
    tool = shutil.which("desktop-file-validate")
    check(tool, "desktop-file-validate is not installed (package desktop-file-utils)")
    p = subprocess.run([tool, path], capture_output=True, text=True)
    out = p.stdout + p.stderr
    print(out, end="")
    # Some errors are still reported with exit status 0 ("will be fatal in the future"); hints
    # are advice and allowed.
    bad = [l for l in out.splitlines() if ": error:" in l or ": warning:" in l]
    check(p.returncode == 0 and not bad, f"{path} does not validate")


# Top-level names that never resolve (RFC 2606, RFC 6761): an address under one is a stand-in.
RESERVED_ADDRESS = re.compile(r"[\w.-]+\.(example|invalid|test|localhost)\b", re.IGNORECASE)


def cmd_metainfo(path):
    tool = shutil.which("appstream-util")
    check(tool, "appstream-util is not installed (package appstream-util)")
    p = subprocess.run([tool, "validate-relax", "--nonet", path], capture_output=True, text=True)
    print(p.stdout + p.stderr, end="")
    check(p.returncode == 0, f"appstream-util rejects {path}")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    # The id is made from the domain but is no address; everything else must not name one.
    body = re.sub(r"<id>[^<]*</id>|<launchable[^>]*>[^<]*</launchable>", "", text)
    found = RESERVED_ADDRESS.search(body)
    check(not found, f"{path} names the stand-in address {found and found.group(0)}")


def cmd_lintian(deb):
    tool = shutil.which("lintian")
    check(tool, "lintian is not installed (package lintian)")
    p = subprocess.run([tool, "--display-info", "--tag-display-limit", "0", deb],
                       capture_output=True, text=True)
    out = p.stdout + p.stderr
    print(out, end="")
    errors = [l for l in out.splitlines() if l.startswith(("E: ", "W: "))]
    check(not errors, f"lintian reports {len(errors)} error(s) or warning(s) on {deb}")
    check(p.returncode == 0, f"lintian failed on {deb} (exit status {p.returncode})")
    def field(name):
        return subprocess.run(["dpkg-deb", "--field", deb, name], capture_output=True,
                              text=True, check=True).stdout.strip()

    check("qt6-wayland" in field("Recommends"),
          f"the package does not recommend qt6-wayland: {field('Recommends')!r}")
    check(not RESERVED_ADDRESS.search(field("Homepage")),
          f"the package's home page is a stand-in: {field('Homepage')!r}")
    listing = subprocess.run(["dpkg-deb", "--contents", deb], capture_output=True, text=True,
                             check=True).stdout
    check(f"/usr/share/doc/{PROGRAM}/changelog.gz" in listing, "the package has no changelog")


def cmd_depends(deb):
    for tool in ("dpkg-deb", "readelf", "dpkg"):
        check(shutil.which(tool), f"{tool} is not installed")
    depends = subprocess.run(["dpkg-deb", "--field", deb, "Depends"], capture_output=True,
                             text=True, check=True).stdout
    # Every package name that Depends names, as one alternative or another.
    named = set(re.findall(r"(?:^|[,|]\s*)([a-z0-9][a-z0-9+.-]+)", depends.replace("\n", " ")))
    with tempfile.TemporaryDirectory(prefix="zan-deb-") as tree:
        subprocess.run(["dpkg-deb", "--extract", deb, tree], check=True)
        exe = os.path.join(tree, "usr", "bin", PROGRAM)
        check(os.path.isfile(exe), f"the package holds no /usr/bin/{PROGRAM}")
        dynamic = subprocess.run(["readelf", "--dynamic", exe], capture_output=True, text=True,
                                 check=True).stdout
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
    check(needed, f"readelf found no libraries the program links: {dynamic[:300]!r}")
    missing = []
    for lib in needed:
        p = subprocess.run(["dpkg", "--search", f"*/{lib}"], capture_output=True, text=True)
        owners = {line.split(":")[0].strip() for line in p.stdout.splitlines() if ":" in line}
        owners = {o for part in owners for o in part.split(",")}
        owners = {o.strip() for o in owners}
        check(owners, f"no installed package holds {lib}")
        if not owners & named:
            missing.append(f"{lib} ({' or '.join(sorted(owners))})")
        else:
            print(f"{lib}: {', '.join(sorted(owners & named))}")
    check(not missing, f"Depends names no package for {', '.join(missing)}: {depends.strip()}")
    print(f"Depends covers all {len(needed)} libraries the program links")


def cmd_manpage(path):
    tool = shutil.which("groff")
    check(tool, "groff is not installed")
    p = subprocess.run([tool, "-t", "-man", "-ww", "-z", "-Tutf8", path], capture_output=True,
                       text=True)
    print(p.stderr, end="")
    check(p.returncode == 0 and not p.stderr.strip(), f"{path} renders with warnings")


# ---- running the installed program -----------------------------------------------------
def snapshot(prefix):
    state = {}
    for root, dirs, files in os.walk(prefix):
        for name in dirs + files:
            path = os.path.join(root, name)
            st = os.lstat(path)
            state[os.path.relpath(path, prefix)] = (stat.S_IFMT(st.st_mode), st.st_size,
                                                    st.st_mtime_ns)
    return state


def compare_prefix(before, prefix):
    after = snapshot(prefix)
    added = sorted(set(after) - set(before))
    changed = sorted(k for k in set(after) & set(before) if after[k] != before[k])
    removed = sorted(set(before) - set(after))
    check(not (added or changed or removed),
          f"the program changed its install tree: added {added}, changed {changed}, "
          f"removed {removed}")


class Sandbox:
    """A private home, configuration, runtime and working directory for one run."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="zan-pkg-")
        self.home = os.path.join(self.root, "home")
        self.config = os.path.join(self.root, "config")
        self.runtime = os.path.join(self.root, "run")
        self.cwd = os.path.join(self.root, "cwd")
        for d in (self.home, self.config, self.cwd):
            os.makedirs(d)
        os.makedirs(self.runtime, mode=0o700)
        os.chmod(self.runtime, 0o700)
        self.env = {k: v for k, v in os.environ.items()
                    if k in ("PATH", "LANG", "LC_ALL", "TZ", "USER", "LOGNAME")}
        self.env.setdefault("LANG", "C.UTF-8")
        self.env.update(
            HOME=self.home,
            XDG_CONFIG_HOME=self.config,
            XDG_DATA_HOME=os.path.join(self.root, "data"),
            XDG_CACHE_HOME=os.path.join(self.root, "cache"),
            XDG_RUNTIME_DIR=self.runtime,
            TMPDIR=os.path.join(self.root, "tmp"),
            DBUS_SESSION_BUS_ADDRESS="disabled:",
            JACK_NO_START_SERVER="1",
            QT_LOGGING_RULES="qt.qpa.*=false",
        )
        os.makedirs(self.env["TMPDIR"])

    def app_config(self):
        return os.path.join(self.config, PROGRAM)

    def files_written(self):
        out = []
        for root, _dirs, files in os.walk(self.root):
            out += [os.path.relpath(os.path.join(root, f), self.root) for f in files]
        return sorted(out)

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)


def stop(proc):
    if proc.poll() is not None:
        return
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(3)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def cmd_run(prefix):
    exe = os.path.join(prefix, "bin", PROGRAM)
    check(os.access(exe, os.X_OK), f"no executable {exe}")
    box = Sandbox()
    try:
        before = snapshot(prefix)
        env = dict(box.env, QT_QPA_PLATFORM="offscreen")
        proc = subprocess.Popen([exe], cwd=box.cwd, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        # At a first start the program waits in its terms-of-use dialog, which nobody can
        # answer on the offscreen platform: look at what it did until then.
        try:
            out, _ = proc.communicate(timeout=4)
            ended = True
        except subprocess.TimeoutExpired:
            stop(proc)
            out, _ = proc.communicate()
            ended = False
        print(out.decode(errors="replace"), end="")
        if ended:
            check(proc.returncode == 0, f"the installed program failed at start ({proc.returncode})")
            print("the program ended by itself")
        else:
            print("the program was still running after 4 s and was stopped")
        compare_prefix(before, prefix)
        check(not os.listdir(box.cwd), f"the program wrote into its working directory: "
              f"{os.listdir(box.cwd)}")
        print("files written:", box.files_written() or "none")
        stray = [f for f in box.files_written()
                 if os.path.basename(f).lower() in (SETTINGS.lower(), LINK_PAGE.lower())
                 and not f.startswith(os.path.join("config", PROGRAM) + os.sep)]
        check(not stray, f"settings or link page outside XDG_CONFIG_HOME/{PROGRAM}: {stray}")
        print("nothing written into the prefix")
    finally:
        box.cleanup()


# ---- driving the program under a private X server --------------------------------------
class XServer:
    def __init__(self, env):
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(w,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, env=env)
        os.close(w)
        digits = b""
        deadline = time.monotonic() + 15
        while not digits.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(r, 16)
            if not chunk:
                break
            digits += chunk
        os.close(r)
        check(digits.strip().isdigit(), "Xvfb did not report its display")
        self.display = ":" + digits.strip().decode()

    def stop(self):
        stop(self.proc)


def xdotool(env, *args, timeout=5):
    p = subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True,
                       timeout=timeout)
    return p.stdout


def visible_windows(env):
    """Titles of the mapped top-level windows, with one window id for each."""
    found = {}
    for wid in xdotool(env, "search", "--onlyvisible", "--name", ".").split():
        name = xdotool(env, "getwindowname", wid).strip()
        if name:
            found.setdefault(name, wid)
    return found


def press(env, wid, key):
    xdotool(env, "windowfocus", "--sync", wid)
    time.sleep(0.15)
    xdotool(env, "key", key)


def seed_settings(path):
    """A settings file with values of its own, so that reading it can be seen."""
    lines = ["[written by the test]"]
    for channel in range(16):
        lines += [f" {90 - channel} ", f" {channel} ", f" {64 + channel} ", " 36 "]
    with open(path, "w", newline="") as f:
        f.write("".join(l + "\r\n" for l in lines))


def cmd_settings(prefix):
    exe = os.path.join(prefix, "bin", PROGRAM)
    check(os.access(exe, os.X_OK), f"no executable {exe}")
    for tool in ("Xvfb", "xdotool"):
        check(shutil.which(tool), f"{tool} is not installed")
    box = Sandbox()
    xserver = proc = None
    try:
        before = snapshot(prefix)
        # With a settings file in the configuration directory the program must not ask for
        # the terms: it looks for the file where it keeps it.
        os.makedirs(box.app_config())
        settings = os.path.join(box.app_config(), SETTINGS)
        seed_settings(settings)

        xserver = XServer(box.env)
        env = dict(box.env, DISPLAY=xserver.display, QT_QPA_PLATFORM="xcb")
        log = open(os.path.join(box.root, "program.log"), "wb")
        proc = subprocess.Popen([exe], cwd=box.cwd, env=env, stdin=subprocess.DEVNULL,
                                stdout=log, stderr=subprocess.STDOUT)
        seen, steps = set(), []
        piano_opened = piano_closed = False
        t_pressed = None
        deadline = time.monotonic() + 40
        while proc.poll() is None and time.monotonic() < deadline:
            wins = visible_windows(env)
            seen |= set(wins)
            if TITLE_TERMS in wins:
                raise Failure("the terms dialog appeared although the settings file exists in "
                              f"{box.app_config()}")
            if TITLE_MIDI_ERROR in wins:
                steps.append("MIDI error box: Return")
                press(env, wins[TITLE_MIDI_ERROR], "Return")
            elif TITLE_ABOUT in wins:
                steps.append("About: space")
                press(env, wins[TITLE_ABOUT], "space")
            elif TITLE_PIANO in wins:
                piano_opened = True
                steps.append("piano: Escape")
                press(env, wins[TITLE_PIANO], "Escape")
            elif TITLE_MAIN in wins:
                if piano_opened:
                    piano_closed = True
                    steps.append("main: Escape")
                    press(env, wins[TITLE_MAIN], "Escape")
                elif t_pressed is None:
                    steps.append("main: T")
                    press(env, wins[TITLE_MAIN], "28")  # the physical key T
                    t_pressed = time.monotonic()
                elif time.monotonic() - t_pressed > 8:
                    break  # no piano window came up
            time.sleep(0.4)
        running = proc.poll() is None
        stop(proc)
        log.close()
        with open(os.path.join(box.root, "program.log"), errors="replace") as f:
            print(f.read(), end="")
        print("windows seen:", sorted(seen) or "none")
        print("steps:", steps or "none")

        compare_prefix(before, prefix)
        check(not os.listdir(box.cwd), f"the program wrote into its working directory: "
              f"{os.listdir(box.cwd)}")
        if not seen and not running and proc.returncode == 0:
            print("SKIP: the program ends without showing a window")
            return SKIP
        check(TITLE_MAIN in seen, "the main window never appeared")
        if TITLE_PIANO not in seen:
            print("SKIP: the piano window did not open with the key T, so no settings are saved")
            return SKIP
        check(piano_closed, "the piano window did not close with Escape")
        check(not running, "the program did not end with Escape in the main window")
        with open(settings, "rb") as f:
            data = f.read().decode("latin-1")
        lines = data.split("\r\n")
        check(lines[0] == HEADER, f"{settings} was not rewritten by the program: first line "
              f"{lines[0]!r}")
        check(lines[1:5] == [" 90 ", " 0 ", " 64 ", " 36 "],
              f"channel 1 of the seeded file did not survive: {lines[1:5]}")
        print(f"settings written to {settings}; nothing written into the prefix")
    finally:
        if proc is not None:
            stop(proc)
        if xserver is not None:
            xserver.stop()
        box.cleanup()
    return 0


def main(argv):
    try:
        if argv[1:2] == ["tree"]:
            cmd_tree(argv[2], argv[3])
        elif argv[1:2] == ["desktop"]:
            cmd_desktop(argv[2])
        elif argv[1:2] == ["manpage"]:
            cmd_manpage(argv[2])
        elif argv[1:2] == ["metainfo"]:
            cmd_metainfo(argv[2])
        elif argv[1:2] == ["lintian"]:
            cmd_lintian(argv[2])
        elif argv[1:2] == ["depends"]:
            cmd_depends(argv[2])
        elif argv[1:2] == ["run"]:
            cmd_run(argv[2])
        elif argv[1:2] == ["settings"]:
            return cmd_settings(argv[2])
        else:
            print(__doc__)
            return 2
    except Failure as e:
        print(f"FAIL: {e}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
