"""Prints the folder where this interpreter finds modules installed under the prefix given: the
user site-packages for the user base, the interpreter's own folder when it lies under the prefix
(Debian's /usr/local/lib/python3.X/dist-packages for /usr/local), Debian's system folder for
/usr, else the usual lib/python3.X/site-packages under the prefix."""
import os
import site
import sys
import sysconfig


def same_folder(first, second):
    return os.path.realpath(first) == os.path.realpath(second)


def module_install_dir(prefix):
    prefix = os.path.abspath(prefix)
    if same_folder(prefix, site.getuserbase()):
        return site.getusersitepackages()
    if same_folder(prefix, sys.prefix) and "deb_system" in sysconfig.get_scheme_names():
        return sysconfig.get_path("platlib", "deb_system")
    own = sysconfig.get_path("platlib")
    if os.path.commonpath([os.path.realpath(own), os.path.realpath(prefix)]) == os.path.realpath(prefix):
        return own
    # posix_prefix: Debian's default scheme would add local/ under any prefix.
    return sysconfig.get_path("platlib", "posix_prefix", vars={"base": prefix, "platbase": prefix})


if __name__ == "__main__":
    print(module_install_dir(sys.argv[1]))
