"""Private networks for the tests of network games: every packet they send, broadcasts
included, stays on this machine.

`enter_private_network()` runs the calling script again inside a network namespace of its
own whose only interface is loopback, with a route that delivers broadcasts
(255.255.255.255) to this namespace's own sockets, as a local network would. It returns in
the new namespace; a test that cannot have one exits 77 (skipped).

`Machine` is a second namespace beside the current one, joined to it by a veth pair, for
a test that needs two hosts on one network: its processes run through `command()`.
Addresses are of 10.213.0.0/24, which exists only on that pair.
"""

import os
import shutil
import subprocess
import sys
import time

SKIP = 77
MARK = "RAVLO_TEST_PRIVATE_NETWORK"
# Loopback up, and broadcasts delivered to this namespace's own sockets.
SETUP = ("ip link set lo up && ip route add 255.255.255.255 dev lo src 127.0.0.1")


def unshare_words():
    """The unshare command that makes a network namespace here; None when none can be made."""
    if shutil.which("unshare") is None or shutil.which("ip") is None:
        return None
    for words in (["unshare", "--net"], ["unshare", "--net", "--map-root-user"]):
        probe = subprocess.run([*words, "true"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        if probe.returncode == 0:
            return words
    return None


def enter_private_network():
    if os.environ.get(MARK) == str(os.getpid()):
        return
    if os.environ.get(MARK) == "entered":
        os.environ[MARK] = str(os.getpid())
        return
    words = unshare_words()
    if words is None:
        print("SKIP: no network namespace can be made here (unshare and ip, from util-linux "
              "and iproute2, as root or with user namespaces)", file=sys.stderr)
        sys.exit(SKIP)
    os.environ[MARK] = "entered"
    sys.stdout.flush()
    sys.stderr.flush()
    os.execvp(words[0], [*words, "sh", "-c", SETUP + ' && exec "$@"', "sh", sys.executable,
                         os.path.abspath(sys.argv[0]), *sys.argv[1:]])


class Machine:
    """Another host on a network with this one: this side is 10.213.0.1, it is .2."""

    HERE = "10.213.0.1"
    THERE = "10.213.0.2"

    def __init__(self):
        self.holder = subprocess.Popen(["unshare", "--net", "sleep", "3600"],
                                       stdin=subprocess.DEVNULL)
        self.pid = self.holder.pid
        suffix = str(os.getpid() % 100000)
        self.here, self.there = "rvh" + suffix, "rvt" + suffix
        try:
            # The namespace exists once the sleeper runs in it.
            deadline = time.monotonic() + 10
            own = os.readlink("/proc/self/ns/net")
            while os.readlink(f"/proc/{self.pid}/ns/net") == own:
                if time.monotonic() > deadline:
                    raise RuntimeError("the second network namespace did not appear")
                time.sleep(0.01)
            for command in (
                    ["ip", "link", "add", self.here, "type", "veth", "peer", "name", self.there,
                     "netns", str(self.pid)],
                    ["ip", "addr", "add", self.HERE + "/24", "brd", "+", "dev", self.here],
                    ["ip", "link", "set", self.here, "up"],
                    # Broadcasts go out to the other host now (and still reach this one).
                    ["ip", "route", "replace", "255.255.255.255", "dev", self.here, "src",
                     self.HERE]):
                subprocess.run(command, check=True)
            self.run_there("ip link set lo up && ip addr add " + self.THERE + "/24 brd + dev "
                           + self.there + " && ip link set " + self.there + " up && "
                           "ip route add default dev " + self.there)
        except BaseException:
            self.close()
            raise

    def command(self, words):
        """`words` run in the other namespace."""
        return ["nsenter", "--net=/proc/%d/ns/net" % self.pid, *words]

    def run_there(self, shell):
        subprocess.run(self.command(["sh", "-c", shell]), check=True)

    def close(self):
        # The veth pair goes with the namespace, which goes with its last process.
        if self.holder.poll() is None:
            self.holder.kill()
        self.holder.wait()
        subprocess.run(["ip", "route", "replace", "255.255.255.255", "dev", "lo", "src",
                        "127.0.0.1"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def can_make_machines():
    """Whether a second namespace can be joined to this one (root, nsenter and veth)."""
    return (os.geteuid() == 0 and shutil.which("nsenter") is not None
            and shutil.which("unshare") is not None)
