"""Checks the package's copyright file: machine-readable (read strictly by python3-debian), the
programs under GPL-2+, the fonts built into them under GPL-2 with their origin, every licence
it names written out with Debian's copy of its text, and a copyright notice in each paragraph.
Exits 77 (skipped) without python3-debian.   python3 check_copyright.py FILE"""
import sys

try:
    from debian.copyright import Copyright, Error
except ImportError:
    print("python3-debian is not installed (scripts/deps)")
    sys.exit(77)

with open(sys.argv[1], encoding="utf-8") as f:
    try:
        copyright = Copyright(f, strict=True)
    except (Error, ValueError) as e:
        print(f"{sys.argv[1]} is not machine-readable: {e}")
        sys.exit(1)
problems = []
files = list(copyright.all_files_paragraphs())
expected = [("copydrill/main.cpp", "GPL-2+"), ("grouptrainer/main.cpp", "GPL-2+")]
expected += [(f"usr/share/consolefonts/{font}.psf.gz", "GPL-2")
             for font in ("default8x16", "iso01.f08", "cp865-8x8")]
for path, licence in expected:
    paragraph = copyright.find_files_paragraph(path)
    if paragraph is None or paragraph.license.synopsis != licence:
        problems.append(f"{path} is not under {licence}")
    elif path.startswith("usr/share/consolefonts/") and "console-data" not in (
            paragraph.comment or ""):
        problems.append(f"{path}: its origin, console-data, is not told")
written = {p.license.synopsis: p.license.text for p in copyright.all_license_paragraphs()}
written.update({p.license.synopsis: p.license.text for p in files if p.license.text})
for licence in {p.license.synopsis for p in files}:
    if "/usr/share/common-licenses/GPL-2" not in written.get(licence, ""):
        problems.append(f"{licence}: no text naming /usr/share/common-licenses/GPL-2")
for paragraph in files:
    if not (paragraph.copyright or "").strip():
        problems.append(f"{' '.join(paragraph.files)}: no Copyright")
if problems:
    print("\n".join(problems))
    sys.exit(1)
print(f"{sys.argv[1]}: machine-readable, {len(files)} Files paragraphs")
