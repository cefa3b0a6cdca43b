"""What the xboard GUI tests share: finding a program and ending an xboard run."""
import os
import shutil
import signal
import subprocess


def find(program):
    """The program's path on the PATH or in /usr/games (not on every PATH), or a false value."""
    return shutil.which(program) or (os.path.exists("/usr/games/" + program) and "/usr/games/" + program)


def stop_xboard(proc, folder):
    """Ends the xboard run started as proc in its own process group (xvfb-run, xboard and the
    engines), and returns what xboard wrote to folder/xboard-output.txt."""
    os.killpg(proc.pid, signal.SIGTERM)
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
    with open(os.path.join(folder, "xboard-output.txt"), errors="replace") as f:
        return f.read()
