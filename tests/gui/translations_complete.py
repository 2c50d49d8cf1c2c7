#!/usr/bin/env python3
"""Every text of the window is translated: lupdate reads the window's sources into copies of the
translation files, and each language must then have a finished translation of every text, with
the same placeholders (%1, %n), the same keyboard mnemonic where the source has one, and no text
left over that the sources no longer have.

    translations_complete.py <lupdate> <source directory>
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree


def placeholders(text):
    return sorted(re.findall(r"%(?:\d+|n)", text))


def has_mnemonic(text):
    return re.search(r"&[^&\s]", text.replace("&&", "")) is not None


def main():
    lupdate, source_dir = sys.argv[1], sys.argv[2]
    gui = os.path.join(source_dir, "src", "gui")
    shipped = sorted(glob.glob(os.path.join(gui, "translations", "*.ts")))
    if not shipped:
        print("translations: no translation files in src/gui/translations")
        return 1
    faults = []
    with tempfile.TemporaryDirectory() as tmp:
        copies = []
        for path in shipped:
            copy = os.path.join(tmp, os.path.basename(path))
            shutil.copy(path, copy)
            copies.append(copy)
        sources = [os.path.join(root, name) for root, _, names in os.walk(gui)
                   for name in names if name.endswith((".cpp", ".h"))]
        listing = os.path.join(tmp, "sources.lst")
        with open(listing, "w", encoding="utf-8") as out:
            out.write("\n".join(sorted(sources)) + "\n")
        run = subprocess.run([lupdate, "-no-obsolete", "-locations", "none",
                              "-I", os.path.join(source_dir, "src"), "@" + listing,
                              "-ts"] + copies, capture_output=True, text=True)
        if run.returncode != 0:
            print("translations: lupdate failed:\n" + run.stdout + run.stderr)
            return 1
        for copy in copies:
            language = os.path.basename(copy)
            tree = ElementTree.parse(copy)
            count = 0
            for context in tree.getroot().iter("context"):
                name = context.findtext("name")
                for message in context.iter("message"):
                    count += 1
                    source = message.findtext("source") or ""
                    translation = message.find("translation")
                    where = f"{language}: [{name}] {source!r}"
                    kind = translation.get("type") if translation is not None else "missing"
                    numerus = message.get("numerus") == "yes"
                    forms = ([t.text or "" for t in translation.iter("numerusform")] if numerus
                             and translation is not None else [translation.text or ""]
                             if translation is not None else [])
                    if kind in ("unfinished", "missing") or not forms or not all(f.strip() for f in forms):
                        faults.append(f"{where}: not translated")
                        continue
                    if kind in ("vanished", "obsolete"):
                        faults.append(f"{where}: no longer in the sources")
                        continue
                    for form in forms:
                        want = placeholders(source)
                        if numerus:
                            want = [p for p in want if p != "%n"]
                            got = [p for p in placeholders(form) if p != "%n"]
                        else:
                            got = placeholders(form)
                        if want != got:
                            faults.append(f"{where}: placeholders {want} became {got} in {form!r}")
                        if has_mnemonic(source) and not has_mnemonic(form):
                            faults.append(f"{where}: the translation {form!r} lost its mnemonic")
            print(f"translations: {language}: {count} texts")
    for fault in faults:
        print("translations: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
