#!/usr/bin/env bash
# How closely our document view places words where LibreOffice places them.
#
#   scripts/fidelity.sh [--cli PRICELLA-CLI] [--keep DIR] [DOCUMENT|FOLDER ...]
#
# Renders each document with `pricella-cli render` and with LibreOffice (a fresh profile, the same
# fonts), pairs the words of each page (pdftotext -bbox) in reading order and prints, per file, the
# share of LibreOffice's words whose box lies within 2 pt of ours once the page's common vertical
# shift is taken out (font descriptors move whole pages a little), and both page counts; then a
# summary. A lone symbol (a list's bullet) pairs with a lone symbol, by the middle of its box: the
# two PDFs give it different characters (a symbol font's private code against the Unicode one)
# and different fonts. Without documents it measures tests/data/external/documents. --keep DIR
# keeps the PDFs there and reuses LibreOffice's ones on the next run.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cli=""
keep=""
inputs=()
while [ $# -gt 0 ]; do
    case "$1" in
        --cli) cli="$2"; shift 2 ;;
        --keep) keep="$2"; shift 2 ;;
        -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) inputs+=("$1"); shift ;;
    esac
done
[ -n "$cli" ] || cli="$root/build/dist/pricella-cli"
[ -x "$cli" ] || { echo "fidelity: no pricella-cli at $cli (build first or pass --cli)" >&2; exit 2; }
for tool in soffice pdftotext python3; do
    command -v "$tool" >/dev/null || { echo "fidelity: $tool is not installed" >&2; exit 2; }
done
[ ${#inputs[@]} -gt 0 ] || inputs=("$root/tests/data/external/documents")

documents=()
for input in "${inputs[@]}"; do
    if [ -d "$input" ]; then
        while IFS= read -r -d '' f; do documents+=("$f"); done \
            < <(find "$input" -maxdepth 1 -type f -iname '*.docx' -print0 | sort -z)
    else
        documents+=("$input")
    fi
done
[ ${#documents[@]} -gt 0 ] || { echo "fidelity: no documents" >&2; exit 2; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
work="${keep:-$scratch}"
mkdir -p "$work/ours" "$work/libreoffice" "$work/input"

# LibreOffice converts every document it has no fresh PDF of in one run.
pending=()
for f in "${documents[@]}"; do
    name="$(basename "${f%.*}")"
    ln -sf "$(cd "$(dirname "$f")" && pwd)/$(basename "$f")" "$work/input/$name.docx"
    [ "$work/libreoffice/$name.pdf" -nt "$f" ] || pending+=("$work/input/$name.docx")
done
if [ ${#pending[@]} -gt 0 ]; then
    timeout 1800 soffice --headless "-env:UserInstallation=file://$scratch/profile" \
        --convert-to pdf --outdir "$work/libreoffice" "${pending[@]}" >/dev/null 2>&1 || true
fi

# Ours, a few at a time; a file that takes more than a minute counts as a hang.
export cli work
printf '%s\0' "${documents[@]}" | xargs -0 -P 3 -I{} sh -c '
    name="$(basename "${1%.*}")"
    rm -f "$work/ours/$name.pdf" "$work/ours/$name.status"
    timeout 60 "$cli" render "$1" "$work/ours/$name.pdf" >/dev/null 2>"$work/ours/$name.log"
    echo $? > "$work/ours/$name.status"' _ {}

printf '%s\n' "${documents[@]}" > "$scratch/documents"
cat > "$scratch/score.py" <<'PYTHON'
import difflib, os, re, statistics, subprocess, sys, unicodedata

work, listing = sys.argv[1], sys.argv[2]
WORD = re.compile(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>')

def pages(pdf):
    if not os.path.exists(pdf):
        return None
    out = subprocess.run(['pdftotext', '-bbox', '-enc', 'UTF-8', pdf, '-'], capture_output=True, text=True,
                         errors='replace').stdout
    result = []
    for line in out.splitlines():
        if '<page ' in line:
            result.append([])
        m = WORD.search(line)
        if m and result:
            result[-1].append((m.group(5), float(m.group(1)), float(m.group(2)), float(m.group(3)), float(m.group(4))))
    return result

def key(text):
    """A word's text for pairing. LibreOffice writes a symbol font's bullet as the font's private
    code (U+F0B7), we write the character it stands for (U+2022): a lone symbol pairs by place."""
    if len(text) == 1 and (0xF000 <= ord(text) <= 0xF0FF or unicodedata.category(text) in ('So', 'Sm')
                           or text in '\u2022\u25e6\u2023\u00b7'):
        return '\ufffc'
    return text

def placed(ours, theirs):
    """LibreOffice's words of one page that stand within 2 pt of ours."""
    matcher = difflib.SequenceMatcher(None, [key(w[0]) for w in theirs], [key(w[0]) for w in ours], autojunk=False)
    pairs = [(theirs[b.a + k], ours[b.b + k]) for b in matcher.get_matching_blocks() for k in range(b.size)]
    if not pairs:
        return 0
    shift = statistics.median(o[2] - t[2] for t, o in pairs)
    def near(t, o):
        if abs(o[1] - t[1]) > 2 or abs(o[3] - t[3]) > 2:
            return False
        if key(t[0]) == '\ufffc':
            # A symbol's box is as tall as its font says, and the two PDFs name different
            # fonts for it: its middle is compared.
            return abs((o[2] + o[4]) / 2 - shift - (t[2] + t[4]) / 2) <= 2
        return abs(o[2] - shift - t[2]) <= 2
    return sum(1 for t, o in pairs if near(t, o))

rows, shares, same, failed = [], [], 0, []
for path in open(listing, encoding='utf-8').read().splitlines():
    name = os.path.splitext(os.path.basename(path))[0]
    theirs = pages(os.path.join(work, 'libreoffice', name + '.pdf'))
    status_file = os.path.join(work, 'ours', name + '.status')
    status = open(status_file).read().strip() if os.path.exists(status_file) else '?'
    ours = pages(os.path.join(work, 'ours', name + '.pdf')) if status == '0' else None
    if theirs is None:
        rows.append((name, '-', 'LibreOffice could not convert it', '', ''))
        continue
    if ours is None:
        failed.append(name)
        rows.append((name, str(sum(map(len, theirs))), 'FAILED (exit %s)' % status, '-', len(theirs)))
        continue
    words = sum(map(len, theirs))
    good = sum(placed(ours[i], theirs[i]) for i in range(min(len(ours), len(theirs))))
    if len(ours) == len(theirs):
        same += 1
    share = None
    if words:
        share = 100.0 * good / words
        shares.append(share)
    rows.append((name, str(words), '-' if share is None else '%.1f' % share, len(ours), len(theirs)))

print('%-60s %7s %7s %5s %5s' % ('document', 'words', 'within', 'ours', 'LO'))
for r in rows:
    print('%-60s %7s %7s %5s %5s' % r)
compared = sum(1 for r in rows if r[1] != '-')
at90 = sum(1 for s in shares if s >= 90)
median = statistics.median(shares) if shares else 0
print()
print('files compared: %d (with words: %d), failed or hung: %d' % (compared, len(shares), len(failed)))
print('median share of words within 2 pt: %.1f %%' % median)
print('files with 90 %% or more: %d of %d (%.1f %%)' % (at90, len(shares), 100.0 * at90 / max(1, len(shares))))
print('same page count: %d of %d (%.1f %%)' % (same, compared, 100.0 * same / max(1, compared)))
print('summary median=%.1f at90=%.1f samepages=%.1f failed=%d compared=%d'
      % (median, 100.0 * at90 / max(1, len(shares)), 100.0 * same / max(1, compared), len(failed), compared))
PYTHON
python3 "$scratch/score.py" "$work" "$scratch/documents"
